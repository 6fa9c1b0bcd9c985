#pragma once

// The last sweep as a CSV text for a spreadsheet or a script: one line naming the sweep's settings, a line
// of column names, then one line per point with its frequency (where the generator was), its raw sample and
// that sample in volts.
// Numbers always carry a full stop, whatever the user's locale.

// Project
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"

// Standard
#include <string>

namespace afm {

// Lines end in a line feed. The first line starts with "#" so that tools that take comment lines skip it.
[[nodiscard]] std::string FormatSweepCsv(const CSweepData& data, const CSweepSettings& settings);

}  // namespace afm
