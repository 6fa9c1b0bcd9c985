#pragma once

// How a port name is shown where there is little room (the main window's status column): the device's
// own name without the folders that every device shares. The full name stays in the status text and in
// the settings; this is for display only.

// Project
#include "link/serial_devices.h"

// Standard
#include <string>

namespace commlink {

// "COM1" as it is; "/dev/ttyUSB0" as "ttyUSB0" and "/dev/pts/3" as "pts/3" (the part below /dev/);
// a /dev/serial/by-id/ name as its tail after the maker and model, "A50285BI-if00-port0", which tells
// two adapters of one kind apart; any other path as its last part.
[[nodiscard]] std::string ShortPortName(const std::string& port);

// A device's line in the port selection: "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (ttyUSB0)", or the
// path of a device without a by-id name, followed by why the user may not open it where that is so.
[[nodiscard]] std::string DeviceRowText(const SerialDevice& device);

// The line's tip: the path that "Port" will hold, and what to do about a device the user may not open.
[[nodiscard]] std::string DeviceToolTip(const SerialDevice& device);

}  // namespace commlink
