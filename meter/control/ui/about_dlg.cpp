/*
 * Builds the About box from a constant table and closes it as accepted when its button is clicked.
 */
#include "control/ui/about_dlg.h"

#include "common/ui/dialog_template.h"

#include <QPushButton>

namespace control {

namespace {

using dialogs::ControlKind;

// Id 1 must match the lookup in the constructor; the entries with -1 are not looked up here.
constexpr dialogs::ControlTemplate kControls[] = {
    {-1, ControlKind::Picture, ":/meter/128.png", 11, 17, 0, 0, dialogs::kNoFlags, "Meter"},
    {-1, ControlKind::Label, "Meter Version 1.30.2", 40, 10, 119, 8},
    {-1, ControlKind::Label, "Free software for the bench instrument", 40, 25, 146, 8},
    {1, ControlKind::DefaultPushButton, "OK", 137, 37, 50, 14},
};
constexpr dialogs::DialogTemplate kTemplate{100, "About Meter", 194, 55, kControls};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    dialogs::BuildDialog(this, kTemplate);
    // Comes after BuildDialog because the button is looked up in the built dialog.
    connect(dialogs::ControlAs<QPushButton>(this, 1), &QPushButton::clicked, this, &CAboutDlg::accept);
}

}  // namespace control
