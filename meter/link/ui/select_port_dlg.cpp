#include "link/ui/select_port_dlg.h"

#include "common/ui/dialog_template.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

namespace commlink {

namespace {

using dialogs::ControlKind;

constexpr int kFirstRadio = 1018;

constexpr dialogs::ControlTemplate kControls[] = {
    {-1, ControlKind::GroupBox, "Port", 7, 4, 56, 64},
    {1018, ControlKind::RadioButton, "COM1", 16, 16, 40, 10},
    {1019, ControlKind::RadioButton, "COM2", 16, 29, 40, 10},
    {1020, ControlKind::RadioButton, "COM3", 16, 42, 40, 10},
    {1021, ControlKind::RadioButton, "COM4", 16, 55, 40, 10},
    {1, ControlKind::DefaultPushButton, "OK", 70, 8, 46, 14},
    {2, ControlKind::PushButton, "Cancel", 70, 28, 46, 14},
};
constexpr dialogs::DialogTemplate kTemplate{150, "Select port", 123, 74, kControls};

}  // namespace

CSelectPort::CSelectPort(QWidget* parent) : QDialog(parent) {
    dialogs::BuildDialog(this, kTemplate);
    connect(dialogs::ControlAs<QPushButton>(this, 1), &QPushButton::clicked, this, &CSelectPort::accept);
    connect(dialogs::ControlAs<QPushButton>(this, 2), &QPushButton::clicked, this, &CSelectPort::reject);
}

int CSelectPort::exec() {
    if (m_nSelection >= 0 && m_nSelection <= 3)
        dialogs::ControlAs<QRadioButton>(this, kFirstRadio + m_nSelection)->setChecked(true);
    return QDialog::exec();
}

void CSelectPort::accept() {
    m_nSelection = -1;
    for (int i = 0; i < 4; ++i) {
        if (dialogs::ControlAs<QRadioButton>(this, kFirstRadio + i)->isChecked()) m_nSelection = i;
    }
    QDialog::accept();
}

}  // namespace commlink
