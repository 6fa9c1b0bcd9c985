#pragma once

// The connect step: open the port when none is open, apply the line settings (again, on an open
// port), and start the receive thread for a newly opened port.

#include "link/comm_thread.h"
#include "link/port_settings.h"
#include "link/serial_port.h"

#include <memory>
#include <string>

namespace commlink {

class CCommLink;

struct ConnectResult {
    bool ok = false;
    // What the user is told when it failed: the system's text for the error, or a fixed message.
    std::string error;
};

// Who reads the replies of a newly opened port: the receive thread, or the owner on its own event loop (it
// waits on the port's descriptor and reads with CCommLink::ReceiveWaitingBytes, on one thread).
enum class ReceiveBy { Thread, Owner };

// Puts the line settings on an open port; an empty text when they are applied, else what the user is told.
// A speed the device refuses is reported: a line at another speed than the status shows only ever gives
// garbled replies. Other failures are not: the port keeps whatever the device accepted.
[[nodiscard]] std::string ApplyLineSettings(CSerialPort& port, const CPortSettings& settings);

// `port` and `param` are the owner's; `param` must live as long as the receive thread. An empty `device`
// (a port name that stands for no device) fails as a missing device does.
[[nodiscard]] ConnectResult OpenPort(const CPortSettings& settings, const std::string& device,
                                     std::unique_ptr<CSerialPort>& port, CommThreadParam& param, CCommLink& link,
                                     ReceiveBy receiveBy = ReceiveBy::Thread);

// Detaches the port from the link and deletes it, which ends the receive thread.
void ClosePort(std::unique_ptr<CSerialPort>& port, CCommLink& link);

}  // namespace commlink
