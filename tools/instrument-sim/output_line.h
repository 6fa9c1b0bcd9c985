#pragma once

// The instrument's transmit side: replies queued with the time they may start, each byte leaving when
// the line has carried the one before it.

// Standard
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace sim {

struct LineOutput {
    std::vector<std::uint8_t> bytes;
    // The device dropped off the line after `bytes`.
    bool vanished = false;
};

class COutputLine {
public:
    // 0 baud: bytes leave as soon as they are ready.
    explicit COutputLine(std::uint32_t baud);

    // The wire time of one byte: a start bit, 8 data bits, a stop bit.
    [[nodiscard]] std::chrono::nanoseconds ByteTime() const { return m_byteTime; }
    void Send(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds ready);
    // Drops off the line once everything queued so far has gone, and not before `ready`.
    void Vanish(std::chrono::nanoseconds ready);
    // Everything that has fully left by `now`. Nothing follows a vanishing.
    [[nodiscard]] LineOutput TakeDue(std::chrono::nanoseconds now);
    [[nodiscard]] std::optional<std::chrono::nanoseconds> NextDue() const;
    void Clear();

private:
    struct Entry {
        std::chrono::nanoseconds due;
        // None for the vanishing.
        std::optional<std::uint8_t> byte;
    };

    std::chrono::nanoseconds m_byteTime;
    std::chrono::nanoseconds m_freeAt{0};
    std::deque<Entry> m_queue;
};

}  // namespace sim
