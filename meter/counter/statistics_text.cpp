/*
 * Turns the statistics of a run into lines of text, reading them afresh at each call, with the
 * gate and input of the run setting the gate name and the decimals of the extremes.
 */
#include "counter/statistics_text.h"

// Project
#include "common/decimal_text.h"

// Standard
#include <charconv>
#include <optional>

namespace counter {

namespace {

constexpr int HZ_DECIMALS = 3;
constexpr int FRACTION_DIGITS = 1;

std::string Hz(std::optional<double> value, int decimals = HZ_DECIMALS) {
    return value ? text::FixedDecimals(*value, decimals) + " Hz" : std::string("-");
}

// Such as "3.2e-07": to_chars ignores the locale.
std::string Scientific(double value) {
    // A finite value needs at most 9 characters, as in "-1.8e+308", so it fits. to_chars writes no
    // terminating null, hence the string built up to result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                      FRACTION_DIGITS);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::vector<std::string> FormatStatisticsLines(const CReadingSeries& series) {
    const CReadingStatistics& statistics = series.Statistics();
    std::string allan = "Allan dev. (" + GateText(series.Choices().gateIndex) + "): " + Hz(statistics.AllanDeviation());
    // One reading leaves the line ending in "-"; a mean of zero leaves the hertz value without a
    // fraction.
    if (const std::optional<double> fraction = statistics.FractionalAllanDeviation())
        allan += " (" + Scientific(*fraction) + ")";
    return {
        "Readings: " + std::to_string(statistics.Count()),
        "Mean: " + Hz(statistics.Mean()),
        "Std. deviation: " + Hz(statistics.StandardDeviation()),
        "Minimum: " + Hz(statistics.Minimum(), ResolutionDecimals(series.Choices())),
        "Maximum: " + Hz(statistics.Maximum(), ResolutionDecimals(series.Choices())),
        allan,
    };
}

}  // namespace counter
