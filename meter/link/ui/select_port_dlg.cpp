#include "link/ui/select_port_dlg.h"

// Project
#include "common/ui/dialog_template.h"
#include "link/instrument_search.h"
#include "link/port_display.h"

// Qt
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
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
constexpr int ID_PATH = 1025;
constexpr int ID_FIND = 1026;
constexpr int ID_FIND_STATUS = 1027;

// COM1 to COM4 and the buttons where they always were; the machine's devices in a group of their own to
// the right, wide enough for a by-id name beside its kernel name. Below both, a path of the user's own and
// the search, whose outcome takes the last line.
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
    {-1, ControlKind::Label, "Device path:", 7, 77, 46, 8},
    {ID_PATH, ControlKind::LineEdit, "", 56, 75, 240, 12},
    {ID_FIND, ControlKind::PushButton, "Find instrument", 303, 74, 70, 14},
    {ID_FIND_STATUS, ControlKind::Label, "", 7, 93, 366, 8},
};
constexpr dialogs::DialogTemplate kTemplate{150, "Select port", 380, 106, kControls};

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
    m_pPath = dialogs::ControlAs<QLineEdit>(this, ID_PATH);
    m_pPath->setAccessibleName("Device path");
    m_pPath->setPlaceholderText("/dev/rfcomm0, /dev/ttyAMA0, /dev/pts/3");
    m_pFind = dialogs::ControlAs<QPushButton>(this, ID_FIND);
    m_pFind->setToolTip("Ask each device of the list that no other program holds for the instrument's identification, "
                        "at the line settings of meter.ini");
    m_pFindStatus = dialogs::ControlAs<QLabel>(this, ID_FIND_STATUS);

    m_rows = m_devices;
    std::vector<std::string> texts;
    std::vector<std::string> tips;
    for (const SerialDevice& device : m_devices) {
        texts.push_back(DeviceRowText(device));
        tips.push_back(DeviceToolTip(device));
    }
    FillList(texts, tips);
    if (m_devices.empty()) {
        auto* none = new QListWidgetItem(QStringLiteral("No serial devices found"), m_pDevices);
        none->setFlags(Qt::NoItemFlags);
    }
    // One choice in the dialog: a device, a path or a COM button, never two.
    connect(m_pDevices, &QListWidget::itemSelectionChanged, this, &CSelectPort::OnDeviceChosen);
    for (int i = 0; i < 4; ++i) {
        connect(dialogs::ControlAs<QRadioButton>(this, kFirstRadio + i), &QRadioButton::toggled, this, [this](bool on) {
            if (!on) return;
            m_pDevices->clearSelection();
            m_pPath->clear();
        });
    }
    connect(m_pPath, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.trimmed().isEmpty()) return;
        ClearRadios();
        const QSignalBlocker quiet(m_pDevices);
        m_pDevices->clearSelection();
    });
    connect(m_pDevices, &QListWidget::itemDoubleClicked, this, &CSelectPort::accept);
    connect(m_pFind, &QPushButton::clicked, this, &CSelectPort::OnFind);
}

void CSelectPort::FillList(const std::vector<std::string>& texts, const std::vector<std::string>& tips) {
    m_pDevices->clear();
    // A long by-id name keeps its start (the maker) and its end (the kernel name and why the device may not
    // be opened); the tip has it whole. Room is kept for the scroll bar that many devices bring.
    const int room = m_pDevices->width() - 2 * m_pDevices->frameWidth() -
                     m_pDevices->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pDevices) -
                     2 * m_pDevices->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_pDevices) - 4;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString text = QString::fromStdString(texts[i]);
        auto* row = new QListWidgetItem(m_pDevices->fontMetrics().elidedText(text, Qt::ElideMiddle, room), m_pDevices);
        row->setToolTip(QString::fromStdString(tips[i]));
    }
}

int CSelectPort::exec() {
    if (m_nSelection >= 0 && m_nSelection <= 3)
        dialogs::ControlAs<QRadioButton>(this, kFirstRadio + m_nSelection)->setChecked(true);
    bool listed = false;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_strDevice.empty() && m_rows[i].path == m_strDevice) {
            m_pDevices->setCurrentRow(static_cast<int>(i));
            listed = true;
        }
    }
    // A path of the user's own, or an adapter that is not plugged in now, stays as it was written.
    if (!listed && m_nSelection < 0 && !m_strDevice.empty())
        m_pPath->setText(QString::fromStdString(m_strDevice));
    return QDialog::exec();
}

void CSelectPort::accept() {
    m_nSelection = -1;
    for (int i = 0; i < 4; ++i) {
        if (dialogs::ControlAs<QRadioButton>(this, kFirstRadio + i)->isChecked()) m_nSelection = i;
    }
    m_strDevice.clear();
    const QList<QListWidgetItem*> chosen = m_pDevices->selectedItems();
    if (!chosen.isEmpty() && !m_rows.empty())
        m_strDevice = m_rows[static_cast<std::size_t>(m_pDevices->row(chosen.front()))].path;
    if (const QString typed = m_pPath->text().trimmed(); !typed.isEmpty()) {
        m_strDevice = typed.toStdString();
        m_nSelection = -1;
    }
    m_search = {};
    QDialog::accept();
}

void CSelectPort::OnDeviceChosen() {
    if (m_pDevices->selectedItems().isEmpty()) return;
    ClearRadios();
    m_pPath->clear();
}

void CSelectPort::ClearRadios() {
    QButtonGroup* group = dialogs::ControlAs<QRadioButton>(this, kFirstRadio)->group();
    // An exclusive group keeps one button checked; it lets go only while it is not exclusive.
    if (group) group->setExclusive(false);
    for (int i = 0; i < 4; ++i) dialogs::ControlAs<QRadioButton>(this, kFirstRadio + i)->setChecked(false);
    if (group) group->setExclusive(true);
}

void CSelectPort::OnFind() {
    if (m_devices.empty()) {
        m_pFindStatus->setText(QString::fromStdString(SearchSummary({})));
        return;
    }
    m_pFind->setEnabled(false);
    const int total = static_cast<int>(m_devices.size());
    m_pFindStatus->setText(QStringLiteral("Asking %1 devices for the instrument's identification...").arg(total));
    // The search runs on threads of its own, the window stays live; its outcome comes back as an event,
    // which is dropped when the dialog is gone.
    m_search = std::jthread([this, settings = m_LineSettings, devices = m_devices, total](std::stop_token stop) {
        std::vector<SearchAnswer> answers = SearchForInstruments(
            settings, devices,
            [this, total](std::size_t done) {
                QMetaObject::invokeMethod(this, [this, done, total] {
                    m_pFindStatus->setText(
                        QStringLiteral("Asking for the instrument: %1 of %2 devices done...").arg(done).arg(total));
                }, Qt::QueuedConnection);
            },
            stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(this, [this, answers = std::move(answers)] {
            m_pFind->setEnabled(true);
            m_pFindStatus->setText(QString::fromStdString(SearchSummary(answers)));
            std::string where;
            for (const SearchAnswer& answer : answers) where += (where.empty() ? "" : "\n") + SearchLine(answer);
            m_pFindStatus->setToolTip(QString::fromStdString(where));
            const std::vector<SearchAnswer> found = Answered(answers);
            if (found.empty()) return;
            m_rows.clear();
            std::vector<std::string> texts;
            std::vector<std::string> tips;
            for (const SearchAnswer& answer : found) {
                m_rows.push_back(answer.device);
                texts.push_back(answer.identification + " on " + DeviceRowText(answer.device));
                tips.push_back(DeviceToolTip(answer.device));
            }
            FillList(texts, tips);
            if (found.size() == 1) m_pDevices->setCurrentRow(0);
        }, Qt::QueuedConnection);
    });
}

}  // namespace commlink
