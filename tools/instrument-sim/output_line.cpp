/*
 * Queues reply bytes with the moment each has fully left and releases them as the caller's clock
 * passes it. Send and Vanish advance one shared m_freeAt that does not go back, so the queue stays
 * in time order and TakeDue needs to look only at its front.
 */
#include "instrument-sim/output_line.h"

// Standard
#include <algorithm>

namespace sim {

namespace {

constexpr std::int64_t BITS_PER_BYTE = 10;

}  // namespace

COutputLine::COutputLine(std::uint32_t baud)
    : m_byteTime(baud == 0 ? std::chrono::nanoseconds{0}
                           : std::chrono::nanoseconds{BITS_PER_BYTE * 1'000'000'000 / baud}) {}

void COutputLine::Send(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds ready) {
    for (const std::uint8_t byte : bytes) {
        // With a byte time of 100 ns, a line free at 50 and a reply ready at 80, two bytes leave
        // at 180 and 280.
        m_freeAt = std::max(m_freeAt, ready) + m_byteTime;
        m_queue.push_back({m_freeAt, byte});
    }
}

void COutputLine::Vanish(std::chrono::nanoseconds ready) {
    m_freeAt = std::max(m_freeAt, ready);
    m_queue.push_back({m_freeAt, std::nullopt});
}

LineOutput COutputLine::TakeDue(std::chrono::nanoseconds now) {
    LineOutput output;
    while (!m_queue.empty() && m_queue.front().due <= now) {
        const Entry entry = m_queue.front();
        m_queue.pop_front();
        if (!entry.byte) {
            output.vanished = true;
            Clear();
            break;
        }
        output.bytes.push_back(*entry.byte);
    }
    return output;
}

std::optional<std::chrono::nanoseconds> COutputLine::NextDue() const {
    if (m_queue.empty()) return std::nullopt;
    return m_queue.front().due;
}

void COutputLine::Clear() { m_queue.clear(); }

}  // namespace sim
