#pragma once

// Numbers typed on the command line and kept in the serial-number state file: decimal, or hex after "0x".

// Standard
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace production {

// The whole text as a number: decimal digits, or hex digits after "0x" or "0X". Nothing for an empty text,
// a sign, blanks, any other character, or a number beyond 64 bits.
[[nodiscard]] std::optional<std::uint64_t> ParseNumber(std::string_view text);

// "0x" and upper-case hex digits, as ParseNumber reads them back: how addresses are shown.
[[nodiscard]] std::string HexNumber(std::uint64_t value);

}  // namespace production
