#pragma once

// Plays exchanges through a simulated instrument on a virtual clock.

#include "instrument-sim/instrument.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace simtest {

class CInstrumentDriver {
public:
    explicit CInstrumentDriver(sim::InstrumentConfig config = {}) : m_instrument(std::move(config)) {}

    void Send(const std::vector<std::uint8_t>& bytes) { m_instrument.Receive(bytes, m_now); }

    // Runs the clock on until the instrument has nothing left to do (or a minute has passed) and returns
    // what it sent.
    std::vector<std::uint8_t> Collect() {
        std::vector<std::uint8_t> bytes;
        const std::chrono::nanoseconds end = m_now + std::chrono::minutes{1};
        while (const std::optional<std::chrono::nanoseconds> next = m_instrument.NextEventTime()) {
            if (*next > end) break;
            m_now = std::max(m_now, *next);
            const sim::LineOutput output = m_instrument.Advance(m_now);
            bytes.insert(bytes.end(), output.bytes.begin(), output.bytes.end());
            if (!output.bytes.empty()) m_lastOutput = m_now;
            if (output.vanished) break;
        }
        return bytes;
    }

    // Sends `command` and collects the reply; ReplyTime() then tells how long the last byte took.
    std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& command) {
        const std::chrono::nanoseconds sent = m_now;
        m_lastOutput = sent;
        Send(command);
        std::vector<std::uint8_t> reply = Collect();
        m_replyTime = m_lastOutput - sent;
        return reply;
    }

    void Wait(std::chrono::nanoseconds duration) { m_now += duration; }
    [[nodiscard]] std::chrono::nanoseconds ReplyTime() const { return m_replyTime; }
    [[nodiscard]] sim::CInstrument& Instrument() { return m_instrument; }

private:
    sim::CInstrument m_instrument;
    std::chrono::nanoseconds m_now{std::chrono::seconds{1}};
    std::chrono::nanoseconds m_lastOutput{0};
    std::chrono::nanoseconds m_replyTime{0};
};

}  // namespace simtest
