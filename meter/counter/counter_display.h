#pragma once

// From the counter's 24-bit count to what the ten digit positions show.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace counter {

// Picture resources of the display.
inline constexpr int IMAGE_POINT = 191;
inline constexpr int IMAGE_DIGIT_0 = 192;  // digits 0 to 9 are 192 to 201
inline constexpr int IMAGE_MINUS = 202;
inline constexpr int IMAGE_BLANK = 203;
inline constexpr int IMAGE_KHZ = 167;
inline constexpr int IMAGE_HZ = 168;

inline constexpr int DIGIT_POSITIONS = 10;

// The frequency text for a count measured with this gate (0 = 10 s, 1 = 1 s, 2 = 100 ms, 3 = 10 ms) and
// input (0 = 1:1, anything else 10:1): Hz for the two long gates, kHz for the short ones. A gate outside
// 0 to 3 gives an empty text.
[[nodiscard]] std::string FormatFrequency(std::uint32_t count, int gateIndex, int inputIndex);

// The unit picture for a gate, or nullopt for a gate outside 0 to 3.
[[nodiscard]] std::optional<int> UnitImage(int gateIndex);

// For each position 0 (rightmost) to 9 (leftmost), the picture to show, or nullopt to leave the position
// as it is. Position 1 shows the text's last character; positions beyond the text are blank; position 0
// is the text's terminating zero and so is never changed.
[[nodiscard]] std::array<std::optional<int>, DIGIT_POSITIONS> MapDigits(const std::string& text);

}  // namespace counter
