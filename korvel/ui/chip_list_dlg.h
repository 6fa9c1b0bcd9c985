#pragma once

// Korvel's main window: the names of the catalogue's chips in alphabetical order, and the buttons to add,
// edit and delete a chip. It keeps no catalogue of its own: each action reads the file afresh, and the
// list is filled from the file again after every action.

#include "korvel/core/catalogue_access.h"
#include "korvel/ui/chip_setup_dlg.h"
#include "catalogue/data_chips.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace korvel {

class CChipListDlg : public QDialog {
    Q_OBJECT
public:
    // Works on the catalogue that `places` lead to; its file is named in the title.
    explicit CChipListDlg(catalogue::CataloguePlaces places, QWidget* parent = nullptr);

    void FillChipList();
    void OnAddNew();
    void OnEditChip();
    void OnDeleteChip();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The title: the program's name and the catalogue file in use.
    void ShowCatalogueInUse(const CCatalogueAccess& access);
    using ChipAction = std::function<void(const CCatalogueAccess&, catalogue::CDataChips&, int index)>;

    // The steps that editing and deleting share: with an entry selected, the catalogue is read afresh, the
    // action runs on the first chip of the entry's name (when the file still has one), and the list is
    // filled again.
    void ActOnSelectedChip(const ChipAction& action);
    // The stored name of the selected entry; nothing when no entry is selected.
    [[nodiscard]] std::optional<std::string> SelectedName() const;
    void OpenSetup(int typeCode, const ChipSetupTarget& target);
    // Enter and a double click in the list: "Edit chip" on the entry the focus is on.
    void EditFocusedChip();

    catalogue::CataloguePlaces m_places;
};

}  // namespace korvel
