/*
 * Turns the command line into options and a settings location, then runs the main window on a
 * profile made from that location. The help text and the application object take the location from
 * the same function, so --help names the file a run would use. The free functions at the end need
 * no QApplication and can run before one exists.
 */
#include "control/ui/meter_app.h"

#include "common/ui/dialog_template.h"
#include "common/ui/keyboard_menu_filter.h"
#include "common/ui/line_edit_accessible.h"
#include "control/meter_options.h"
#include "control/ui/meter_dlg.h"
#include "settings/settings_location.h"

namespace control {

namespace {

std::filesystem::path CurrentFolder() {
    std::error_code error;
    // With an error code passed, a failure such as a deleted working folder does not throw.
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : folder;
}

// The file --settings names is the whole of the settings: no starting file is read for it.
settings::SettingsLocation SettingsLocationOfThisRun(const std::filesystem::path& settingsFile) {
    if (settingsFile.empty()) return settings::SettingsLocationOfThisProgram();
    return {settingsFile, {}};
}

}  // namespace

CMeterApp::CMeterApp(int& argc, char** argv, const std::filesystem::path& settingsFile)
    : QApplication(argc, argv), m_settings(SettingsLocationOfThisRun(settingsFile)) {
    setFont(dialogs::DialogFont());
    // Ties the window to meter.desktop, so that a desktop shows the installed icon and name for it.
    setDesktopFileName("meter");
    installEventFilter(new dialogs::CKeyboardMenuFilter(this));
    dialogs::InstallLineEditAccessible();
}

int CMeterApp::Run(const MeterOptions& options) {
    CMeterDlg dialog(m_settings);
    // Changes the port in memory only, without writing it to the profile.
    if (!options.port.empty()) dialog.UsePortForThisRun(options.port);
    dialog.exec();
    // The dialog's result is dropped: it ends through reject() even on a normal close.
    return 0;
}

MeterOptions ReadProgramOptions(int argc, char** argv) {
    // A copy, so argv still holds Qt's own options when QApplication reads it.
    const std::vector<std::string> arguments(argv, argv + argc);
    return ReadMeterOptions(cli::WithoutWindowSystemOptions(arguments), CurrentFolder());
}

std::optional<int> AnswerBeforeWindows(const MeterOptions& options) {
    if (options.action == cli::CommandAction::Error) return cli::ReportUsageError("meter", options.error);
    const cli::CommandLine request{options.action, {}, {}};
    const std::filesystem::path settingsFile = SettingsLocationOfThisRun(options.settingsFile).file;
    return cli::AnswerHelpOrVersion(request, "meter", MeterHelpText(settingsFile));
}

}  // namespace control
