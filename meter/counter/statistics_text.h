#pragma once

// The lines of statistics shown beside the counter's strip chart.

// Project
#include "counter/reading_series.h"

// Standard
#include <string>
#include <vector>

namespace counter {

// "Readings", "Mean", "Std. deviation", "Minimum", "Maximum" and "Allan dev. (<gate>)" with their values
// in hertz with a full stop (minimum and maximum to the gate's resolution, the others to three decimals),
// the Allan deviation also as a fraction of the mean; a value that needs more readings than there are
// shows as "-".
[[nodiscard]] std::vector<std::string> FormatStatisticsLines(const CReadingSeries& series);

}  // namespace counter
