#pragma once

// The port selection: four radio buttons, COM1 to COM4, in one group; beside them the serial devices
// present on this machine, of which one may be chosen instead; below, a device path typed by the user (a
// Bluetooth rfcomm device, a board's own UART, a pseudo-terminal). "Find instrument" asks the listed devices,
// and only those, for the instrument's hello and identification, and lists the ones that answered.

// Project
#include "link/port_settings.h"
#include "link/serial_devices.h"

// Qt
#include <QDialog>

// Standard
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace commlink {

class CSelectPort : public QDialog {
    Q_OBJECT
public:
    explicit CSelectPort(QWidget* parent = nullptr, std::vector<SerialDevice> devices = FindSerialDevices());

    // 0 to 3 for COM1 to COM4, -1 for none; exchanged with the radio group when the dialog opens and on OK.
    int m_nSelection = -1;
    // The path of the device chosen from the list or typed, empty for none; exchanged with the list and the
    // path field like the above. A path that the list does not hold goes into the field.
    std::string m_strDevice;
    // The line settings that Find instrument asks at.
    CPortSettings m_LineSettings;

    int exec() override;
    void accept() override;

private:
    void OnDeviceChosen();
    void ClearRadios();
    void FillList(const std::vector<std::string>& texts, const std::vector<std::string>& tips);
    void OnFind();

    QListWidget* m_pDevices = nullptr;
    QLineEdit* m_pPath = nullptr;
    QPushButton* m_pFind = nullptr;
    QLabel* m_pFindStatus = nullptr;
    std::vector<SerialDevice> m_devices;
    // What each line of the list stands for: the machine's devices, or after a search those that answered.
    std::vector<SerialDevice> m_rows;
    // The search under way; it is told to stop, and waited for, when the dialog goes.
    std::jthread m_search;
};

}  // namespace commlink
