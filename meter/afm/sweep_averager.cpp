/*
 * Folds each sweep into a per-point result that stays readable between calls. Off and the two
 * holds need only that result, while Average also keeps the sweeps themselves in a ring with a
 * running sum. The sweep count steers the work: at zero the next sweep seeds the result, and in
 * Average it tells filling the ring from replacing its oldest sweep.
 */
#include "afm/sweep_averager.h"

// Standard
#include <algorithm>

namespace afm {

void CSweepAverager::SetMode(HoldMode mode, int count) {
    count = std::clamp(count, COUNT_MIN, COUNT_MAX);
    // Compared after the clamp, so asking for 100 when 64 is already set keeps the sweeps
    // gathered.
    if (mode == m_mode && count == m_count) return;
    m_mode = mode;
    m_count = count;
    Reset();
}

void CSweepAverager::Reset() {
    m_sweeps = 0;
    m_result.clear();
    m_ring.clear();
    m_sum.clear();
    m_oldest = 0;
}

void CSweepAverager::Add(std::span<const double> volts) {
    if (m_sweeps > 0 && volts.size() != m_result.size()) Reset();
    const std::size_t points = volts.size();
    // This also gives m_result its size, which the Average branch relies on when it writes by
    // index.
    if (m_sweeps == 0 || m_mode == HoldMode::Off) {
        m_result.assign(volts.begin(), volts.end());
    } else if (m_mode == HoldMode::MaxHold) {
        for (std::size_t i = 0; i < points; ++i) m_result[i] = std::max(m_result[i], volts[i]);
    } else if (m_mode == HoldMode::MinHold) {
        for (std::size_t i = 0; i < points; ++i) m_result[i] = std::min(m_result[i], volts[i]);
    }
    if (m_mode == HoldMode::Average) {
        // A running sum over the ring: each sweep costs one pass whatever N is. The sum is formed afresh
        // each time the ring goes round, so that rounding errors cannot pile up over hours of sweeping.
        const auto capacity = static_cast<std::size_t>(m_count);
        if (m_sweeps < m_count) {
            m_ring.insert(m_ring.end(), volts.begin(), volts.end());
            if (m_sum.empty()) m_sum.assign(points, 0.0);
            for (std::size_t i = 0; i < points; ++i) m_sum[i] += volts[i];
            ++m_sweeps;
        } else {
            // The oldest slot must leave the sum before the new sweep overwrites it. With a count
            // of 4, slots 0 to 3 are replaced in turn and the fourth replacement triggers the
            // fresh sum.
            double* oldest = m_ring.data() + m_oldest * points;
            for (std::size_t i = 0; i < points; ++i) {
                m_sum[i] += volts[i] - oldest[i];
                oldest[i] = volts[i];
            }
            m_oldest = (m_oldest + 1) % capacity;
            if (m_oldest == 0) {
                std::fill(m_sum.begin(), m_sum.end(), 0.0);
                for (std::size_t sweep = 0; sweep < capacity; ++sweep) {
                    for (std::size_t i = 0; i < points; ++i) m_sum[i] += m_ring[sweep * points + i];
                }
            }
        }
        const double divisor = m_sweeps;
        for (std::size_t i = 0; i < points; ++i) m_result[i] = m_sum[i] / divisor;
        return;
    }
    if (m_mode == HoldMode::Off) {
        m_sweeps = 1;
    } else {
        ++m_sweeps;
    }
}

}  // namespace afm
