#include "korvel/ui/chip_list_dlg.h"

#include "korvel/core/catalogue_access.h"
#include "korvel/ui/catalogue_reports.h"
#include "korvel/ui/enter_key.h"
#include "korvel/ui/list_focus.h"
#include "catalogue/data_chips.h"
#include "common/ui/dialog_template.h"
#include "korvel/ui/i2c_setup_dlg.h"
#include "korvel/ui/microwire_setup_dlg.h"
#include "korvel/ui/select_type_dlg.h"
#include "korvel/core/setup_choice.h"
#include "common/ui/sorted_list_box.h"
#include "korvel/core/user_texts.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

namespace {

using dialogs::ControlKind;

// These numbers tie the template's entries to the lookups below, so both must use the same ones.
constexpr int ID_CHIP_LIST = 1000;
constexpr int ID_ADD_NEW = 1001;
constexpr int ID_EDIT_CHIP = 1002;
constexpr int ID_DELETE_CHIP = 1003;

// Entries numbered -1 are not looked up by number; the constructor finds the picture by searching
// the labels instead.
constexpr dialogs::ControlTemplate kControls[] = {
    {ID_CHIP_LIST, ControlKind::SortedListBox, "", 6, 7, 202, 185},
    {ID_ADD_NEW, ControlKind::PushButton, "Add New", 218, 7, 50, 14},
    {ID_EDIT_CHIP, ControlKind::PushButton, "Edit chip", 218, 27, 50, 14},
    {ID_DELETE_CHIP, ControlKind::PushButton, "Delete Chip", 218, 49, 50, 14},
    {2, ControlKind::PushButton, "Cancel", 218, 178, 50, 14},
    {-1, ControlKind::Picture, ":/korvel/128.png", 231, 106, 20, 20},
    {-1, ControlKind::Label, "Ver. 1.01.0", 225, 133, 36, 8, dialogs::kFitText},
};
constexpr dialogs::DialogTemplate kTemplate{102, "Korvel", 275, 199, kControls};

// A list entry carries the chip's name as stored, which the entry's text may not show byte for byte.
constexpr int kStoredNameRole = Qt::UserRole;

}  // namespace

CChipListDlg::CChipListDlg(catalogue::CataloguePlaces places, QWidget* parent)
    : QDialog(parent), m_places(std::move(places)) {
    dialogs::BuildDialog(this, kTemplate);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(dialogs::ProgramIcon(":/korvel/128"));
    // The list has no caption in the window; the icon is the program's.
    dialogs::Control(this, ID_CHIP_LIST)->setAccessibleName(QStringLiteral("Chips"));
    for (QLabel* picture : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!picture->pixmap().isNull()) picture->setAccessibleName(QStringLiteral("Korvel"));
    }

    const auto onClick = [this](int id, void (CChipListDlg::*handler)()) {
        connect(dialogs::ControlAs<QPushButton>(this, id), &QPushButton::clicked, this, handler);
    };
    onClick(ID_ADD_NEW, &CChipListDlg::OnAddNew);
    onClick(ID_EDIT_CHIP, &CChipListDlg::OnEditChip);
    onClick(ID_DELETE_CHIP, &CChipListDlg::OnDeleteChip);
    connect(dialogs::ControlAs<QPushButton>(this, 2), &QPushButton::clicked, this, &CChipListDlg::reject);
    PressFocusedButtonOnEnter(this);
    auto* list = dialogs::ControlAs<dialogs::CSortedListBox>(this, ID_CHIP_LIST);
    list->installEventFilter(this);
    NameCurrentEntryOnFocus(list);
    connect(list, &QListWidget::itemDoubleClicked, this, &CChipListDlg::EditFocusedChip);

    FillChipList();
}

bool CChipListDlg::eventFilter(QObject* watched, QEvent* event) {
    // A list of chips is there to edit them: Enter on a chip that the user has just heard named would
    // otherwise end the program.
    auto* list = dialogs::ControlAs<dialogs::CSortedListBox>(this, ID_CHIP_LIST);
    if (watched == list && event->type() == QEvent::KeyPress && list->currentItem()) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EditFocusedChip();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CChipListDlg::EditFocusedChip() {
    auto* list = dialogs::ControlAs<dialogs::CSortedListBox>(this, ID_CHIP_LIST);
    const int row = list->currentRow();
    if (row < 0) return;
    list->setCurrentRow(row);
    OnEditChip();
}

void CChipListDlg::keyPressEvent(QKeyEvent* event) {
    // Enter that no button or chip takes closes the window as Esc and Cancel do: the window has no OK to
    // give it another meaning.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CChipListDlg::FillChipList() {
    auto* list = dialogs::ControlAs<dialogs::CSortedListBox>(this, ID_CHIP_LIST);
    const int focusedRow = list->currentRow();
    list->clear();
    CCatalogueAccess access(m_places);
    catalogue::CDataChips chips;
    const bool loaded = LoadCatalogue(this, access, chips);
    ShowCatalogueInUse(access);
    if (!loaded) return;
    std::vector<std::string> names;
    names.reserve(chips.GetChips().size());
    for (const catalogue::ChipData& chip : chips.GetChips()) names.push_back(chip.name);
    const std::vector<int> rows = list->AddStrings(names);
    for (std::size_t index = 0; index < names.size(); ++index) {
        list->item(rows[index])->setData(kStoredNameRole, QByteArray::fromStdString(names[index]));
    }
    // No entry stays selected, but the focus stays on its row, where a screen reader names a chip when the
    // list has the focus again and Enter acts on it; with no row there, Enter would close the window.
    if (focusedRow >= 0 && list->count() > 0)
        list->setCurrentRow(std::min(focusedRow, list->count() - 1), QItemSelectionModel::NoUpdate);
}

void CChipListDlg::ShowCatalogueInUse(const CCatalogueAccess& access) {
    // An empty list said nothing of where the catalogue was looked for; the title now names the file (and
    // where changes go, when that is another).
    std::string shown = catalogue::DescribeCatalogue(access.InUse());
    // The second path is added only when an existing catalogue is read from one place and saved to
    // another, as with an installed catalogue whose changes go to the user's copy.
    if (access.InUse().exists && access.SaveFile() != access.File())
        shown += ", changes are saved to " + access.SaveFile().string();
    setWindowTitle(QString::fromUtf8(kTemplate.caption) + " - " + QString::fromStdString(shown));
}

std::optional<std::string> CChipListDlg::SelectedName() const {
    const auto* list = dialogs::ControlAs<dialogs::CSortedListBox>(this, ID_CHIP_LIST);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // Gives back the bytes kept by FillChipList and not the visible text, since converting a name
    // to text and back may change it and the search in the catalogue would then miss the chip.
    return selected.front()->data(kStoredNameRole).toByteArray().toStdString();
}

void CChipListDlg::OpenSetup(int typeCode, const ChipSetupTarget& target) {
    // The type code chooses the dialog, which lives only for its modal run. A type without a setup
    // dialog opens nothing.
    switch (SetupForType(typeCode)) {
    case SetupKind::I2c: {
        CI2cSetupDlg setup(m_places, target, this);
        setup.exec();
        break;
    }
    case SetupKind::Microwire: {
        CMicrowireSetupDlg setup(m_places, target, typeCode, this);
        setup.exec();
        break;
    }
    case SetupKind::None:
        break;
    }
}

void CChipListDlg::OnAddNew() {
    CSelectTypeDlg types(m_places, this);
    // Cancelling the type choice leaves the file untouched, so the list is not filled again.
    if (types.exec() != QDialog::Accepted) return;
    // A default target stands for a new chip: bNewChip is true, the index is -1 and the name is
    // empty.
    OpenSetup(types.m_nSelected, ChipSetupTarget{});
    FillChipList();
}

// The access and the catalogue live only for this call. An action gets them by reference and must
// not keep them, and the index holds only for this one read of the file.
void CChipListDlg::ActOnSelectedChip(const ChipAction& action) {
    const std::optional<std::string> name = SelectedName();
    if (!name) return;
    // A file that cannot be read now is reported by the refill below.
    CCatalogueAccess access(m_places);
    catalogue::CDataChips chips;
    if (access.Load(chips)) {
        const int index = chips.FindChip(*name);
        // An index equal to the count means that the name was not found, for instance because
        // another program removed the chip after the list was filled. The action is then left out,
        // and the refill drops the entry.
        if (index < chips.GetCount()) action(access, chips, index);
    }
    FillChipList();
}

void CChipListDlg::OnEditChip() {
    ActOnSelectedChip([this](const CCatalogueAccess&, const catalogue::CDataChips& chips, int index) {
        // The setup dialog reads the catalogue for itself, so it gets the chip's index and stored
        // name and not this copy.
        OpenSetup(chips.GetTypeCode(index), {false, index, chips.GetName(index)});
    });
}

void CChipListDlg::OnDeleteChip() {
    ActOnSelectedChip([this](const CCatalogueAccess& access, catalogue::CDataChips& chips, int index) {
        QMessageBox question(QMessageBox::NoIcon, PROGRAM_CAPTION,
                             QString::fromStdString(RemovalQuestion(chips.GetName(index))),
                             QMessageBox::Yes | QMessageBox::No, this);
        question.setDefaultButton(QMessageBox::Yes);
        // RemoveChip changes only the copy in memory, and the file is written only after a Yes and
        // a successful removal. If writing fails, the refill shows the chip again.
        if (question.exec() == QMessageBox::Yes && chips.RemoveChip(index)) (void)StoreCatalogue(this, access, chips);
    });
}

}  // namespace korvel
