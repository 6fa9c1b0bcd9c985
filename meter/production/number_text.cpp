/*
 * Converts between text and 64-bit numbers, accepting a text only if all of it is consumed.
 */
#include "production/number_text.h"

// Standard
#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace production {

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    int base = 10;
    // A bare "0x" is too short for a prefix, so it is read as decimal and refused at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::string HexNumber(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

}  // namespace production
