#pragma once

// meter-cli sweep: frequency-response sweeps, a line each; the latest in the AFM page's CSV on request.

// Project
#include "afm/sweep_analysis.h"
#include "cli/ui/event_loop/cli_job.h"
#include "session/sweep_model.h"

namespace metercli {

class CSweepJob final : public CJob {
public:
    CSweepJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings);

private:
    bool Prepare() override;
    void Connected(const std::string& identification) override;
    void Interrupted(int exitStatus) override;
    void ShowSweep();

    // What is wrong with the command line's sweep; the model is then left as it was made.
    std::optional<std::string> m_settingsProblem;
    // The session's sweep, which the job shows.
    session::CSweepModel& m_model;
    afm::DetectorSettings m_detector;  // --analysis: as the settings file gives it
    std::uint64_t m_nSweeps = 0;
};

}  // namespace metercli
