// Project
#include "afm/frequency_text.h"
#include "meter/afm/worked_example.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstdint>
#include <optional>
#include <string>

namespace afm {
namespace {

TEST(FrequencyTextTest, FrequenciesAsPeopleWriteThem) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> hz;
    } cases[] = {
        {"455000", 455000},   {"455k", 455000},        {"455 kHz", 455000}, {"10.7M", 10700000},
        {"10.7 MHz", 10700000}, {"1.5", 2},            {"0.4", 0},          {"4294967295", 4294967295U},
        {"4294967296", std::nullopt}, {"4295M", std::nullopt}, {"", std::nullopt}, {"k", std::nullopt},
        {"10m", std::nullopt}, {"1.2.3", std::nullopt}, {"12 Hz", 12},      {"-5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFrequencyHz(c.text), c.hz) << c.text;
}

// Beyond 32 bits a frequency is still the one typed, for a limit to be told against it; a text that is no
// frequency stays none.
TEST(FrequencyTextTest, FrequenciesBeyondThirtyTwoBitsReadAsTyped) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> hz;
    } cases[] = {
        {"4294967296", 4294967296ULL}, {"4295M", 4295000000ULL}, {"5.5 MHz", 5500000},
        {"99999999999999999999", UINT64_MAX}, {"99999999999999999999 kHz", UINT64_MAX},
        {"1.2.3", std::nullopt}, {"1,5", std::nullopt}, {"99999999999999999999x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadFrequencyHz(c.text), c.hz) << c.text;
}

// A system clock of 2^31 Hz tunes in steps of exactly 0.5 Hz, and the stop in steps of 511 x 0.5 Hz.
CSweepSettings HalfHertzClock() {
    CSweepSettings settings;
    settings.referenceClockHz = 2'147'483'648U;
    return settings;
}

CSweepSettings UnknownClock() { return CSweepSettings{}; }

struct EdgeCase {
    const char* name;
    CSweepSettings (*settings)();
    bool centreSpan;          // the two values are centre and span, else start and stop
    std::uint32_t first;
    std::uint32_t second;
    bool ok;
    std::string message;
    std::uint32_t startWord;  // the words after the change (unchanged when refused)
    std::uint32_t stepWord;
};

TEST(FrequencyTextTest, EdgesSayWhatTheyBecameOrWhyNot) {
    const CSweepSettings example = afmtest::WorkedExample();
    const EdgeCase cases[] = {
        {"exact start and stop", HalfHertzClock, false, 1'000'000, 1'000'511, true, "", 2'000'000, 2},
        {"exact centre and span", HalfHertzClock, true, 1'000'000, 1'022, true, "", 1'998'978, 4},
        // 5,482 Hz of deviation is 255.98 step words, cut to 255: the stop falls 21 Hz short.
        {"inexact stop", afmtest::WorkedExample, false, 703'125, 708'607, true,
         "The start became 703,125 Hz and the stop 708,586 Hz: the generator steps in 0.042 Hz", 16'777'216, 255},
        {"stop below start", afmtest::WorkedExample, false, 708'607, 703'125, false,
         "The stop frequency must not be below the start frequency.", example.StartWord(), example.StepWord()},
        {"span wider than twice the centre", afmtest::WorkedExample, true, 1'000, 2'002, false,
         "The span can be at most twice the centre: the start would fall below 0 Hz.", example.StartWord(),
         example.StepWord()},
        {"stop beyond 32 bits", afmtest::WorkedExample, true, 4'294'967'000U, 1'000, false,
         "The stop frequency would pass 4,294,967,295 Hz.", example.StartWord(), example.StepWord()},
        {"refusal of the words", UnknownClock, false, 1'000, 2'000, false,
         "The generator's clock is not known: set \"Generator\" in section [Afm] of the settings file.", 0, 0},
    };
    for (const EdgeCase& c : cases) {
        CSweepSettings settings = c.settings();
        const EdgeChange change = c.centreSpan ? SetCentreSpan(settings, c.first, c.second)
                                               : SetStartStop(settings, c.first, c.second);
        EXPECT_EQ(change.ok, c.ok) << c.name;
        EXPECT_EQ(change.message, c.message) << c.name;
        EXPECT_EQ(settings.StartWord(), c.startWord) << c.name;
        EXPECT_EQ(settings.StepWord(), c.stepWord) << c.name;
    }
}

}  // namespace
}  // namespace afm
