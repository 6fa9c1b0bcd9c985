#pragma once

// How long the receive thread lets a reply gather before its next read. A line that brings its bytes at its
// own pace (a real line at 115200 baud brings one every 87 us) would wake the thread for every byte or two,
// and a wake-up costs more than the bytes. While a reply is still coming in at that pace, the thread waits for
// the bytes that the line can bring meanwhile and reads them together: never longer than MAX_GATHER, and
// never longer than the rest of the reply takes at the line's speed, so a reply is not taken later than its
// last byte arrives. Bytes that came faster than the line could bring them (a burst from a buffer, a
// simulated line without pacing) are read on at once.

// Standard
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace commlink {

class CCommLink;
class CSerialPort;

inline constexpr std::chrono::microseconds MAX_GATHER{5000};

// `received` bytes were just read, `sinceLastRead` after the read before; `missing` bytes of the reply are
// still to come; a byte takes at least `byteTime` on the line (zero: unknown). Zero: read on at once.
[[nodiscard]] std::chrono::microseconds GatherPause(std::size_t received, std::chrono::microseconds sinceLastRead,
                                                    std::uint16_t missing, std::chrono::microseconds byteTime);

// The one way replies are read: what the port has waiting goes to the link, and the line's pace since the
// read before says how long the rest may gather. The receive thread reads with it, and so does an owner
// that reads on its own event loop.
class CReplyGathering {
public:
    struct Step {
        // Bytes read; none when the port was readable without any (a hang-up).
        std::size_t bytes = 0;
        // How long to let the reply gather before the next read; zero: read on at once.
        std::chrono::microseconds pause{0};
    };

    // Counts the line's pace from now: a newly opened port.
    void Restart();
    [[nodiscard]] Step ReadWaiting(CCommLink& link, CSerialPort& port);

private:
    std::chrono::steady_clock::time_point m_lastRead = std::chrono::steady_clock::now();
};

}  // namespace commlink
