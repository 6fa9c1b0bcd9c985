#pragma once

// meter-cli write CHIP FILE: the image written, then verified, as the programmer page does it. In
// production it programs chip after chip, each with its own serial number stamped into the image: the number
// is taken for good before its chip is written, and how the chip ended is accounted for under it.

// Project
#include "cli/result_lines.h"
#include "cli/ui/event_loop/chip_job.h"
#include "production/serial_numbers.h"
#include "production/serial_spec.h"

// Standard
#include <cstdint>
#include <optional>
#include <string>

namespace metercli {

class CWriteJob;

// What a write asks of the production line it is a station of.
class IProductionLine {
public:
    virtual ~IProductionLine() = default;
    // Where the serial numbers come from; null without --serial.
    [[nodiscard]] virtual production::ISerialNumbers* Numbers() = 0;
    // This computer's name, for the account of each number.
    [[nodiscard]] virtual const std::string& HostName() const = 0;
    // The station's chip has ended well or badly, and the station waits for the next (with --repeat).
    virtual void ChipEnded(const CWriteJob& station) = 0;
    // The numbers can no longer be had or accounted for: no station starts another chip.
    virtual void StopLine() = 0;
    [[nodiscard]] virtual bool Stopping() const = 0;
};

class CWriteJob final : public CChipJob {
public:
    CWriteJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings,
              IProductionLine& line);

    // --serial as this chip takes it, once the job has started; empty without --serial.
    [[nodiscard]] const std::optional<production::SerialSpec>& Serial() const { return m_serial; }
    // The next chip of a --repeat run is in the socket.
    void NextChip();
    // The run ends after its last chip: the status says whether every chip came out well.
    void EndRun();
    [[nodiscard]] const ChipCounts& Counts() const { return m_counts; }

private:
    bool Prepare() override;
    void Connected(const std::string& identification) override;
    void StartExchange() override;
    void Written() override;
    void ReadDone() override;
    void Interrupted(int exitStatus) override;
    void LinkLost(const std::string& advice) override;

    [[nodiscard]] bool PrepareSerialNumber();
    // Takes the chip's number and stamps it into the image; false when the line stops instead.
    [[nodiscard]] bool TakeNumber();
    // The chip under way has ended so: accounted for under its number (when it has one) and told on a
    // result line. False when the account could not be kept, and the job has ended.
    bool EndChip(ChipEnd end, std::optional<std::uint64_t> differingBytes = std::nullopt,
                 std::optional<std::uint64_t> firstAddressNotWritten = std::nullopt);
    // The chip's end has been told; in production the run goes on with the next chip when the user asks.
    void ChipDone(bool good);
    [[nodiscard]] production::StationInfo ThisStation();

    IProductionLine& m_line;
    std::optional<production::SerialSpec> m_serial;
    std::string m_strIdentification;
    bool m_bUnderWay = false;
    bool m_bWritten = false;  // the chip under way has been written whole
    std::uint64_t m_nChip = 0;  // the chip under way, counted from 1
    std::optional<std::uint64_t> m_number;  // the chip's serial number, taken
    std::uint32_t m_nImageCrc = 0;
    ChipCounts m_counts;
};

}  // namespace metercli
