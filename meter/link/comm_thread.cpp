#include "link/comm_thread.h"

// project
#include "link/comm_link.h"
#include "link/gather_pause.h"
#include "link/serial_port.h"

namespace commlink {

int CommThread(void* parameter) {
    const auto& param = *static_cast<const CommThreadParam*>(parameter);
    CSerialPort& port = *param.port;
    port.SetEventMask(EVENT_CHARS_RECEIVED);
    if (!port.WaitEvent()) return -1;
    CReplyGathering gathering;
    for (;;) {
        const std::uint32_t events = port.GetEvent(true);
        if (events == 0) {
            // Asked to stop, or the device is gone: only the second is news for the window.
            if (port.DeviceGone()) param.link->DeviceLost();
            return 0;
        }
        if (events & EVENT_CHARS_RECEIVED) {
            const CReplyGathering::Step step = gathering.ReadWaiting(*param.link, port);
            if (step.pause.count() > 0) (void)port.Pause(step.pause);
            port.WaitEvent();
        }
    }
}

}  // namespace commlink
