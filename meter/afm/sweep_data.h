#pragma once

// The levels of the last sweep: 512 samples of 16 bits as the instrument sent them, the start-up curve shown
// until the first sweep arrives, the maximum and minimum, and the two readout texts of the AFM page.

// Project
#include "afm/sweep_settings.h"
#include "protocol/protocol.h"
#include "protocol/reply_payloads.h"

// Standard
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace afm {

// How many decimals of a volt the readouts and the exported files show of a level.
inline constexpr int VOLT_SHOWN_DECIMALS = 6;

struct Extremes {
    std::uint16_t maxValue = 0;
    std::uint16_t maxIndex = 0;
    std::uint16_t minValue = 0;
    std::uint16_t minIndex = 0;
};

class CSweepData {
public:
    static constexpr std::size_t POINTS = protocol::SWEEP_POINTS;

    // The block of a sweep reply, in the order in which its bytes arrived.
    void StoreBlock(std::span<const std::uint8_t, protocol::SWEEP_REPLY_BYTES> bytes);
    // The square-like start-up curve, so that the plot shows something before the first sweep.
    void FillDemoCurve();

    // All 16 bits of sample `point`: what the readouts and the search for extremes use. 0 for a point
    // outside the block.
    [[nodiscard]] std::uint16_t RawSample(std::size_t point) const;
    // Its level within the detector's range (protocol::SAMPLE_MAX): what the plot draws.
    [[nodiscard]] std::uint16_t PlotSample(std::size_t point) const;
    // A sample in volts: full scale 1023 is 5 V. Readouts and files show VOLT_SHOWN_DECIMALS decimals.
    [[nodiscard]] static double SampleVolts(std::uint32_t value);

    // The largest and smallest whole samples with the first point where each occurs.
    [[nodiscard]] Extremes FindExtremes() const;
    // The readout under the marker, and the maximum and minimum readout; CR LF between lines.
    [[nodiscard]] std::string FormatMarkerText(const CSweepSettings& settings) const;
    [[nodiscard]] std::string FormatExtremesText(const CSweepSettings& settings) const;

private:
    std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> m_Block{};
};

}  // namespace afm
