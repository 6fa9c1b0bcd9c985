/*
 * Takes sweeps from the instrument and prints each one, with an analysis and a CSV file where the
 * options ask for them. The constructor settles the sweep's settings and keeps a problem with them
 * for Prepare, which either fails the job or gives the page to the host and selects the AFM page
 * in the engine. From then on the page's callback leads to ShowSweep, which prints, writes the
 * file and counts the sweeps towards the requested number.
 */
#include "cli/event_loop/sweep_job.h"

// Project
#include "afm/sweep_csv.h"
#include "afm/sweep_trace.h"
#include "afm/sweep_words.h"
#include "cli/result_lines.h"
#include "common/atomic_file.h"

namespace metercli {

namespace {

struct SweepSetUp {
    afm::CSweepSettings settings;
    std::optional<std::string> problem;
};

// The settings file's sweep, as the AFM page starts with it, with the command line's frequencies or words.
SweepSetUp SetUpFor(const CliOptions& options, const settings::CProfile& profile) {
    SweepSetUp setUp{afm::CSweepSettings::Load(profile), std::nullopt};
    if (options.startHz && options.endHz) {
        // The second argument is the width of the sweep, not its end: 1000 Hz to 5000 Hz is passed
        // as 1000 and 4000.
        setUp.problem = setUp.settings.SetFromHz(*options.startHz, *options.endHz - *options.startHz);
    } else if (options.words) {
        // The last point lies SWEEP_POINTS - 1 steps above the start. The sum is made in 64 bits,
        // because in 32 bits it would wrap round and pass the check below.
        const std::uint64_t end = std::uint64_t{options.words->start} +
                                  std::uint64_t{options.words->step} * (afm::SWEEP_POINTS - 1);
        if (end > 0xFFFFFFFF) {
            setUp.problem = "the sweep would pass the largest tuning word: lower the start or the step word";
        } else {
            const std::uint32_t start = options.words->start;
            const std::uint32_t step = options.words->step;
            // Most significant byte first: a start of 0x01020304 becomes 01 02 03 04. The step has
            // three bytes, so 0x010203 becomes 01 02 03.
            setUp.settings.startBytes = {static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
                                         static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
            setUp.settings.stepBytes = {static_cast<std::uint8_t>(step >> 16), static_cast<std::uint8_t>(step >> 8),
                                        static_cast<std::uint8_t>(step)};
        }
    }
    return setUp;
}

}  // namespace

CSweepJob::CSweepJob(const CliOptions& options, const settings::CProfile& profile,
                     commlink::CPortSettings portSettings)
    : CJob(options, profile, std::move(portSettings)), m_page(afm::CSweepSettings{}) {
    SweepSetUp setUp = SetUpFor(options, profile);
    m_settingsProblem = std::move(setUp.problem);
    m_page = control::CSweepPageData(std::move(setUp.settings));
    // Registered only after the assignment above has replaced the placeholder page, so that the
    // callback belongs to the page the host gets.
    m_page.OnSweep([this] { ShowSweep(); });
    if (options.analysis) m_detector = afm::DetectorSettings::Load(profile);
}

bool CSweepJob::Prepare() {
    // Checked before anything is printed or handed to the host, so bad settings end the job
    // without a header line.
    if (m_settingsProblem) {
        Fail(EXIT_USAGE, *m_settingsProblem);
        return false;
    }
    // JSON needs no header, as its members carry their names.
    if (!Options().json) PrintLine(SweepHeader());
    Host().SetPages(nullptr, &m_page, nullptr);
    Host().Engine().SetPage(control::PAGE_AFM);
    return true;
}

void CSweepJob::Connected(const std::string&) {}

void CSweepJob::Interrupted(int exitStatus) {
    // Sweeping until interrupted ends normally with Ctrl+C.
    Finish(Options().repeat == 0 ? EXIT_DONE : exitStatus);
}

void CSweepJob::ShowSweep() {
    // A sweep that comes after the job has finished is dropped: it is neither printed nor written
    // to the file.
    if (Finished()) return;
    std::optional<afm::SweepAnalysis> analysis;
    if (Options().analysis) {
        const afm::SweepTrace trace = afm::TraceOf(m_page.Data(), m_page.Settings());
        analysis = afm::AnalyseSweep(trace.volts, trace.hz, m_detector);
    }
    for (const std::string& line :
         SweepLines(std::chrono::system_clock::now(), m_page.Settings(), m_page.Data(), analysis, Options().json))
        PrintLine(line);
    if (!Options().csvFile.empty()) {
        // Replaced whole: a reader of the file never sees half a sweep.
        const std::string csv = afm::FormatSweepCsv(m_page.Data(), m_page.Settings());
        // An error code that tests true means the write failed. The return keeps this sweep from
        // being counted, and Finish from being called after Fail.
        if (const std::error_code error = fileio::WriteFileAtomically(Options().csvFile, csv)) {
            Fail(EXIT_FILE, fileio::CannotWriteText(Options().csvFile, error));
            return;
        }
    }
    // Raised before the comparison: with a repeat of 3 the third sweep ends the job, while a
    // repeat of 0 is not matched and sweeping goes on until interrupted.
    if (++m_nSweeps == Options().repeat) Finish(EXIT_DONE);
}

}  // namespace metercli
