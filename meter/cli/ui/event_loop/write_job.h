#pragma once

// meter-cli write CHIP FILE: the image written, then verified, as the programmer page does it. In
// production it programs chip after chip, each with its own serial number stamped into the image, and
// keeps the next number in a state file that only a verified chip moves on.

// Project
#include "cli/ui/event_loop/chip_job.h"
#include "cli/ui/event_loop/stdin_lines.h"
#include "production/serial_spec.h"

// Standard
#include <filesystem>
#include <optional>

namespace metercli {

class CWriteJob final : public CChipJob {
public:
    using CChipJob::CChipJob;

private:
    bool Prepare() override;
    void StartExchange() override;
    void Written() override;
    void ReadDone() override;
    void Interrupted(int exitStatus) override;

    [[nodiscard]] bool PrepareSerialNumbers();
    // The chip's verify has ended; in production the run goes on with the next chip when the user asks.
    void ChipDone(bool verified);
    void AskForNextChip();
    // How the run went, after a production run of several chips.
    void PrintSummary() const;

    std::optional<production::SerialSpec> m_serial;
    std::filesystem::path m_stateFile;
    std::uint64_t m_nSerial = 0;
    std::uint64_t m_nChips = 0;
    std::uint64_t m_nFailed = 0;
    std::optional<CStdinLines> m_input;
};

}  // namespace metercli
