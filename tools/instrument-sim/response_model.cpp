/*
 * Turns a filter setting into the detector readings of a sweep. Each point's frequency comes from
 * the sweep's tuning words and the system clock, its gain from the filter formula, and its reading
 * from that gain, clamped to the detector's range.
 */
#include "instrument-sim/response_model.h"

// Project
#include "protocol/instrument_side.h"
#include "protocol/reply_payloads.h"
#include "afm/sweep_words.h"

// Standard
#include <algorithm>
#include <cmath>

namespace sim {

CResponseModel::CResponseModel(ResponseSettings settings) : m_settings(settings) {}

double CResponseModel::GainAt(double hz) const {
    const double x = hz / m_settings.cornerHz;
    const double q = m_settings.q;
    switch (m_settings.kind) {
    case ResponseKind::BandPass:
        if (x == 0) return 0;
        return 1 / std::sqrt(1 + q * q * (x - 1 / x) * (x - 1 / x));
    case ResponseKind::LowPass:
        // At the corner x is 1, so the gain equals q: a q of 5 with 4 V in the pass band would
        // give 20 V, which SampleAt cuts to 5 V.
        return 1 / std::sqrt((1 - x * x) * (1 - x * x) + (x / q) * (x / q));
    }
    return 0;
}

std::uint16_t CResponseModel::SampleAt(double hz) const {
    const double volts = std::clamp(m_settings.passVolts * GainAt(hz), 0.0, DETECTOR_FULL_SCALE_VOLTS);
    return static_cast<std::uint16_t>(std::lround(volts / DETECTOR_FULL_SCALE_VOLTS * protocol::SAMPLE_MAX));
}

std::vector<std::uint8_t> CResponseModel::SweepReply(const protocol::SweepParameters& sweep,
                                                     std::uint32_t systemClockHz) const {
    std::vector<std::uint8_t> reply;
    reply.reserve(protocol::SWEEP_REPLY_BYTES);
    for (std::uint32_t point = 0; point < afm::SWEEP_POINTS; ++point) {
        const std::uint32_t hz = afm::SweptHz(sweep.startWord, sweep.stepWord, point, systemClockHz);
        const auto bytes = protocol::SampleToBytes(SampleAt(hz));
        reply.insert(reply.end(), bytes.begin(), bytes.end());
    }
    return reply;
}

}  // namespace sim
