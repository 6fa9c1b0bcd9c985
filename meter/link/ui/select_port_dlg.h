#pragma once

// The port selection: four radio buttons, COM1 to COM4, in one group; beside them the serial devices
// present on this machine, of which one may be chosen instead.

// Project
#include "link/serial_devices.h"

// Qt
#include <QDialog>

// Standard
#include <string>
#include <vector>

class QListWidget;

namespace commlink {

class CSelectPort : public QDialog {
    Q_OBJECT
public:
    explicit CSelectPort(QWidget* parent = nullptr, std::vector<SerialDevice> devices = FindSerialDevices());

    // 0 to 3 for COM1 to COM4, -1 for none; exchanged with the radio group when the dialog opens and on OK.
    int m_nSelection = -1;
    // The path of the device chosen from the list, empty for none; exchanged with the list like the above.
    std::string m_strDevice;

    int exec() override;
    void accept() override;

private:
    void OnDeviceChosen();
    void ClearRadios();

    QListWidget* m_pDevices = nullptr;
    std::vector<SerialDevice> m_devices;
};

}  // namespace commlink
