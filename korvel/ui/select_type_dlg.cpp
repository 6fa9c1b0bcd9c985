#include "korvel/ui/select_type_dlg.h"

#include "korvel/ui/catalogue_reports.h"
#include "common/ui/dialog_template.h"
#include "korvel/ui/edit_string_dlg.h"
#include "korvel/ui/enter_key.h"
#include "korvel/ui/list_focus.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <utility>

namespace korvel {

namespace {

using dialogs::ControlKind;

constexpr int ID_TYPE_LIST = 1000;

constexpr dialogs::ControlTemplate kControls[] = {
    {ID_TYPE_LIST, ControlKind::ListBox, "", 7, 7, 113, 97},
    {1, ControlKind::DefaultPushButton, "OK", 129, 7, 50, 14},
    {2, ControlKind::PushButton, "Cancel", 129, 26, 50, 14},
    {1023, ControlKind::PushButton, "New type", 129, 56, 50, 14, dialogs::kDisabled},
    {1002, ControlKind::PushButton, "Edit Type", 129, 73, 50, 14},
    {1003, ControlKind::PushButton, "Delete Type", 129, 90, 50, 14, dialogs::kDisabled},
};
constexpr dialogs::DialogTemplate kTemplate{130, "Select Type", 186, 111, kControls};

}  // namespace

CSelectTypeDlg::CSelectTypeDlg(catalogue::CataloguePlaces places, QWidget* parent)
    : QDialog(parent), m_access(std::move(places)) {
    dialogs::BuildDialog(this, kTemplate);
    dialogs::Control(this, ID_TYPE_LIST)->setAccessibleName(QStringLiteral("Types"));
    connect(dialogs::ControlAs<QPushButton>(this, 1), &QPushButton::clicked, this, &CSelectTypeDlg::OnOK);
    connect(dialogs::ControlAs<QPushButton>(this, 2), &QPushButton::clicked, this, &CSelectTypeDlg::reject);
    connect(dialogs::ControlAs<QPushButton>(this, 1002), &QPushButton::clicked, this, &CSelectTypeDlg::OnEditType);
    PressFocusedButtonOnEnter(this);

    if (LoadCatalogue(this, m_access, m_chips)) FillTypeList();
    // The list has the focus when the dialog opens. The row it is on is the chosen one, as the arrows make it,
    // so that a listener hears a type and Enter takes that type; with no row chosen Enter closed the dialog
    // with none.
    auto* list = dialogs::ControlAs<QListWidget>(this, ID_TYPE_LIST);
    NameCurrentEntryOnFocus(list);
    list->installEventFilter(this);
    if (list->count() > 0) list->setCurrentRow(0);
}

bool CSelectTypeDlg::eventFilter(QObject* watched, QEvent* event) {
    // After a rename no type is chosen while the focus rests on one that a screen reader names: Enter there
    // takes that type, then goes on to OK.
    auto* list = dialogs::ControlAs<QListWidget>(this, ID_TYPE_LIST);
    if (watched == list && event->type() == QEvent::KeyPress && list->currentItem() &&
        !list->currentItem()->isSelected()) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) list->setCurrentRow(list->currentRow());
    }
    return QDialog::eventFilter(watched, event);
}

void CSelectTypeDlg::FillTypeList() {
    auto* list = dialogs::ControlAs<QListWidget>(this, ID_TYPE_LIST);
    // Emptied first because OnEditType() calls this again after a rename; otherwise the names
    // would be listed twice.
    list->clear();
    for (int type = 0; type < m_chips.GetTypeCount(); ++type)
        list->addItem(QString::fromStdString(m_chips.GetTypeName(type)));
}

// Gives -1 when nothing is selected, which OnEditType() tests for and OnOK() passes on to the
// caller.
int CSelectTypeDlg::SelectedRow() const {
    const auto* list = dialogs::ControlAs<QListWidget>(this, ID_TYPE_LIST);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

void CSelectTypeDlg::OnEditType() {
    const int row = SelectedRow();
    if (row < 0) return;
    CEditStringDlg edit(this);
    const QString shown = dialogs::ControlAs<QListWidget>(this, ID_TYPE_LIST)->item(row)->text();
    edit.m_strText = shown;
    if (edit.exec() != QDialog::Accepted) return;
    // A name left as it was keeps its stored bytes, also when they are not in this system's encoding.
    if (edit.m_strText != shown) m_chips.SetTypeName(row, edit.m_strText.toStdString());
    FillTypeList();
    // Refilled with no type chosen, the list keeps the focus on the renamed type, which a screen reader
    // names when the list has the focus again and which Enter there takes.
    dialogs::ControlAs<QListWidget>(this, ID_TYPE_LIST)->setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

void CSelectTypeDlg::OnOK() {
    // A file that could not be read showed no types, so there is no change of the user's to save, and
    // writing would replace the file's chips with nothing.
    if (m_access.Loaded()) (void)StoreCatalogue(this, m_access, m_chips);
    // Set on OK alone, so after Cancel the member still holds its initial -1.
    m_nSelected = SelectedRow();
    accept();
}

}  // namespace korvel
