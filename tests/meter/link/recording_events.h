#pragma once

// Records what the link tells its owner, in order, from either thread.

// project
#include "link/comm_events.h"

// standard
#include <algorithm>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class RecordingEvents final : public commlink::CCommEvents {
public:
    void PostCommResponse(std::uint32_t exchange) override {
        {
            const std::lock_guard lock(m_mutex);
            m_exchanges.push_back(exchange);
        }
        Record("response");
    }
    void ShowLamp(commlink::Lamp lamp, commlink::LampColour colour) override {
        static const char* const names[] = {"Connect", "Data TX", "Data RX", "Error"};
        Record(std::string(names[static_cast<int>(lamp)]) +
               (colour == commlink::LampColour::Green ? " green" : " red"));
    }
    void Beep() override { Record("beep"); }
    void PostDeviceLost() override { Record("device lost"); }

    [[nodiscard]] std::vector<std::string> Log() const {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }
    [[nodiscard]] long Count(const std::string& entry) const {
        const std::lock_guard lock(m_mutex);
        return std::count(m_log.begin(), m_log.end(), entry);
    }
    // Waits a few seconds at most for the response of exchange `exchange`.
    [[nodiscard]] bool WaitForExchange(std::uint32_t exchange) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(2), [&] {
            return std::find(m_exchanges.begin(), m_exchanges.end(), exchange) != m_exchanges.end();
        });
    }
    // The exchange numbers of the responses posted so far.
    [[nodiscard]] std::vector<std::uint32_t> Exchanges() const {
        const std::lock_guard lock(m_mutex);
        return m_exchanges;
    }
    void Clear() {
        const std::lock_guard lock(m_mutex);
        m_log.clear();
        m_exchanges.clear();
    }
    // Waits a few seconds at most for the response count to reach `count`.
    [[nodiscard]] bool WaitForResponses(long count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
            return std::count(m_log.begin(), m_log.end(), "response") >= count;
        });
    }

private:
    void Record(std::string entry) {
        {
            const std::lock_guard lock(m_mutex);
            m_log.push_back(std::move(entry));
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_log;
    std::vector<std::uint32_t> m_exchanges;
};

}  // namespace testing_support
