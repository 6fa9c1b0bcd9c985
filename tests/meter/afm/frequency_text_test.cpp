// Project
#include "afm/frequency_text.h"
#include "meter/afm/worked_example.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace afm {
namespace {

// Parsing yields whole hertz in 32 bits: 1.5 rounds up to 2 and 0.4 down to 0. The limit applies
// after scaling, so 4295M, or 4,295,000,000, is refused just as 4294967296 is. A small k means
// kilo, but a small m is refused and not read as mega.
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
    // Compares optionals, so "0.4" must give a present 0, while refused text must give no value at
    // all.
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

// Default settings carry no clock, so no frequency can be turned into words and both words stay 0.
CSweepSettings UnknownClock() { return CSweepSettings{}; }

// The settings come from a function, so each case starts from a newly built object.
struct EdgeCase {
    const char* name;
    CSweepSettings (*settings)();
    bool centreSpan;          // the two values are centre and span, else start and stop
    std::uint32_t first;
    std::uint32_t second;
    bool ok;
    // Empty when the request was met exactly; an accepted but rounded request still has a message.
    std::string message;
    std::uint32_t startWord;  // the words after the change (unchanged when refused)
    std::uint32_t stepWord;
};

TEST(FrequencyTextTest, EdgesSayWhatTheyBecameOrWhyNot) {
    const CSweepSettings example = afmtest::WorkedExample();
    const EdgeCase cases[] = {
        {"exact start and stop", HalfHertzClock, false, 1'000'000, 1'000'511, true, "", 2'000'000, 2},
        {"exact centre and span", HalfHertzClock, true, 1'000'000, 1'022, true, "", 1'998'978, 4},
        // The sweep as it stands: its words stay, where cutting 5,482 Hz of deviation to step words lost one.
        {"the start and stop as they are", afmtest::WorkedExample, false, 703'125, 708'607, true, "", 16'777'216, 256},
        // One step word more or less moves the stop by 21 Hz: the nearer is 7 Hz above, not 14 Hz below.
        {"inexact stop", afmtest::WorkedExample, false, 703'125, 708'600, true,
         "The start became 703,125 Hz and the stop 708,607 Hz: the generator steps in 0.042 Hz", 16'777'216, 256},
        {"inexact stop, nearer below", afmtest::WorkedExample, false, 703'125, 708'590, true,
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

// The start and stop as the window shows them (StartHz, EndHz) set again, as often as the button is pressed,
// leave the words as they are and say nothing became anything else; a sweep typed once is then as stable,
// and what the message says it became is what is shown.
TEST(FrequencyTextTest, SettingTheShownEdgesAgainChangesNothing) {
    // 439,999 to 469,982 Hz on a 30 MHz clock, where each press once narrowed the sweep.
    CSweepSettings band;
    band.referenceClockHz = 30'000'000;
    band.startBytes = {3, 193, 49, 213};
    band.stepBytes = {0, 32, 208};
    using Hz = std::pair<std::uint32_t, std::uint32_t>;
    const struct {
        const char* name;
        CSweepSettings settings;
        std::optional<Hz> typed;   // typed once before the presses
        std::string message;       // what typing them said
    } cases[] = {
        {"439,999 to 469,982 Hz", band, std::nullopt, ""},
        {"worked example", afmtest::WorkedExample(), std::nullopt, ""},
        {"440k to 470k typed", band, Hz{440'000, 470'000},
         "The start became 440,000 Hz and the stop 469,999 Hz: the generator steps in 0.007 Hz"},
        {"0 to 2 MHz typed", band, Hz{0, 2'000'000}, ""},
        // The stop steps in 511 x 0.5 Hz: 67 Hz above is nearer than 189 Hz below.
        {"half-hertz clock typed", HalfHertzClock(), Hz{1'000'001, 1'003'000},
         "The start became 1,000,001 Hz and the stop 1,003,067 Hz: the generator steps in 0.500 Hz"},
        {"a span narrower than a step typed", afmtest::WorkedExample(), Hz{455'123, 455'124},
         "The start became 455,123 Hz and the stop 455,123 Hz: the generator steps in 0.042 Hz"},
    };
    for (const auto& c : cases) {
        CSweepSettings settings = c.settings;
        if (c.typed) {
            const EdgeChange change = SetStartStop(settings, c.typed->first, c.typed->second);
            EXPECT_TRUE(change.ok) << c.name;
            EXPECT_EQ(change.message, c.message) << c.name;
        }
        const std::uint32_t startWord = settings.StartWord();
        const std::uint32_t stepWord = settings.StepWord();
        for (int press = 1; press <= 7; ++press) {
            const EdgeChange change = SetStartStop(settings, settings.StartHz(), settings.EndHz());
            EXPECT_TRUE(change.ok && change.message.empty()) << c.name << ", press " << press << ": " << change.message;
            EXPECT_EQ(settings.StartWord(), startWord) << c.name << ", press " << press;
            EXPECT_EQ(settings.StepWord(), stepWord) << c.name << ", press " << press;
        }
    }
}

}  // namespace
}  // namespace afm
