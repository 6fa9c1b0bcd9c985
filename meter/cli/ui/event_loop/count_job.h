#pragma once

// meter-cli count: readings of the counter, one line each, then the statistics the counter page shows.

// Project
#include "cli/ui/event_loop/cli_job.h"
#include "session/counter_model.h"

// Standard
#include <optional>
#include <string>

namespace metercli {

class CCountJob final : public CJob {
public:
    CCountJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings);

private:
    bool Prepare() override;
    void Connected(const std::string& identification) override;
    void Interrupted(int exitStatus) override;
    void ShowReading(const counter::CounterReading& reading);
    void EndWithStatistics(int status);

    // The session's counter, which the job shows.
    session::CCounterModel& m_counter;
    // Why the log stopped, told once the reading that it failed on has been printed.
    std::optional<std::string> m_logFailure;
    std::uint64_t m_nReadings = 0;
    // Readings at the counter's full scale: the job then fails, though it takes all it was asked for.
    std::uint64_t m_nOverRange = 0;
};

}  // namespace metercli
