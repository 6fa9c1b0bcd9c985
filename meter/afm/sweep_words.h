#pragma once

// The generator's tuning arithmetic. The generator is a direct digital synthesiser: its output frequency
// is a 32-bit tuning word times the system clock divided by 2^32. A sweep starts at the start word and
// adds the step word once per point.

// Project
#include "protocol/reply_payloads.h"

// Standard
#include <array>
#include <cstdint>
#include <optional>

namespace afm {

// The points of a sweep, one per sample of its reply; the tuning arithmetic works in 32 bits.
inline constexpr auto SWEEP_POINTS = static_cast<std::uint32_t>(protocol::SWEEP_POINTS);
// The system clock with the multiplier on, in multiples of the reference clock.
inline constexpr std::uint32_t CLOCK_MULTIPLIER = 6;

// The reference clock, multiplied when the flag is not 0. nullopt when the product does not fit in
// 32 bits: every frequency worked out from a wrapped clock would be wrong.
[[nodiscard]] std::optional<std::uint32_t> SystemClockHz(std::uint32_t referenceClockHz, std::uint8_t multiplierFlag);

// The words from the bytes that the page keeps, most significant byte first.
[[nodiscard]] std::uint32_t StartWord(const std::array<std::uint8_t, 4>& startBytes);
[[nodiscard]] std::uint32_t StepWord(const std::array<std::uint8_t, 3>& stepBytes);

// The word at sweep point `point` (0 for the start), modulo 2^32 as the generator's adder wraps.
[[nodiscard]] std::uint32_t PointWord(std::uint32_t startWord, std::uint32_t stepWord, std::uint32_t point);
// The word of the last point, SWEEP_POINTS - 1 steps above the start.
[[nodiscard]] std::uint32_t EndWord(std::uint32_t startWord, std::uint32_t stepWord);

// Whole hertz, rounded down: the upper 32 bits of the 64-bit product.
[[nodiscard]] std::uint32_t WordToHz(std::uint32_t word, std::uint32_t systemClockHz);
// Where the generator is at sweep point `point`: the point's word in whole hertz, rounded down. The last
// point is the end frequency. This is the frequency that every measurement of a point is told at.
[[nodiscard]] std::uint32_t SweptHz(std::uint32_t startWord, std::uint32_t stepWord, std::uint32_t point,
                                    std::uint32_t systemClockHz);

}  // namespace afm
