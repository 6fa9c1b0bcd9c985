#include "afm/sweep_data.h"

// Project
#include "common/decimal_text.h"

// Standard
#include <algorithm>
#include <cmath>

namespace afm {

namespace {

// The level detector's full scale: its largest level is 5 V.
constexpr double FULL_SCALE_VALUE = protocol::SAMPLE_MAX;
constexpr double FULL_SCALE_VOLTS = 5.0;

// The start-up curve: nine odd harmonics of a wave with a period of about 320 points (2 pi / 320 is
// 0.019635), around the middle of the plot's height at gain 1.
constexpr int DEMO_HARMONICS = 9;
constexpr double DEMO_ANGLE_STEP = 0.019635;
constexpr double DEMO_AMPLITUDE = 6500.0;
constexpr double DEMO_MIDDLE = 512.0;

}  // namespace

void CSweepData::StoreBlock(std::span<const std::uint8_t, protocol::SWEEP_REPLY_BYTES> bytes) {
    std::ranges::copy(bytes, m_Block.begin());
}

void CSweepData::FillDemoCurve() {
    for (std::size_t point = 0; point < POINTS; ++point) {
        double sum = 0.0;
        for (int n = 1; n <= DEMO_HARMONICS; ++n) {
            sum += std::sin((2 * n - 1) * DEMO_ANGLE_STEP * static_cast<double>(point)) * DEMO_AMPLITUDE /
                   (20 * n - 1);
        }
        const auto value = static_cast<std::uint16_t>(static_cast<int>(DEMO_MIDDLE + sum));
        m_Block[2 * point] = static_cast<std::uint8_t>(value);
        m_Block[2 * point + 1] = static_cast<std::uint8_t>(value >> 8);
    }
}

std::uint16_t CSweepData::RawSample(std::size_t point) const {
    // A point outside the block has no level; reading past the block would show whatever lies beyond it.
    if (point >= POINTS) return 0;
    return protocol::RawSampleValue(m_Block, point);
}

std::uint16_t CSweepData::PlotSample(std::size_t point) const {
    if (point >= POINTS) return 0;
    return protocol::SampleValue(m_Block, point);
}

double CSweepData::SampleVolts(std::uint32_t value) {
    return static_cast<double>(value) * FULL_SCALE_VOLTS / FULL_SCALE_VALUE;
}

Extremes CSweepData::FindExtremes() const {
    Extremes extremes;
    extremes.maxValue = 0;
    extremes.minValue = 0xFFFF;
    for (std::size_t point = 0; point < POINTS; ++point) {
        const std::uint16_t sample = RawSample(point);
        // Strict comparisons: of equal levels the readout names the first.
        if (sample > extremes.maxValue) {
            extremes.maxValue = sample;
            extremes.maxIndex = static_cast<std::uint16_t>(point);
        }
        if (sample < extremes.minValue) {
            extremes.minValue = sample;
            extremes.minIndex = static_cast<std::uint16_t>(point);
        }
    }
    return extremes;
}

std::string CSweepData::FormatMarkerText(const CSweepSettings& settings) const {
    const std::uint16_t marker = settings.marker;
    return "F - " + text::SignedLow32Decimal(settings.PointHz(marker)) + " Hz\r\n" +
           "L - " + text::FixedDecimals(SampleVolts(RawSample(marker)), VOLT_SHOWN_DECIMALS) + " V \r\n" +
           "Start:" + text::SignedLow32Decimal(settings.StartHz()) + " Hz\r\n" +
           "End:" + text::SignedLow32Decimal(settings.EndHz()) + " Hz\r\n" +
           "Delta:" + text::SignedLow32Decimal(settings.DeltaHz()) + " Hz\r\n" +
           "Gain - " + text::FixedDecimals(settings.gain, GAIN_SHOWN_DECIMALS) + "   ";
}

std::string CSweepData::FormatExtremesText(const CSweepSettings& settings) const {
    const Extremes extremes = FindExtremes();
    return "Max:" + text::FixedDecimals(SampleVolts(extremes.maxValue), VOLT_SHOWN_DECIMALS) + " V\r\n" +
           "F:" + text::SignedLow32Decimal(settings.PointHz(extremes.maxIndex)) + " Hz\r\n" +
           "Min:" + text::FixedDecimals(SampleVolts(extremes.minValue), VOLT_SHOWN_DECIMALS) + " V\r\n" +
           "F:" + text::SignedLow32Decimal(settings.PointHz(extremes.minIndex)) + " Hz";
}

}  // namespace afm
