#pragma once

// meter-cli upgrade FILE: the firmware file checked first, then sent to the instrument's loader line by line.

// Project
#include "cli/ui/event_loop/cli_job.h"

// Standard
#include <vector>

namespace metercli {

class CUpgradeJob final : public CJob {
public:
    using CJob::CJob;

private:
    bool Prepare() override;
    void Connected(const std::string& identification) override;
    void Message(const std::string& text) override;
    void Interrupted(int exitStatus) override;

    std::vector<std::uint8_t> m_firmware;
};

}  // namespace metercli
