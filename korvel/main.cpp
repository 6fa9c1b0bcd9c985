// Korvel edits the chip catalogue of the folder it is started in.

#include "korvel/ui/chip_list_dlg.h"
#include "common/command_line.h"
#include "common/ui/dialog_template.h"

#include <QApplication>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kHelpText =
    "Usage: korvel [OPTION]...\n"
    "Edits the chip catalogue progr.ini of the current folder (its name matched without regard to case),\n"
    "the catalogue that meter's PROG page offers when started in the same folder.\n"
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

    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) folder = ".";

    korvel::CChipListDlg dialog(folder);
    dialog.exec();
    return 0;
}
