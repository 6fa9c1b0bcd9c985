#pragma once

// Frequencies the way people think of a filter: typed with units, and set as start and stop or as centre
// and span on the generator's start and step words, saying when the generator cannot hit them exactly.

// Project
#include "afm/sweep_settings.h"

// Standard
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace afm {

// A frequency as people write it: "455000", "455k", "10.7M", "1.5 MHz", "455 kHz"; whole hertz (a fraction
// is rounded to the nearest), at most 2^32 - 1. Empty when the text is not one.
[[nodiscard]] std::optional<std::uint32_t> ParseFrequencyHz(std::string_view text);
// As ParseFrequencyHz, without its 32-bit limit, so that a frequency typed beyond it can be told against
// the generator's own limit rather than the width of a number. One beyond 64 bits reads as 2^64 - 1.
[[nodiscard]] std::optional<std::uint64_t> ReadFrequencyHz(std::string_view text);
// Whether `c` can stand in a frequency as ParseFrequencyHz reads one; a box for frequencies refuses others.
[[nodiscard]] bool IsFrequencyCharacter(char c);

struct EdgeChange {
    bool ok = false;        // the words were set
    std::string message;    // ok: empty when the sweep's start and stop are exactly as asked, else what they
                            // became; not ok: why nothing changed
};

// The sweep from `startHz` to `stopHz` (its last point), by CSweepSettings::SetEdgesHz: the start and stop
// as StartHz and EndHz show them set again change nothing. A stop below the start is refused; refusals from
// SetEdgesHz pass through. Nothing changes when refused.
[[nodiscard]] EdgeChange SetStartStop(CSweepSettings& settings, std::uint32_t startHz, std::uint32_t stopHz);
// The sweep from centre - span / 2 to centre + span / 2. A span wider than twice the centre, or an end
// beyond 2^32 - 1 Hz, is refused.
[[nodiscard]] EdgeChange SetCentreSpan(CSweepSettings& settings, std::uint32_t centreHz, std::uint32_t spanHz);

}  // namespace afm
