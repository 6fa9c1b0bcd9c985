/*
 * Turns the size and timing of one read into the wait before the next: GatherPause does the
 * arithmetic, and CReplyGathering keeps the time of the last read between calls.
 */
#include "link/gather_pause.h"

// Project
#include "link/comm_link.h"
#include "link/serial_port.h"

// Standard
#include <algorithm>

namespace commlink {

std::chrono::microseconds GatherPause(std::size_t received, std::chrono::microseconds sinceLastRead,
                                      std::uint16_t missing, std::chrono::microseconds byteTime) {
    if (byteTime.count() <= 0 || received == 0 || missing == 0) return std::chrono::microseconds{0};
    // One byte may have been under way at the read before.
    const auto lineCouldBring = static_cast<std::size_t>(sinceLastRead / byteTime) + 1;
    // At 87 us a byte, 2 bytes after 100 us pass, since 100 / 87 + 1 = 2; 3 bytes would be a
    // burst.
    if (received > lineCouldBring) return std::chrono::microseconds{0};
    // With 87 us a byte, 10 missing bytes give 870 us; 100 would give 8700 us and are cut to 5000.
    return std::min(byteTime * missing, MAX_GATHER);
}

void CReplyGathering::Restart() { m_lastRead = std::chrono::steady_clock::now(); }

CReplyGathering::Step CReplyGathering::ReadWaiting(CCommLink& link, CSerialPort& port) {
    const CCommLink::Received received = link.ReceiveWaitingBytes(port);
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::microseconds pause =
        GatherPause(received.bytes, std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastRead),
                    received.missing, port.ByteTime());
    m_lastRead = now;
    return {received.bytes, pause};
}

}  // namespace commlink
