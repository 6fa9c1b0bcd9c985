#pragma once

// What a screen reader hears of the response plot: the span of the sweep and the marker's point, frequency
// and level, with the numbers as the readouts show them.

// Project
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"

// Standard
#include <string>

namespace afm {

[[nodiscard]] std::string PlotSummary(const CSweepData& data, const CSweepSettings& settings);
// The marker alone, as it is said while it moves: "Point 13 of 512: 1000000 Hz, 3.210000 V".
[[nodiscard]] std::string MarkerSpoken(const CSweepData& data, const CSweepSettings& settings);

}  // namespace afm
