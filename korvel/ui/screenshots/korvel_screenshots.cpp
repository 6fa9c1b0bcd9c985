// Renders Korvel's main window and its dialogs into PNG files, for the README and for looking at layouts
// without a display:
//
//   korvel-screenshots <output folder> <catalogue folder> [<scale>]
//
// With a scale (1.5, 2, ...) the windows are drawn as on a screen of that scale and the files are named
// with it (korvel-main-x1.5.png); without one, at scale 1 under the names the README shows.
// The windows show the catalogue of <catalogue folder> (for example resources/catalogue); nothing is
// saved to it. The setup dialogs show the first I2C chip and the first 16-bit Microwire chip found there.

#include "catalogue/catalogue_file.h"
#include "korvel/ui/chip_list_dlg.h"
#include "korvel/ui/edit_string_dlg.h"
#include "korvel/ui/select_type_dlg.h"
#include "catalogue/data_chips.h"
#include "common/ui/dialog_template.h"
#include "korvel/ui/i2c_setup_dlg.h"
#include "korvel/ui/microwire_setup_dlg.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>

#include <cstdio>
#include <filesystem>

namespace {

bool Save(QWidget& window, const QString& file) {
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(file);
    if (!saved) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    window.hide();
    return saved;
}

// The first chip of this type code, as a setup dialog's target; the chip after the last when there is none.
korvel::ChipSetupTarget FirstOfType(const catalogue::CDataChips& chips, int typeCode) {
    for (int index = 0; index < chips.GetCount(); ++index) {
        if (chips.GetTypeCode(index) == typeCode) return {false, index, chips.GetName(index)};
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes the scale once, as the application starts.
    const QString scale = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!scale.isEmpty()) {
        bool isNumber = false;
        if (scale.toDouble(&isNumber) <= 0 || !isNumber) {
            std::fprintf(stderr, "the scale must be a positive number, such as 1.5\n");
            return 2;
        }
        qputenv("QT_SCALE_FACTOR", scale.toLocal8Bit());
    }
    QApplication application(argc, argv);
    QApplication::setFont(dialogs::DialogFont());
    if (argc < 3) {
        std::fprintf(stderr, "usage: korvel-screenshots <output folder> <catalogue folder> [<scale>]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    const std::filesystem::path folder = argv[2];

    catalogue::CDataChips chips;
    if (const catalogue::CatalogueResult loaded =
            catalogue::LoadCatalogueFile(catalogue::FindCatalogueFile(folder), chips);
        !loaded) {
        std::fprintf(stderr, "%s\n", catalogue::Describe(loaded).c_str());
        return 1;
    }

    korvel::CChipListDlg chipList(folder);
    korvel::CI2cSetupDlg i2c(folder, FirstOfType(chips, catalogue::CHIP_TYPE_I2C));
    korvel::CMicrowireSetupDlg microwire(folder, FirstOfType(chips, catalogue::CHIP_TYPE_MICROWIRE_16),
                                         catalogue::CHIP_TYPE_MICROWIRE_16);
    korvel::CSelectTypeDlg selectType(folder);
    korvel::CEditStringDlg editString;
    // Shown without being run, so the text goes straight into its field.
    dialogs::ControlAs<QLineEdit>(&editString, 1026)->setText(QString::fromStdString(chips.GetTypeName(0)));
    const QString suffix = scale.isEmpty() ? QStringLiteral(".png") : "-x" + scale + ".png";
    const auto file = [&](const char* name) { return output + '/' + name + suffix; };
    const bool saved = Save(chipList, file("korvel-main")) & Save(i2c, file("korvel-i2c")) &
                       Save(microwire, file("korvel-microwire")) & Save(selectType, file("korvel-select-type")) &
                       Save(editString, file("korvel-edit-string"));
    return saved ? 0 : 1;
}
