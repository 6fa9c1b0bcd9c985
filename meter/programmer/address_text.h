#pragma once

// Chip addresses and bytes as the programmer's messages write them: upper-case hex digits, zero-padded.

// Standard
#include <cstdint>
#include <string>

namespace programmer {

// `value` in at least `digits` upper-case hex digits, without a prefix.
[[nodiscard]] std::string HexDigits(std::uint64_t value, int digits);

// Four digits, as the hex view's address column shows an address.
[[nodiscard]] inline std::string AddressText(std::uint64_t address) { return HexDigits(address, 4); }

}  // namespace programmer
