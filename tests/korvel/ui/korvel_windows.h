#pragma once

// Every window of Korvel, made for a catalogue folder: the main window and each dialog it opens.

#include "korvel/ui/chip_list_dlg.h"
#include "korvel/ui/edit_string_dlg.h"
#include "korvel/ui/i2c_setup_dlg.h"
#include "korvel/ui/microwire_setup_dlg.h"
#include "korvel/ui/select_type_dlg.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <vector>

namespace korvel_test {

inline std::vector<std::function<QDialog*()>> AllWindows(const std::filesystem::path& folder) {
    return {
        [folder] { return new korvel::CChipListDlg(folder); },
        [folder] { return new korvel::CSelectTypeDlg(folder); },
        [] { return new korvel::CEditStringDlg; },
        [folder] { return new korvel::CI2cSetupDlg(folder, {}); },
        // A 16-bit type, so that "16 bits" is checked.
        [folder] { return new korvel::CMicrowireSetupDlg(folder, {}, 2); },
    };
}

}  // namespace korvel_test
