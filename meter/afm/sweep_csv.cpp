/*
 * Builds the text from the stored raw samples and the settings alone, in the layout that
 * ParseSweepCsv checks when it reads a file back, so the column names, their order and the
 * decimals of the volts must agree in both places.
 */
#include "afm/sweep_csv.h"

// Project
#include "common/decimal_text.h"

// Standard
#include <cstdint>

namespace afm {

std::string FormatSweepCsv(const CSweepData& data, const CSweepSettings& settings) {
    const std::optional<std::uint32_t> clock = settings.SystemClockHz();
    // With an unknown clock, start_hz, end_hz and the rows' frequencies all become 0.
    std::string csv = "# system_clock_hz=" + (clock ? std::to_string(*clock) : std::string("unknown")) +
                      " start_hz=" + std::to_string(settings.StartHz()) +
                      " end_hz=" + std::to_string(settings.EndHz()) +
                      " gain=" + text::FixedDecimals(settings.gain, GAIN_SHOWN_DECIMALS) +
                      " marker=" + std::to_string(settings.marker) + "\n";
    csv += "point,frequency_hz,raw,volts\n";
    for (std::uint16_t point = 0; point < CSweepData::POINTS; ++point) {
        const std::uint16_t raw = data.RawSample(point);
        // SweptHz makes the last row agree with end_hz; PointHz would stop at 511/512 of the span.
        csv += std::to_string(point) + ',' + std::to_string(settings.SweptHz(point)) + ',' + std::to_string(raw) +
               ',' + text::FixedDecimals(CSweepData::SampleVolts(raw), VOLT_SHOWN_DECIMALS) + '\n';
    }
    return csv;
}

}  // namespace afm
