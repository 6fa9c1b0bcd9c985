// Korvel edits the chip catalogue of the folder it is started in.

#include "korvel/ui/chip_list_dlg.h"
#include "common/ui/dialog_template.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Korvel");
    QApplication::setFont(dialogs::DialogFont());

    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) folder = ".";

    korvel::CChipListDlg dialog(folder);
    dialog.exec();
    return 0;
}
