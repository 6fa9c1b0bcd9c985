#include "link/comm_thread.h"

// project
#include "link/comm_link.h"
#include "link/serial_port.h"

// standard
#include <cstdint>

namespace commlink {

int CommThread(void* parameter) {
    const auto& param = *static_cast<const CommThreadParam*>(parameter);
    CSerialPort& port = *param.port;
    port.SetEventMask(EVENT_CHARS_RECEIVED);
    if (!port.WaitEvent()) return -1;
    for (;;) {
        const std::uint32_t events = port.GetEvent(true);
        if (events == 0) return 0;
        if (events & EVENT_CHARS_RECEIVED) {
            param.link->ReceiveWaitingBytes(port);
            port.WaitEvent();
        }
    }
}

}  // namespace commlink
