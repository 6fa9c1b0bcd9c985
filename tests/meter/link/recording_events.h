#pragma once

// Records what the link tells its owner, in order, from either thread.

// project
#include "link/comm_events.h"

// standard
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class RecordingEvents final : public commlink::CCommEvents {
public:
    void PostCommResponse() override { Record("response"); }
    void ShowLamp(commlink::Lamp lamp, commlink::LampColour colour) override {
        static const char* const names[] = {"Data TX", "Data RX", "Error"};
        Record(std::string(names[static_cast<int>(lamp)]) +
               (colour == commlink::LampColour::Green ? " green" : " red"));
    }
    void Beep() override { Record("beep"); }

    [[nodiscard]] std::vector<std::string> Log() const {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }
    [[nodiscard]] long Count(const std::string& entry) const {
        const std::lock_guard lock(m_mutex);
        return std::count(m_log.begin(), m_log.end(), entry);
    }
    void Clear() {
        const std::lock_guard lock(m_mutex);
        m_log.clear();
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
};

}  // namespace testing_support
