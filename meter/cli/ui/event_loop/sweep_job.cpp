#include "cli/ui/event_loop/sweep_job.h"

// Project
#include "afm/sweep_csv.h"
#include "afm/sweep_trace.h"
#include "afm/sweep_words.h"
#include "cli/result_lines.h"
#include "common/atomic_file.h"

namespace metercli {

namespace {

// The settings file's sweep, as the AFM page starts with it, with the command line's frequencies or words;
// `problem` says what is wrong with them.
afm::CSweepSettings SetUpFor(const CliOptions& options, const settings::CProfile& profile,
                             std::optional<std::string>& problem) {
    afm::CSweepSettings settings = afm::CSweepSettings::Load(profile);
    if (options.startHz && options.endHz) {
        problem = settings.SetFromHz(*options.startHz, *options.endHz - *options.startHz);
    } else if (options.words) {
        const std::uint64_t end = std::uint64_t{options.words->start} +
                                  std::uint64_t{options.words->step} * (afm::SWEEP_POINTS - 1);
        if (end > 0xFFFFFFFF) {
            problem = "the sweep would pass the largest tuning word: lower the start or the step word";
        } else {
            const std::uint32_t start = options.words->start;
            const std::uint32_t step = options.words->step;
            settings.startBytes = {static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
                                   static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
            settings.stepBytes = {static_cast<std::uint8_t>(step >> 16), static_cast<std::uint8_t>(step >> 8),
                                  static_cast<std::uint8_t>(step)};
        }
    }
    return settings;
}

}  // namespace

CSweepJob::CSweepJob(const CliOptions& options, const settings::CProfile& profile,
                     commlink::CPortSettings portSettings)
    : CJob(options, profile, std::move(portSettings)), m_model(Session().Sweep()) {
    m_model.SetSettings(SetUpFor(options, profile, m_settingsProblem));
    m_model.OnDraw([this] {
        if (m_model.HasBlock()) ShowSweep();
    });
    if (options.analysis) m_detector = afm::DetectorSettings::Load(profile);
}

bool CSweepJob::Prepare() {
    if (m_settingsProblem) {
        Fail(EXIT_USAGE, *m_settingsProblem);
        return false;
    }
    if (!Options().json) PrintLine(SweepHeader());
    Session().Show({.sweep = &m_model});
    // Sweeping until interrupted outlasts an adapter pulled out and plugged in again.
    Session().Link().FollowDevice(Options().repeat == 0);
    Session().Engine().SetPage(control::PAGE_AFM);
    return true;
}

void CSweepJob::Connected(const std::string&) {}

void CSweepJob::Interrupted(int exitStatus) {
    // Sweeping until interrupted ends normally with Ctrl+C.
    Finish(Options().repeat == 0 ? EXIT_DONE : exitStatus);
}

void CSweepJob::ShowSweep() {
    if (Finished()) return;
    std::optional<afm::SweepAnalysis> analysis;
    if (Options().analysis) {
        const afm::SweepTrace trace = afm::TraceOf(m_model.Data(), m_model.Settings());
        analysis = afm::AnalyseSweep(trace.volts, trace.hz, m_detector);
        // Standard error too: a script reading the figures from standard output may not look for the row.
        if (analysis->clipped) Warn(afm::CLIPPED_TEXT);
    }
    for (const std::string& line :
         SweepLines(std::chrono::system_clock::now(), m_model.Settings(), m_model.Data(), analysis, Options().json))
        PrintLine(line);
    if (!Options().csvFile.empty()) {
        // Replaced whole: a reader of the file never sees half a sweep.
        const std::string csv = afm::FormatSweepCsv(m_model.Data(), m_model.Settings());
        if (const std::error_code error = fileio::WriteFileAtomically(Options().csvFile, csv)) {
            Fail(EXIT_FILE, fileio::CannotWriteText(Options().csvFile, error));
            return;
        }
    }
    if (++m_nSweeps == Options().repeat) Finish(EXIT_DONE);
}

}  // namespace metercli
