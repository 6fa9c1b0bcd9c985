#pragma once

// The server's readings of numeric parameters in their units, and the definite-length block of its binary
// replies.

// Project
#include "scpi/program_message.h"
#include "scpi/scpi_error.h"

// Standard
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace scpi {

// In hertz. Suffixes, case-blind: none, HZ, KHZ, K, MHZ, M, MA, GHZ, G; M is mega here, as people write
// filter frequencies ("10.7M"). Nothing, with `error` set, for another suffix (-131) or a parameter that is
// no number (-104).
[[nodiscard]] std::optional<double> FrequencyHz(const Parameter& parameter, Error& error);

// In seconds. Suffixes: none, S, MS, US.
[[nodiscard]] std::optional<double> Seconds(const Parameter& parameter, Error& error);

// "#<n><length><bytes>": "#3256" and 256 bytes; "#10" for none.
[[nodiscard]] std::string FormatBlock(std::span<const std::uint8_t> bytes);

}  // namespace scpi
