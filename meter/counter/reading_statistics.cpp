/*
 * Keeps running totals from which the getters derive mean, spread and Allan deviation without
 * storing the readings. Add updates the totals; a pause set beforehand leaves out only the step
 * from the last reading, while the other figures carry on.
 */
#include "counter/reading_statistics.h"

// Standard
#include <algorithm>
#include <cmath>

namespace counter {

void CReadingStatistics::Add(double hz) {
    if (m_count == 0) {
        m_minimum = m_maximum = hz;
    } else {
        if (!m_bPaused) {
            const double step = hz - m_last;
            m_squaredSteps += step * step;
            ++m_steps;
        }
        m_minimum = std::min(m_minimum, hz);
        m_maximum = std::max(m_maximum, hz);
    }
    ++m_count;
    const double delta = hz - m_mean;
    m_mean += delta / static_cast<double>(m_count);
    // The first factor uses the old mean, the second the new one. Readings 10, 12 and 14 add 0, 2
    // * 1 and 3 * 2, which makes 8, so StandardDeviation gives sqrt(8 / 2) = 2.
    m_squaredDeviations += delta * (hz - m_mean);
    m_last = hz;
    m_bPaused = false;
}

std::optional<double> CReadingStatistics::Mean() const {
    if (m_count == 0) return std::nullopt;
    return m_mean;
}

std::optional<double> CReadingStatistics::Minimum() const {
    if (m_count == 0) return std::nullopt;
    return m_minimum;
}

std::optional<double> CReadingStatistics::Maximum() const {
    if (m_count == 0) return std::nullopt;
    return m_maximum;
}

std::optional<double> CReadingStatistics::StandardDeviation() const {
    if (m_count < 2) return std::nullopt;
    return std::sqrt(m_squaredDeviations / static_cast<double>(m_count - 1));
}

std::optional<double> CReadingStatistics::AllanDeviation() const {
    if (m_steps == 0) return std::nullopt;
    // For 10, 12 and 14 the two squared steps sum to 8, giving sqrt(8 / 4), about 1.41.
    return std::sqrt(m_squaredSteps / (2.0 * static_cast<double>(m_steps)));
}

std::optional<double> CReadingStatistics::FractionalAllanDeviation() const {
    const std::optional<double> deviation = AllanDeviation();
    if (!deviation || m_mean == 0) return std::nullopt;
    return *deviation / std::abs(m_mean);
}

}  // namespace counter
