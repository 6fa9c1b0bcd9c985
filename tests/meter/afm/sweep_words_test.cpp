/*
 * Checks the sweep arithmetic with fixed numbers: bytes become 32-bit start and step words, these
 * give the end word, and a word scaled by the system clock gives hertz. The tests share only the
 * two clock constants, so they can run in any order.
 */
#include "afm/sweep_words.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// "Generator" = 30000000 with the multiplier on.
constexpr std::uint32_t kReferenceClock = 30'000'000;
// Written out rather than computed from CLOCK_MULTIPLIER, so a changed multiplier fails the tests.
constexpr std::uint32_t kSystemClock = 180'000'000;

TEST(SweepWordsTest, WorkedExample) {
    ASSERT_EQ(afm::SystemClockHz(kReferenceClock, 1), kSystemClock);
    const std::uint32_t start = afm::StartWord({1, 0, 0, 0});
    const std::uint32_t step = afm::StepWord({0, 1, 0});
    EXPECT_EQ(start, 16'777'216u);
    EXPECT_EQ(step, 256u);
    // The last of 512 points lies 511 steps after the start: 16777216 + 511 * 256.
    EXPECT_EQ(afm::EndWord(start, step), 16'908'032u);
    EXPECT_EQ(afm::WordToHz(start, kSystemClock), 703'125u);
    // The exact value is about 708607.4 Hz; the fraction is cut.
    EXPECT_EQ(afm::WordToHz(afm::EndWord(start, step), kSystemClock), 708'607u);
}

TEST(SweepWordsTest, AnyNonZeroFlagMultipliesTheClock) {
    EXPECT_EQ(afm::SystemClockHz(kReferenceClock, 0), kReferenceClock);
    EXPECT_EQ(afm::SystemClockHz(kReferenceClock, 2), kSystemClock);
    EXPECT_EQ(afm::SystemClockHz(kReferenceClock, 255), kSystemClock);
}

TEST(SweepWordsTest, ClockThatDoesNotFitIsRefusedNotWrapped) {
    constexpr std::uint32_t largestMultipliable = std::numeric_limits<std::uint32_t>::max() / afm::CLOCK_MULTIPLIER;
    EXPECT_EQ(afm::SystemClockHz(largestMultipliable, 1), largestMultipliable * afm::CLOCK_MULTIPLIER);
    // With a multiplier of 6, 715827883 * 6 = 4294967298, just past the 32-bit maximum.
    EXPECT_EQ(afm::SystemClockHz(largestMultipliable + 1, 1), std::nullopt);
    EXPECT_EQ(afm::SystemClockHz(std::numeric_limits<std::uint32_t>::max(), 0),
              std::numeric_limits<std::uint32_t>::max());
}

TEST(SweepWordsTest, WordsAtTheEdges) {
    // Every byte at the top of its spin range: the end word stays below 2^32.
    EXPECT_EQ(afm::EndWord(afm::StartWord({84, 255, 255, 255}), afm::StepWord({42, 255, 255})), 2'866'085'376u);
    // Beyond the spin ranges the generator's adder wraps.
    EXPECT_EQ(afm::PointWord(0xFFFF'FFFF, 1, 1), 0u);
    EXPECT_EQ(afm::PointWord(0x1000, 0x10, 0), 0x1000u);
    // The product needs all 64 bits.
    EXPECT_EQ(afm::WordToHz(0xFFFF'FFFF, 0xFFFF'FFFF), 0xFFFF'FFFEu);
    EXPECT_EQ(afm::WordToHz(0xFFFF'FFFF, 0), 0u);
}

}  // namespace
