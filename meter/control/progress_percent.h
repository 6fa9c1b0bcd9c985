#pragma once

// The percentage that the progress window shows.

#include <string>

namespace control {

// (position - lower) * 100 / (upper - lower), truncated, then taken modulo 100 unless it is exactly 100,
// so a position past the end wraps (150 of 100 reads 50). An empty range has nothing to wait for: it
// reads 100 once the position has reached the bound, 0 before.
[[nodiscard]] int ProgressPercent(int lower, int upper, int position);

// "37%".
[[nodiscard]] std::string FormatPercent(int percent);

}  // namespace control
