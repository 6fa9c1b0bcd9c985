#pragma once

// meter-cli identify: connects and prints the instrument's identification.

#include "cli/ui/event_loop/cli_job.h"

namespace metercli {

class CIdentifyJob final : public CJob {
public:
    using CJob::CJob;

private:
    void Connected(const std::string& identification) override;
};

}  // namespace metercli
