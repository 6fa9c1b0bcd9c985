/*
 * Keeps the counter's choices, its latest reading and the run's series, and passes readings on to
 * a callback.
 */
#include "control/counter_page_data.h"

// Project
#include "protocol/reply_payloads.h"

// Standard
#include <chrono>

namespace control {

void CCounterPageData::SetChoices(counter::CounterChoices choices) {
    m_choices = choices;
    // Choosing the same gate and input again keeps the readings collected so far.
    if (m_series.Choices() != choices) m_series.Restart(choices);
}

void CCounterPageData::StoreCount(std::span<const std::uint8_t, 3> countBytes, std::uint8_t gateIndex,
                                  std::uint8_t inputIndex) {
    // Labelled with the gate and input passed in, not m_choices, which may have changed since that
    // count was set up.
    m_latest = counter::CounterReading{std::chrono::system_clock::now(), protocol::CountFromBytes(countBytes),
                                       {gateIndex, inputIndex}};
    (void)m_series.Add(*m_latest);
}

void CCounterPageData::ShowFrequency() {
    if (m_latest && m_show) m_show(*m_latest);
}

}  // namespace control
