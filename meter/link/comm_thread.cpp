#include "link/comm_thread.h"

// project
#include "link/comm_link.h"
#include "link/serial_port.h"

// standard
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace commlink {

namespace {

// The longest the thread lets bytes gather before it reads them.
constexpr std::chrono::microseconds MAX_GATHER{5000};

// A line that brings its bytes a few at a time (a real line at 115200 baud brings one every 87 us) wakes
// this thread for every few bytes, and a wake-up costs more than the bytes. While a reply is still coming in
// at the line's pace, the thread waits for the bytes that the line can bring meanwhile and reads them
// together: never longer than the rest of the reply takes at the line's speed, so a reply is not taken later
// than its last byte arrives. A read that brought more than the line could have brought in that time came
// from a faster source (a burst from a buffer, or a simulated line without pacing): no pause then.
void GatherTrickle(CSerialPort& port, const CCommLink& link, std::size_t received) {
    const std::chrono::microseconds byteTime = port.ByteTime();
    if (byteTime.count() == 0 || received == 0) return;
    if (received > static_cast<std::size_t>(MAX_GATHER / byteTime)) return;
    const std::uint16_t missing = link.Expected();
    if (missing == 0) return;
    (void)port.Pause(std::min(byteTime * missing, MAX_GATHER));
}

}  // namespace

int CommThread(void* parameter) {
    const auto& param = *static_cast<const CommThreadParam*>(parameter);
    CSerialPort& port = *param.port;
    port.SetEventMask(EVENT_CHARS_RECEIVED);
    if (!port.WaitEvent()) return -1;
    for (;;) {
        const std::uint32_t events = port.GetEvent(true);
        if (events == 0) return 0;
        if (events & EVENT_CHARS_RECEIVED) {
            const std::size_t received = param.link->ReceiveWaitingBytes(port);
            GatherTrickle(port, *param.link, received);
            port.WaitEvent();
        }
    }
}

}  // namespace commlink
