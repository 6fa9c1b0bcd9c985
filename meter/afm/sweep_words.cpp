/*
 * Builds tuning words from stored bytes, steps them along a sweep and scales them by the system
 * clock to hertz.
 */
#include "afm/sweep_words.h"

// Standard
#include <limits>

namespace afm {

std::optional<std::uint32_t> SystemClockHz(std::uint32_t referenceClockHz, std::uint8_t multiplierFlag) {
    // Widened first, as a 32-bit product would wrap before the check below: 800,000,000 times 6 is
    // 4,800,000,000, above 4,294,967,295.
    const std::uint64_t clock =
        static_cast<std::uint64_t>(referenceClockHz) * (multiplierFlag != 0 ? CLOCK_MULTIPLIER : 1);
    if (clock > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(clock);
}

std::uint32_t StartWord(const std::array<std::uint8_t, 4>& startBytes) {
    // The top byte needs the cast: promoted to int, 0x80 shifted by 24 would reach the sign bit.
    return (static_cast<std::uint32_t>(startBytes[0]) << 24) | (startBytes[1] << 16) | (startBytes[2] << 8) |
           startBytes[3];
}

std::uint32_t StepWord(const std::array<std::uint8_t, 3>& stepBytes) {
    return (static_cast<std::uint32_t>(stepBytes[0]) << 16) | (stepBytes[1] << 8) | stepBytes[2];
}

std::uint32_t PointWord(std::uint32_t startWord, std::uint32_t stepWord, std::uint32_t point) {
    return startWord + point * stepWord;
}

std::uint32_t EndWord(std::uint32_t startWord, std::uint32_t stepWord) {
    return PointWord(startWord, stepWord, SWEEP_POINTS - 1);
}

std::uint32_t WordToHz(std::uint32_t word, std::uint32_t systemClockHz) {
    // The product of two 32-bit values always fits in 64 bits; word 0x80000000 at 100,000,001 Hz
    // gives 50,000,000.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(word) * systemClockHz) >> 32);
}

std::uint32_t SweptHz(std::uint32_t startWord, std::uint32_t stepWord, std::uint32_t point,
                      std::uint32_t systemClockHz) {
    return WordToHz(PointWord(startWord, stepWord, point), systemClockHz);
}

}  // namespace afm
