#include "cli/ui/event_loop/count_job.h"

// Project
#include "cli/result_lines.h"
#include "common/file_access.h"
#include "counter/counter_settings.h"

namespace metercli {

namespace {

// The settings file's choices, as the counter page starts with them, with the command line's over them.
counter::CounterChoices ChoicesFor(const CliOptions& options, const settings::CProfile& profile) {
    const counter::CCounterSettings saved = counter::CCounterSettings::Load(profile);
    return {options.gateIndex.value_or(saved.gateIndex), options.inputIndex.value_or(saved.inputIndex)};
}

}  // namespace

CCountJob::CCountJob(const CliOptions& options, const settings::CProfile& profile,
                     commlink::CPortSettings portSettings)
    : CJob(options, profile, std::move(portSettings)), m_counter(Session().Counter()) {
    m_counter.SetChoices(ChoicesFor(options, profile));
    m_counter.OnShowFrequency([this](const counter::CounterReading& reading) { ShowReading(reading); });
    m_counter.OnLogFailure([this](const std::filesystem::path& path, std::error_code error) {
        m_logFailure = fileio::CannotWriteText(path, error);
    });
}

bool CCountJob::Prepare() {
    if (!counter::GateSeconds(m_counter.Choices().gateIndex)) {
        Fail(EXIT_USAGE, "the settings file names no gate the counter has: give one with --gate");
        return false;
    }
    if (!Options().csvFile.empty()) {
        if (const std::error_code error = m_counter.StartLog(Options().csvFile)) {
            Fail(EXIT_FILE, fileio::CannotWriteText(Options().csvFile, error));
            return false;
        }
    }
    if (!Options().json) PrintLine(CountHeader());
    Session().Show({.counter = &m_counter});
    // Counting until interrupted outlasts an adapter pulled out and plugged in again.
    Session().Link().FollowDevice(Options().repeat == 0);
    Session().Engine().SetPage(control::PAGE_FREQ);
    return true;
}

void CCountJob::Connected(const std::string&) {}

void CCountJob::ShowReading(const counter::CounterReading& reading) {
    if (Finished()) return;
    PrintLine(CountLine(reading, Options().json));
    if (counter::IsOverRange(reading.count) && m_nOverRange++ == 0) {
        Warn(std::string(counter::OVER_RANGE_TEXT) +
             ": the count is at the counter's full scale, so it gives no frequency; a shorter --gate or --input 10 "
             "counts the signal");
    }
    if (m_logFailure) {
        Fail(EXIT_FILE, *m_logFailure);
        return;
    }
    if (++m_nReadings == Options().repeat) EndWithStatistics(EXIT_DONE);
}

void CCountJob::Interrupted(int exitStatus) {
    // Counting until interrupted ends normally with Ctrl+C.
    EndWithStatistics(Options().repeat == 0 ? EXIT_DONE : exitStatus);
}

void CCountJob::EndWithStatistics(int status) {
    // A count still on its way as the job ends is no reading of the job's.
    m_counter.StopLog();
    for (const std::string& line : StatisticsLines(m_counter.Series(), Options().json)) PrintSummaryLine(line);
    // A script that asked for readings and got full-scale counts got no measurement.
    Finish(status == EXIT_DONE && m_nOverRange > 0 ? EXIT_JOB_FAILED : status);
}

}  // namespace metercli
