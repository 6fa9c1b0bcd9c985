// Korvel edits the chip catalogue of the folder it is started in, or else the user's copy, or else the
// installed one (whose changes become the user's copy).

#include "korvel/ui/chip_list_dlg.h"
#include "catalogue/catalogue_location.h"
#include "common/command_line.h"
#include "common/ui/dialog_template.h"
#include "common/ui/keyboard_menu_filter.h"
#include "common/ui/line_edit_accessible.h"

#include <QApplication>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kHelpText =
    "Usage: korvel [OPTION]...\n"
    "Edits the chip catalogue progr.ini that meter's PROG page offers: the one in the current folder (its\n"
    "name matched without regard to case), else your copy in $XDG_DATA_HOME/meter (~/.local/share/meter),\n"
    "else the installed one in <prefix>/share/instrument-suite, whose changes are saved as your copy.\n"
    "\n"
    "  -h, --help           show this help and exit\n"
    "  -v, --version        show the version and exit\n"
    "\n"
    "Qt's own options (for example -platform offscreen) are understood as well.\n";

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before the window system starts, without the window system's own options,
    // so that help, the version and a mistake are answered where no display can be opened.
    const cli::CommandLine commandLine =
        cli::ReadCommandLine(cli::WithoutWindowSystemOptions(std::vector<std::string>(argv, argv + argc)));
    if (const std::optional<int> status = cli::AnswerHelpOrVersion(commandLine, "korvel", kHelpText)) return *status;
    if (commandLine.action == cli::CommandAction::Error) return cli::ReportUsageError("korvel", commandLine.error);

    QApplication application(argc, argv);
    QApplication::setApplicationName("Korvel");
    QApplication::setDesktopFileName("korvel");
    QApplication::setFont(dialogs::DialogFont());
    // Shift+F10 opens the focused control's menu, as the Menu key does.
    application.installEventFilter(new dialogs::CKeyboardMenuFilter(&application));
    dialogs::InstallLineEditAccessible();

    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) folder = ".";

    korvel::CChipListDlg dialog(catalogue::CataloguePlacesOfThisProgram(folder));
    dialog.exec();
    return 0;
}
