// meter-cli: one job of the instrument from a shell.

// Project
#include "cli/catalogue_choice.h"
#include "cli/checksum_command.h"
#include "cli/ui/event_loop/chip_commands.h"
#include "cli/cli_options.h"
#include "cli/ui/event_loop/count_job.h"
#include "cli/exit_status.h"
#include "cli/ui/event_loop/identify_job.h"
#include "cli/ui/event_loop/interrupt_notice.h"
#include "cli/ui/event_loop/port_auto.h"
#include "cli/ui/event_loop/production_line.h"
#include "cli/result_lines.h"
#include "cli/ui/event_loop/serve_job.h"
#include "cli/ui/event_loop/sweep_job.h"
#include "cli/ui/event_loop/upgrade_job.h"
#include "common/file_access.h"
#include "link/port_settings.h"
#include "settings/profile.h"
#include "settings/settings_location.h"

// Qt
#include <QCoreApplication>

// Standard
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using namespace metercli;

constexpr const char* kProgram = "meter-cli";

// Falls back to "." when the folder cannot be had, for instance because it was deleted, so the
// parser still gets a base path and no exception leaves main.
std::filesystem::path CurrentFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : folder;
}

// Returns the status as well as printing the error, so main can end with one return statement.
int UsageError(const std::string& error) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, error.c_str(), kProgram);
    return EXIT_USAGE;
}

// An error ends the command before any chip is printed; a note goes to standard error and the list
// still follows, so standard output holds nothing but chip lines.
int ListChipsCommand(const CliOptions& options) {
    const ChipList list = ListChips(options.arguments.empty() ? std::string() : options.arguments.front(),
                                    options.catalogueFile);
    if (!list.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, list.error.c_str());
        return EXIT_FILE;
    }
    if (!list.note.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, list.note.c_str());
    for (const std::string& line : ChipListLines(list.chips, options.json)) std::puts(line.c_str());
    return EXIT_DONE;
}

// A failure takes its status from the outcome, where the chip list has one fixed status for it.
int ChecksumOfFile(const CliOptions& options) {
    const ChecksumOutcome outcome = ChecksumCommand(options);
    if (!outcome.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, outcome.error.c_str());
        return outcome.status;
    }
    if (!outcome.note.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, outcome.note.c_str());
    for (const std::string& line : outcome.lines) std::puts(line.c_str());
    return EXIT_DONE;
}

// Gives null for a command without a case here, which main reports as a usage error. Write is
// among these: main hands it to CProductionLine before it gets this far.
std::unique_ptr<CJob> MakeJob(const CliOptions& options, const settings::CProfile& profile,
                              commlink::CPortSettings port) {
    switch (options.command) {
    case Command::Identify:
        return std::make_unique<CIdentifyJob>(options, profile, std::move(port));
    case Command::Count:
        return std::make_unique<CCountJob>(options, profile, std::move(port));
    case Command::Sweep:
        return std::make_unique<CSweepJob>(options, profile, std::move(port));
    case Command::Read:
        return std::make_unique<CReadJob>(options, profile, std::move(port));
    case Command::Verify:
        return std::make_unique<CVerifyJob>(options, profile, std::move(port));
    case Command::Blank:
        return std::make_unique<CBlankJob>(options, profile, std::move(port));
    case Command::Upgrade:
        return std::make_unique<CUpgradeJob>(options, profile, std::move(port));
    case Command::Serve:
        return std::make_unique<CServeJob>(options, profile, std::move(port));
    default:
        return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The min keeps the range valid when argc is 0: begin and end are then both argv. With argc 3
    // it skips the program's name and takes two arguments.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const ParsedCommandLine parsed = ParseCliOptions(arguments, CurrentFolder());
    if (!parsed.options) return UsageError(parsed.error);
    const CliOptions& options = *parsed.options;

    const settings::SettingsLocation meterSettings = settings::SettingsLocationOfProgramBeside("meter");
    // These commands return before the settings are read, a port is chosen or the Qt application
    // exists, so they work without an instrument and with a faulty settings file.
    switch (options.command) {
    case Command::Help: {
        const std::string help = CliHelpText(meterSettings.file);
        std::fwrite(help.data(), 1, help.size(), stdout);
        return EXIT_DONE;
    }
    case Command::Version:
        std::printf("%s %s\n", kProgram, SUITE_VERSION);
        return EXIT_DONE;
    case Command::Chips:
        return ListChipsCommand(options);
    case Command::Checksum:
        return ChecksumOfFile(options);
    default:
        break;
    }

    // A file named on the command line has to exist, while the default one is passed on unchecked.
    if (!options.settingsFile.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(options.settingsFile, error)) {
            const std::string why = fileio::CannotReadText(
                options.settingsFile.native(),
                error ? error.message() : std::string("it is not a regular file or does not exist"));
            std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
            return EXIT_FILE;
        }
    }
    const settings::CProfile profile =
        options.settingsFile.empty() ? settings::CProfile(meterSettings) : settings::CProfile(options.settingsFile);
    // A problem with reading the profile is told and the run goes on, unlike the missing file
    // above.
    if (const std::string problem = profile.ReadProblem(); !problem.empty())
        std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
    commlink::CPortSettings port = commlink::CPortSettings::Read(profile);
    if (!options.port.empty()) port.m_strPort = options.port;
    // The command line's rate replaces the saved one, and the text about a bad saved rate goes
    // with it, as that rate is no longer used.
    if (options.baud) {
        port.m_CommConfig.BaudRate = *options.baud;
        port.m_strBadBaudRate.clear();
    }
    // A copy, because the parsed options are const and "auto" has to give way to the device found.
    CliOptions chosen = options;
    if (std::find(options.ports.begin(), options.ports.end(), "auto") != options.ports.end()) {
        // Two ports of which one is "auto" end here, before any device is asked.
        if (options.ports.size() > 1) return UsageError("--port auto finds one instrument: name every port of a write");
        const AutoPort found = FindAutoPort(port, DevicesForAutoPort());
        for (const std::string& line : found.lines) std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
        if (found.port.empty()) return found.status;
        // The device goes into all three places: a single job gets its port through the port
        // settings, but CProductionLine prefers the list in the options and would otherwise take
        // "auto" for a device name.
        port.m_strPort = chosen.port = found.port;
        chosen.ports = {found.port};
    }

    // Qt's own event loop rather than GLib's: nothing here needs GLib's sources, and at a sweep's pace of
    // thousands of exchanges a second GLib's prepare-poll-check round costs a tenth of the rate.
    qputenv("QT_NO_GLIB", "1");
    // Has to exist before CInterruptNotice, whose socket notifier needs the thread's event
    // dispatcher, and after the variable above, which Qt reads when it creates that dispatcher.
    QCoreApplication application(argc, argv);
    if (options.command == Command::Write) {
        CProductionLine line(chosen, profile, port);
        // Declared after the line it refers to, so it is destroyed first and its callback cannot
        // reach a line that is gone. SIGINT, number 2, gives EXIT_SIGNAL_BASE + 2.
        const CInterruptNotice interrupts([&line](int signal) { line.Interrupt(EXIT_SIGNAL_BASE + signal); });
        return line.Run();
    }
    // The port settings are moved away here, so nothing below may use them.
    std::unique_ptr<CJob> job = MakeJob(chosen, profile, std::move(port));
    if (!job) return UsageError("no command given");
    const CInterruptNotice interrupts([&job](int signal) { job->Interrupt(EXIT_SIGNAL_BASE + signal); });
    return job->Run();
}
