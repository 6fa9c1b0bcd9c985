/*
 * Admits a reading only when its choices match the run's and its count converts to hertz, so
 * statistics and recent frequencies start from the same readings.
 */
#include "counter/reading_series.h"

namespace counter {

void CReadingSeries::Restart(CounterChoices choices) {
    m_choices = choices;
    m_statistics.Reset();
    m_recent.clear();
}

bool CReadingSeries::Add(const CounterReading& reading) {
    if (reading.choices != m_choices) return false;
    const std::optional<double> hz = CountToHz(reading.count, reading.choices);
    if (!hz) return false;
    m_statistics.Add(*hz);
    m_recent.push_back(*hz);
    if (m_recent.size() > RECENT_READINGS) m_recent.pop_front();
    return true;
}

}  // namespace counter
