/*
 * Builds two texts from the sweep's settings and samples. Both take the marker's part from one
 * helper, so for the same data the full summary and the marker's own text give the same point,
 * frequency and volts.
 */
#include "afm/plot_summary.h"

// Project
#include "afm/plot_frame.h"
#include "common/decimal_text.h"

namespace afm {

namespace {

std::string MarkerPoint(const CSweepData& data, const CSweepSettings& settings) {
    const std::uint16_t marker = settings.marker;
    // The point is counted from 0 and the total is not, so the last point reads "511 of 512".
    return std::to_string(marker) + " of " + std::to_string(PLOT_POINTS) + ": " +
           text::SignedLow32Decimal(settings.PointHz(marker)) + " Hz, " +
           text::FixedDecimals(CSweepData::SampleVolts(data.RawSample(marker)), VOLT_SHOWN_DECIMALS) + " V";
}

}  // namespace

std::string PlotSummary(const CSweepData& data, const CSweepSettings& settings) {
    return "Sweep from " + text::SignedLow32Decimal(settings.StartHz()) + " Hz to " +
           text::SignedLow32Decimal(settings.EndHz()) + " Hz. Marker at point " + MarkerPoint(data, settings) + ".";
}

std::string MarkerSpoken(const CSweepData& data, const CSweepSettings& settings) {
    return "Point " + MarkerPoint(data, settings);
}

}  // namespace afm
