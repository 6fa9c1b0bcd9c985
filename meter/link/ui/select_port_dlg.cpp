#include "link/ui/select_port_dlg.h"

// Project
#include "common/ui/dialog_template.h"
#include "link/port_display.h"

// Qt
#include <QButtonGroup>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

// Standard
#include <utility>

namespace commlink {

namespace {

using dialogs::ControlKind;

constexpr int kFirstRadio = 1018;
constexpr int ID_DEVICES = 1024;

// COM1 to COM4 and the buttons where they always were; the machine's devices in a group of their own to
// the right, wide enough for a by-id name beside its kernel name.
constexpr dialogs::ControlTemplate kControls[] = {
    {-1, ControlKind::GroupBox, "Port", 7, 4, 56, 64, dialogs::kHoldsChoices},
    {1018, ControlKind::RadioButton, "COM1", 16, 16, 40, 10},
    {1019, ControlKind::RadioButton, "COM2", 16, 29, 40, 10},
    {1020, ControlKind::RadioButton, "COM3", 16, 42, 40, 10},
    {1021, ControlKind::RadioButton, "COM4", 16, 55, 40, 10},
    {1, ControlKind::DefaultPushButton, "OK", 70, 8, 46, 14},
    {2, ControlKind::PushButton, "Cancel", 70, 28, 46, 14},
    {-1, ControlKind::GroupBox, "Serial devices on this computer", 123, 4, 250, 64},
    {ID_DEVICES, ControlKind::ListBox, "", 129, 15, 238, 49},
};
constexpr dialogs::DialogTemplate kTemplate{150, "Select port", 380, 74, kControls};

}  // namespace

CSelectPort::CSelectPort(QWidget* parent, std::vector<SerialDevice> devices)
    : QDialog(parent), m_devices(std::move(devices)) {
    dialogs::BuildDialog(this, kTemplate);
    connect(dialogs::ControlAs<QPushButton>(this, 1), &QPushButton::clicked, this, &CSelectPort::accept);
    connect(dialogs::ControlAs<QPushButton>(this, 2), &QPushButton::clicked, this, &CSelectPort::reject);

    m_pDevices = dialogs::ControlAs<QListWidget>(this, ID_DEVICES);
    m_pDevices->setAccessibleName("Serial devices on this computer");
    m_pDevices->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pDevices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long by-id name keeps its start (the maker) and its end (the kernel name and why the device may not
    // be opened); the tip has it whole. Room is kept for the scroll bar that many devices bring.
    const int room = m_pDevices->width() - 2 * m_pDevices->frameWidth() -
                     m_pDevices->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pDevices) -
                     2 * m_pDevices->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_pDevices) - 4;
    for (const SerialDevice& device : m_devices) {
        const QString text = QString::fromStdString(DeviceRowText(device));
        auto* row = new QListWidgetItem(m_pDevices->fontMetrics().elidedText(text, Qt::ElideMiddle, room), m_pDevices);
        row->setToolTip(QString::fromStdString(DeviceToolTip(device)));
    }
    if (m_devices.empty()) {
        auto* none = new QListWidgetItem(QStringLiteral("No serial devices found"), m_pDevices);
        none->setFlags(Qt::NoItemFlags);
    }
    // One choice in the dialog: a device or a COM button, never both.
    connect(m_pDevices, &QListWidget::itemSelectionChanged, this, &CSelectPort::OnDeviceChosen);
    for (int i = 0; i < 4; ++i) {
        connect(dialogs::ControlAs<QRadioButton>(this, kFirstRadio + i), &QRadioButton::toggled, this, [this](bool on) {
            if (on) m_pDevices->clearSelection();
        });
    }
    connect(m_pDevices, &QListWidget::itemDoubleClicked, this, &CSelectPort::accept);
}

int CSelectPort::exec() {
    if (m_nSelection >= 0 && m_nSelection <= 3)
        dialogs::ControlAs<QRadioButton>(this, kFirstRadio + m_nSelection)->setChecked(true);
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        if (!m_strDevice.empty() && m_devices[i].path == m_strDevice) m_pDevices->setCurrentRow(static_cast<int>(i));
    }
    return QDialog::exec();
}

void CSelectPort::accept() {
    m_nSelection = -1;
    for (int i = 0; i < 4; ++i) {
        if (dialogs::ControlAs<QRadioButton>(this, kFirstRadio + i)->isChecked()) m_nSelection = i;
    }
    m_strDevice.clear();
    const QList<QListWidgetItem*> chosen = m_pDevices->selectedItems();
    if (!chosen.isEmpty() && !m_devices.empty()) m_strDevice = m_devices[static_cast<std::size_t>(m_pDevices->row(chosen.front()))].path;
    QDialog::accept();
}

void CSelectPort::OnDeviceChosen() {
    if (!m_pDevices->selectedItems().isEmpty()) ClearRadios();
}

void CSelectPort::ClearRadios() {
    QButtonGroup* group = dialogs::ControlAs<QRadioButton>(this, kFirstRadio)->group();
    // An exclusive group keeps one button checked; it lets go only while it is not exclusive.
    if (group) group->setExclusive(false);
    for (int i = 0; i < 4; ++i) dialogs::ControlAs<QRadioButton>(this, kFirstRadio + i)->setChecked(false);
    if (group) group->setExclusive(true);
}

}  // namespace commlink
