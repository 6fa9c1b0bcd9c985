/*
 * Runs the receive loop of one port until the event wait yields an empty mask. After a wake-up the
 * link takes the waiting bytes and says how many of the reply are still missing. That count, the
 * time since the last read and the byte time decide how long to pause before waiting again.
 */
#include "link/comm_thread.h"

// project
#include "link/comm_link.h"
#include "link/gather_pause.h"
#include "link/serial_port.h"

// standard
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace commlink {

int CommThread(void* parameter) {
    const auto& param = *static_cast<const CommThreadParam*>(parameter);
    CSerialPort& port = *param.port;
    port.SetEventMask(EVENT_CHARS_RECEIVED);
    if (!port.WaitEvent()) return -1;
    auto lastRead = std::chrono::steady_clock::now();
    for (;;) {
        const std::uint32_t events = port.GetEvent(true);
        if (events == 0) {
            // Asked to stop, or the device is gone: only the second is news for the window.
            if (port.DeviceGone()) param.link->DeviceLost();
            return 0;
        }
        if (events & EVENT_CHARS_RECEIVED) {
            const CCommLink::Received received = param.link->ReceiveWaitingBytes(port);
            const auto now = std::chrono::steady_clock::now();
            const std::chrono::microseconds pause =
                GatherPause(received.bytes, std::chrono::duration_cast<std::chrono::microseconds>(now - lastRead),
                            received.missing, port.ByteTime());
            // Taken before the pause, so the pause counts towards the next interval; otherwise
            // bytes gathered during it would look like a burst.
            lastRead = now;
            if (pause.count() > 0) (void)port.Pause(pause);
            port.WaitEvent();
        }
    }
}

}  // namespace commlink
