#pragma once

// The number fields of the setup dialogs: their text turned into a value within the field's range, or
// the message that tells the user what the field takes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

inline constexpr std::string_view ENTER_INTEGER_MESSAGE = "Please enter an integer.";
inline constexpr std::uint32_t BYTE_FIELD_MAX = 255;

struct FieldValue {
    std::optional<std::uint32_t> value;  // empty when the text is refused
    std::string message;                 // why, in the words shown to the user
};

// "Please enter an integer between 1 and 16."
[[nodiscard]] std::string RangeMessage(std::uint32_t min, std::uint32_t max);

// A field that holds one byte: text that is no number or above 255 is refused with the message for the
// byte's own range, a number outside min..max with the message for min..max.
[[nodiscard]] FieldValue ReadByteField(std::string_view text, std::uint32_t min, std::uint32_t max);

// A field that holds an integer: text that is no number is refused with ENTER_INTEGER_MESSAGE, a number
// outside min..max (however many digits it has) with the message for min..max.
[[nodiscard]] FieldValue ReadIntegerField(std::string_view text, std::uint32_t min, std::uint32_t max);

}  // namespace korvel
