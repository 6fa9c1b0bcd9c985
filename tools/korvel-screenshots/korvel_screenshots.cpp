// Renders Korvel's main window and its two setup dialogs into PNG files, for the README and for looking
// at layouts without a display:
//
//   korvel-screenshots <output folder> <catalogue folder>
//
// The windows show the catalogue of <catalogue folder> (for example resources/catalogue); nothing is
// saved to it. The setup dialogs show the first I2C chip and the first 16-bit Microwire chip found there.

#include "catalogue/catalogue_file.h"
#include "korvel/ui/chip_list_dlg.h"
#include "catalogue/data_chips.h"
#include "common/ui/dialog_template.h"
#include "korvel/ui/i2c_setup_dlg.h"
#include "korvel/ui/microwire_setup_dlg.h"

#include <QApplication>
#include <QDir>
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
    QApplication application(argc, argv);
    QApplication::setFont(dialogs::DialogFont());
    if (argc < 3) {
        std::fprintf(stderr, "usage: korvel-screenshots <output folder> <catalogue folder>\n");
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
    const bool saved = Save(chipList, output + "/korvel-main.png") & Save(i2c, output + "/korvel-i2c.png") &
                       Save(microwire, output + "/korvel-microwire.png");
    return saved ? 0 : 1;
}
