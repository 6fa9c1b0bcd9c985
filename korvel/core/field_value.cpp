/*
 * Both readers parse the text into 64 bits first and check the range afterwards, so a number too
 * large for the field is still told apart from text that is no number. They differ in the message
 * for text that is refused before the range check.
 */
#include "korvel/core/field_value.h"

#include <limits>

namespace korvel {

namespace {

// The number a field's text holds, with blanks around it allowed; a number too large for 64 bits is
// kept as the largest value, which every range refuses.
[[nodiscard]] std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // Blank text counts as no number, not as 0.
    if (text.empty()) return std::nullopt;

    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so nothing wraps: 1844674407370955161 followed by 5 gives
        // exactly the largest value, followed by 6 it is capped there, and further digits keep it
        // there.
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    return value;
}

[[nodiscard]] FieldValue InRange(std::uint64_t value, std::uint32_t min, std::uint32_t max) {
    if (value < min || value > max) return {std::nullopt, RangeMessage(min, max)};
    return {static_cast<std::uint32_t>(value), {}};
}

}  // namespace

std::string RangeMessage(std::uint32_t min, std::uint32_t max) {
    return "Please enter an integer between " + std::to_string(min) + " and " + std::to_string(max) + ".";
}

FieldValue ReadByteField(std::string_view text, std::uint32_t min, std::uint32_t max) {
    const std::optional<std::uint64_t> number = ParseNumber(text);
    // With a range of 1 to 16, 300 gets the message for 0 to 255, while 20 gets the one for 1 to
    // 16.
    if (!number || *number > BYTE_FIELD_MAX) return {std::nullopt, RangeMessage(0, BYTE_FIELD_MAX)};
    return InRange(*number, min, max);
}

FieldValue ReadIntegerField(std::string_view text, std::uint32_t min, std::uint32_t max) {
    const std::optional<std::uint64_t> number = ParseNumber(text);
    if (!number) return {std::nullopt, std::string(ENTER_INTEGER_MESSAGE)};
    return InRange(*number, min, max);
}

}  // namespace korvel
