/*
 * Shows one line edit with OK and Cancel and hands the text over through m_strText. exec fills the
 * field from it and accept writes the field back, while Cancel goes to reject and leaves it as the
 * caller set it.
 */
#include "korvel/ui/edit_string_dlg.h"

#include "common/ui/dialog_template.h"
#include "korvel/ui/enter_key.h"

#include <QLineEdit>
#include <QPushButton>

namespace korvel {

namespace {

using dialogs::ControlKind;

constexpr int ID_TEXT = 1026;

constexpr dialogs::ControlTemplate kControls[] = {
    {ID_TEXT, ControlKind::LineEdit, "", 7, 7, 118, 14, dialogs::kNoAutoScroll},
    {1, ControlKind::DefaultPushButton, "OK", 7, 33, 50, 14},
    {2, ControlKind::PushButton, "Cancel", 75, 33, 50, 14},
};
constexpr dialogs::DialogTemplate kTemplate{133, "Edit string", 132, 54, kControls};

}  // namespace

CEditStringDlg::CEditStringDlg(QWidget* parent) : QDialog(parent) {
    dialogs::BuildDialog(this, kTemplate);
    // The window's caption is all the field has to go by.
    dialogs::Control(this, ID_TEXT)->setAccessibleName(QStringLiteral("Text"));
    connect(dialogs::ControlAs<QPushButton>(this, 1), &QPushButton::clicked, this, &CEditStringDlg::accept);
    connect(dialogs::ControlAs<QPushButton>(this, 2), &QPushButton::clicked, this, &CEditStringDlg::reject);
    PressFocusedButtonOnEnter(this);
}

// Filled here and not in the constructor, since the caller sets m_strText after construction.
int CEditStringDlg::exec() {
    dialogs::ControlAs<QLineEdit>(this, ID_TEXT)->setText(m_strText);
    return QDialog::exec();
}

// The field is read before QDialog::accept ends exec with Accepted, so the caller finds the new
// text on return.
void CEditStringDlg::accept() {
    m_strText = dialogs::ControlAs<QLineEdit>(this, ID_TEXT)->text();
    QDialog::accept();
}

}  // namespace korvel
