#pragma once

// meter-cli count: readings of the counter, one line each, then the statistics the counter page shows.

// Project
#include "cli/event_loop/cli_job.h"
#include "control/counter_page_data.h"
#include "counter/reading_log.h"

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

    control::CCounterPageData m_page;
    counter::CReadingLog m_log;
    std::uint64_t m_nReadings = 0;
};

}  // namespace metercli
