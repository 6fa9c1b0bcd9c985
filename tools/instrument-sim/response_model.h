#pragma once

// The device under test of the frequency-response sweep, as the instrument's level detector sees it.

// Project
#include "protocol/instrument_side.h"
#include "protocol/command_bytes.h"
#include "instrument-sim/instrument_config.h"

// Standard
#include <cstdint>
#include <vector>

namespace sim {

inline constexpr double DETECTOR_FULL_SCALE_VOLTS = 5;

class CResponseModel {
public:
    explicit CResponseModel(ResponseSettings settings);

    // The filter's gain (output over input amplitude) at `hz`.
    [[nodiscard]] double GainAt(double hz) const;
    // The detector's 10-bit reading at `hz`, full scale at 5 V.
    [[nodiscard]] std::uint16_t SampleAt(double hz) const;
    // The reply to CMD_SWEEP_READ: one sample at each of the sweep's points.
    [[nodiscard]] std::vector<std::uint8_t> SweepReply(const protocol::SweepParameters& sweep,
                                                       std::uint32_t systemClockHz) const;

private:
    ResponseSettings m_settings;
};

}  // namespace sim
