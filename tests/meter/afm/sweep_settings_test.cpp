// Project
#include "afm/sweep_settings.h"
#include "common/atomic_file.h"
#include "support/comma_locale.h"
#include "support/temp_folder.h"

// GoogleTest
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Standard
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace afm {
namespace {

using ::testing::HasSubstr;

// The worked example: "Generator" = 30000000 with "RFCLK" on, start bytes 1, 0, 0, 0 and step bytes 0, 1, 0.
constexpr const char* kWorkedExample = "[Afm]\nGenerator=30000000\nRFCLK=1\nAfmFreq1=1\nFreqDev2=1\n";
constexpr std::uint32_t kSystemClock = 180'000'000;
constexpr std::uint32_t kExampleStartWord = 16'777'216;
constexpr std::uint32_t kExampleStepWord = 256;
constexpr std::uint32_t kExampleStartHz = 703'125;
constexpr std::uint32_t kExampleEndHz = 708'607;
constexpr std::int64_t kExampleDeltaHz = 5'482;

constexpr std::uint32_t kLargestMultipliableReference = 715'827'882;  // 6 x this still fits 32 bits

class SweepSettingsTest : public ::testing::Test {
protected:
    CSweepSettings LoadFrom(const std::string& text) {
        EXPECT_FALSE(fileio::WriteFileAtomically(m_profile.File(), text));
        return CSweepSettings::Load(m_profile);
    }
    [[nodiscard]] std::string FileText() const { return fileio::ReadWholeFile(m_profile.File()).value_or("<none>"); }

    testsupport::TempFolder m_folder;
    const settings::CProfile m_profile{m_folder / "meter.ini"};
};

TEST_F(SweepSettingsTest, WorkedExample) {
    const CSweepSettings settings = LoadFrom(kWorkedExample);
    EXPECT_EQ(settings.SystemClockHz(), kSystemClock);
    EXPECT_EQ(settings.StartWord(), kExampleStartWord);
    EXPECT_EQ(settings.StepWord(), kExampleStepWord);
    EXPECT_EQ(settings.EndWord(), 16'908'032u);
    EXPECT_EQ(settings.StartHz(), kExampleStartHz);
    EXPECT_EQ(settings.EndHz(), kExampleEndHz);
    EXPECT_EQ(settings.DeltaHz(), kExampleDeltaHz);

    // Divided by the 512 points, not the 511 steps: the last point lies below the end frequency.
    const std::pair<std::uint16_t, std::uint32_t> points[] = {
        {0, kExampleStartHz}, {1, 703'135}, {256, 705'866}, {511, 708'596}};
    for (const auto& [point, hz] : points) EXPECT_EQ(settings.PointHz(point), hz) << "point " << point;
}

// Where the generator was at a point: (S + i x D) x clk / 2^32, the last point at the end frequency, while
// the page's own readouts (PointHz) divide the span by the 512 points and lag by up to a step at the top.
TEST_F(SweepSettingsTest, APointIsWhereTheGeneratorWas) {
    const CSweepSettings example = LoadFrom(kWorkedExample);
    // 440 to 470 kHz on a 30 MHz clock: start word 62,992,853 and step word 8,400.
    const CSweepSettings band = LoadFrom("[Afm]\nGenerator=30000000\nAfmFreq1=3\nAfmFreq2=193\nAfmFreq3=49\n"
                                         "AfmFreq4=213\nFreqDev2=32\nFreqDev3=208\n");
    CSweepSettings wide = band;  // 0 to 2 MHz as the start frequency entry sets it
    ASSERT_EQ(wide.SetFromHz(0, 2'000'000), std::nullopt);
    const struct {
        const char* name;
        const CSweepSettings& settings;
        std::uint16_t point;
        std::uint32_t sweptHz;
        std::uint32_t pageHz;
    } cases[] = {
        {"worked example", example, 0, 703'125, 703'125},   {"worked example", example, 1, 703'135, 703'135},
        {"worked example", example, 256, 705'871, 705'866}, {"worked example", example, 511, 708'607, 708'596},
        {"440 to 470 kHz", band, 0, 439'999, 439'999},      {"440 to 470 kHz", band, 511, 469'982, 469'923},
        {"0 to 2 MHz", wide, 1, 3'913, 3'906},              {"0 to 2 MHz", wide, 256, 1'001'955, 999'998},
        {"0 to 2 MHz", wide, 511, 1'999'996, 1'996'089},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.settings.SweptHz(c.point), c.sweptHz) << c.name << ", point " << c.point;
        EXPECT_EQ(c.settings.PointHz(c.point), c.pageHz) << c.name << ", point " << c.point;
        EXPECT_EQ(c.settings.SweptHz(MARKER_MAX), c.settings.EndHz()) << c.name;
    }
}

TEST_F(SweepSettingsTest, ConvertingTheShownFrequenciesBackLosesOneStep) {
    CSweepSettings settings = LoadFrom(kWorkedExample);
    ASSERT_EQ(settings.SetFromHz(kExampleStartHz, static_cast<std::uint32_t>(kExampleDeltaHz)), std::nullopt);
    EXPECT_EQ(settings.StartWord(), kExampleStartWord);
    EXPECT_EQ(settings.StepWord(), kExampleStepWord - 1);
    EXPECT_EQ(settings.startBytes, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(settings.stepBytes, (std::array<std::uint8_t, 3>{0, 0, 255}));
}

TEST_F(SweepSettingsTest, SweepCommandBytesInWireOrder) {
    const CSweepSettings settings =
        LoadFrom("[Afm]\nGenerator=30000000\nRFCLK=2\nAfmFreq1=1\nAfmFreq2=2\nAfmFreq3=3\nAfmFreq4=4\n"
                 "FreqDev1=5\nFreqDev2=6\nFreqDev3=7\n");
    // "RFCLK" = 2 counts as on, and the byte goes out as it is.
    EXPECT_EQ(settings.SystemClockHz(), kSystemClock);
    EXPECT_EQ(settings.SweepParameterBytes(),
              (std::array<std::uint8_t, protocol::SWEEP_PARAMETER_BYTES>{4, 3, 2, 1, 2, 7, 6, 5}));
}

TEST_F(SweepSettingsTest, TopOfTheSpinRangesDoesNotWrap) {
    CSweepSettings settings = LoadFrom(kWorkedExample);
    settings.startBytes = {84, 255, 255, 255};
    settings.stepBytes = {42, 255, 255};
    EXPECT_EQ(settings.EndWord(), 2'866'085'376u);
    EXPECT_GT(settings.EndHz(), settings.StartHz());
}

TEST_F(SweepSettingsTest, IntegerKeysKeepTheirFieldsWidth) {
    const CSweepSettings settings =
        LoadFrom("[Afm]\nAfmFreq1=300\nAfmFreq4=-1\nFreqDev3=511\nRFCLK=256\nGenerator=-1\n");
    EXPECT_EQ(settings.startBytes, (std::array<std::uint8_t, 4>{44, 0, 0, 255}));
    EXPECT_EQ(settings.stepBytes, (std::array<std::uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(settings.multiplierFlag, 0);  // 256 keeps its low 8 bits: off
    EXPECT_EQ(settings.referenceClockHz, std::numeric_limits<std::uint32_t>::max());
}

TEST_F(SweepSettingsTest, EmptyFileGivesDefaultsAndSaveWritesThePageKeysInOrder) {
    const CSweepSettings settings = LoadFrom("");
    EXPECT_EQ(settings.startBytes, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(settings.stepBytes, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(settings.multiplierFlag, 0);
    EXPECT_EQ(settings.gain, 1.0);
    EXPECT_EQ(settings.marker, 0);
    EXPECT_EQ(settings.StartHz(), 0u);
    EXPECT_EQ(settings.EndHz(), 0u);
    EXPECT_EQ(settings.DeltaHz(), 0);

    ASSERT_FALSE(settings.Save(m_profile));
    EXPECT_EQ(FileText(),
              "[Afm]\nFreqDev1=0\nFreqDev2=0\nFreqDev3=0\nAfmFreq1=0\nAfmFreq2=0\nAfmFreq3=0\nAfmFreq4=0\n"
              "Gain=1.000000\nMarker=0\n");
}

TEST_F(SweepSettingsTest, SaveLeavesTheInstrumentKeysAsTheyAre) {
    CSweepSettings settings = LoadFrom("[Afm]\nRFCLK=1\nMarker=7\nGenerator=30000000\nGain=0.5\n[Counter]\nType=1\n");
    settings.referenceClockHz = 1;
    settings.multiplierFlag = 0;
    settings.startBytes = {1, 2, 3, 4};
    settings.stepBytes = {5, 6, 7};
    settings.gain = 2.5;
    settings.marker = 300;
    ASSERT_FALSE(settings.Save(m_profile));
    EXPECT_EQ(FileText(),
              "[Afm]\nRFCLK=1\nMarker=300\nGenerator=30000000\nGain=2.500000\nFreqDev1=5\nFreqDev2=6\nFreqDev3=7\n"
              "AfmFreq1=1\nAfmFreq2=2\nAfmFreq3=3\nAfmFreq4=4\n[Counter]\nType=1\n");

    const CSweepSettings reloaded = CSweepSettings::Load(m_profile);
    EXPECT_EQ(reloaded.startBytes, settings.startBytes);
    EXPECT_EQ(reloaded.stepBytes, settings.stepBytes);
    EXPECT_EQ(reloaded.gain, settings.gain);
    EXPECT_EQ(reloaded.marker, settings.marker);
}

TEST_F(SweepSettingsTest, SaveReportsTheFirstFailure) {
    const settings::CProfile nowhere(m_folder / "no such folder" / "meter.ini");
    EXPECT_TRUE(CSweepSettings{}.Save(nowhere));
}

TEST_F(SweepSettingsTest, MarkerOutsideTheBlockIsLimited) {
    const std::pair<std::string, std::uint16_t> cases[] = {
        {"0", 0}, {"300", 300}, {"511", MARKER_MAX}, {"512", MARKER_MAX}, {"65536", MARKER_MAX},
        {"70000", MARKER_MAX}, {"-1", 0},
    };
    for (const auto& [text, marker] : cases) {
        EXPECT_EQ(LoadFrom("[Afm]\nMarker=" + text + "\n").marker, marker) << "Marker=" << text;
    }
}

TEST_F(SweepSettingsTest, GainIsReadByItsLeadingNumberAndLimitedToTheTrackBar) {
    const std::pair<std::string, double> cases[] = {
        {"2.5", 2.5}, {"2.5 x", 2.5}, {" 0.3", 0.3}, {"1", 1.0}, {"0.1", GAIN_MIN}, {"5.0", GAIN_MAX},
        {"2,5", 2.0},
        // Outside the track bar's range, or no usable number at all.
        {"0", GAIN_MIN}, {"-2", GAIN_MIN}, {"abc", GAIN_MIN}, {"", GAIN_MIN}, {"nan", GAIN_MIN},
        {"0.05", GAIN_MIN}, {"1e-300", GAIN_MIN}, {"7.5", GAIN_MAX}, {"1e999", GAIN_MAX},
    };
    for (const auto& [text, gain] : cases) {
        EXPECT_EQ(LoadFrom("[Afm]\nGain=" + text + "\n").gain, gain) << "Gain=" << text;
    }
    EXPECT_EQ(LoadFrom("[Afm]\nMarker=1\n").gain, 1.0);
}

TEST_F(SweepSettingsTest, UnknownClockReadsZeroAndRefusesToConvert) {
    struct ClockCase {
        const char* file;
        const char* names;
    };
    const ClockCase cases[] = {
        {"[Afm]\nRFCLK=1\nAfmFreq1=1\nFreqDev2=1\n", "\"Generator\""},
        {"[Afm]\nGenerator=0\nAfmFreq1=1\nFreqDev2=1\n", "\"Generator\""},
        // One hertz too high for the multiplier: the clock would wrap round 2^32.
        {"[Afm]\nGenerator=715827883\nRFCLK=1\nAfmFreq1=1\nFreqDev2=1\n", "715827882"},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.file);
        CSweepSettings settings = LoadFrom(c.file);
        EXPECT_EQ(settings.SystemClockHz(), std::nullopt);
        EXPECT_EQ(settings.StartHz(), 0u);
        EXPECT_EQ(settings.EndHz(), 0u);
        EXPECT_EQ(settings.DeltaHz(), 0);
        EXPECT_EQ(settings.PointHz(MARKER_MAX), 0u);
        EXPECT_EQ(settings.SweptHz(MARKER_MAX), 0u);

        const std::optional<std::string> refusal = settings.SetFromHz(kExampleStartHz, 5'482);
        ASSERT_TRUE(refusal);
        EXPECT_THAT(*refusal, HasSubstr(c.names));
        EXPECT_EQ(settings.StartWord(), kExampleStartWord);
        EXPECT_EQ(settings.StepWord(), kExampleStepWord);
    }
}

TEST_F(SweepSettingsTest, LargestMultipliableClockIsKnown) {
    const CSweepSettings settings = LoadFrom("[Afm]\nGenerator=715827882\nRFCLK=1\n");
    EXPECT_EQ(settings.SystemClockHz(), kLargestMultipliableReference * 6);
}

// The largest start and deviation that SetFromHz takes, by system clock.
struct LimitCase {
    std::uint32_t reference;
    std::uint8_t multiplier;
    std::uint32_t clock;
    std::uint32_t maxDeviation;      // the largest from start 0 that keeps the end below the clock
    std::uint32_t stepWordTooLarge;  // a deviation whose step word needs more than 24 bits
    std::uint32_t topStartWord;      // from clock - 1 Hz
};

// From start 0 the end's limit is the step word (2^32 - 1) / 511 = 8405024: a deviation a little above the
// clock still gives it, as both divisions truncate.
constexpr std::uint32_t kTopStepWord = 8'405'024;

TEST_F(SweepSettingsTest, ConversionTakesValuesUpToTheLimitsAndRefusesOneMore) {
    const LimitCase cases[] = {
        {30'000'000, 1, kSystemClock, 180'000'020, 359'296'875, 4'294'967'272},  // 511 x clk / 256 is whole
        {30'000'000, 0, 30'000'000, 30'000'003, 59'882'813, 4'294'967'152},
        {1'000, 0, 1'000, 1'000, 1'997, 4'290'672'328},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.clock);
        CSweepSettings settings = LoadFrom(kWorkedExample);
        settings.referenceClockHz = c.reference;
        settings.multiplierFlag = c.multiplier;
        const CSweepSettings before = settings;

        const std::optional<std::string> startRefused = settings.SetFromHz(c.clock, 0);
        ASSERT_TRUE(startRefused);
        EXPECT_EQ(*startRefused, "The start frequency must be below " + std::to_string(c.clock) + " Hz.");
        const std::optional<std::string> deviationRefused = settings.SetFromHz(0, c.maxDeviation + 1);
        ASSERT_TRUE(deviationRefused);
        EXPECT_EQ(*deviationRefused, "The end frequency must be below " + std::to_string(c.clock) +
                                         " Hz: from this start the deviation can be at most " +
                                         std::to_string(c.maxDeviation) + " Hz.");
        // With the start refused there is no end to speak of; a step word past 24 bits is named all the same.
        const std::optional<std::string> bothRefused = settings.SetFromHz(c.clock, c.stepWordTooLarge);
        ASSERT_TRUE(bothRefused);
        EXPECT_EQ(*bothRefused, *startRefused + "\nThe deviation can be at most " +
                                    std::to_string(c.stepWordTooLarge - 1) + " Hz.");
        EXPECT_EQ(settings.startBytes, before.startBytes);
        EXPECT_EQ(settings.stepBytes, before.stepBytes);

        // The largest deviation is told as SetFromHz takes it.
        EXPECT_EQ(settings.LargestDeviationFromHz(0), c.maxDeviation);
        EXPECT_EQ(settings.LargestDeviationFromHz(c.clock), std::nullopt);

        // Each at its top on its own: together they would take the end past the clock.
        ASSERT_EQ(settings.SetFromHz(c.clock - 1, 0), std::nullopt);
        EXPECT_EQ(settings.StartWord(), c.topStartWord);
        ASSERT_EQ(settings.SetFromHz(0, c.maxDeviation), std::nullopt);
        EXPECT_EQ(settings.StepWord(), kTopStepWord);
        EXPECT_LT(settings.EndHz(), c.clock);
    }
}

// An end word past 2^32 would wrap to an end below the start: such an end is refused like a start at the
// clock, with the largest deviation that the start leaves room for, and that deviation is taken.
TEST_F(SweepSettingsTest, EndAtOrAboveTheClockIsRefusedWithTheLargestDeviation) {
    struct Case {
        std::uint32_t start;
        std::uint32_t largest;  // the largest deviation from this start at the 180 MHz clock
    };
    const Case cases[] = {
        {179'999'999, 21},           // start word 4294967272: room for no step at all
        {179'990'000, 10'001},       // room for a step word of 466
        {100'000'000, 80'000'016},   // far below: still the end's limit, not the step word's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CSweepSettings settings = LoadFrom(kWorkedExample);
        const CSweepSettings before = settings;
        EXPECT_EQ(settings.LargestDeviationFromHz(c.start), c.largest);
        const std::optional<std::string> refused = settings.SetFromHz(c.start, c.largest + 1);
        ASSERT_TRUE(refused);
        EXPECT_EQ(*refused, "The end frequency must be below 180000000 Hz: from this start the deviation can be at "
                            "most " + std::to_string(c.largest) + " Hz.");
        EXPECT_EQ(settings.startBytes, before.startBytes);
        EXPECT_EQ(settings.stepBytes, before.stepBytes);

        ASSERT_EQ(settings.SetFromHz(c.start, c.largest), std::nullopt);
        EXPECT_GE(settings.EndWord(), settings.StartWord()) << "the end wrapped";
        EXPECT_GE(settings.DeltaHz(), 0);
        EXPECT_LT(settings.EndHz(), kSystemClock);
    }
    // The case that was seen: 179999999 Hz with 5440 Hz gave "End: 5438 Hz" and a negative delta.
    CSweepSettings settings = LoadFrom(kWorkedExample);
    EXPECT_TRUE(settings.SetFromHz(179'999'999, 5'440));
}

TEST_F(SweepSettingsTest, FastestClockTakesEveryDeviation) {
    CSweepSettings settings = LoadFrom("[Afm]\nGenerator=715827882\nRFCLK=1\n");
    constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint32_t kClock = kLargestMultipliableReference * 6;
    EXPECT_EQ(settings.SetFromHz(0, kLargest), std::nullopt);
    EXPECT_EQ(settings.StepWord(), kTopStepWord);
    EXPECT_TRUE(settings.SetFromHz(kClock, 0));
}

TEST_F(SweepSettingsTest, ConvertedValuesOutsideTheSpinRangesAreKept) {
    CSweepSettings settings = LoadFrom(kWorkedExample);
    ASSERT_EQ(settings.SetFromHz(100'000'000, 64'000'000), std::nullopt);
    EXPECT_EQ(settings.startBytes[0], 142);  // the spin goes to 84
    EXPECT_EQ(settings.stepBytes[0], 45);    // and this one to 42
    EXPECT_EQ(settings.StartHz(), 100'000'000u - 1);  // truncated twice
}

TEST_F(SweepSettingsTest, CommaLocaleReadsAndWritesAFullStop) {
    const testsupport::CommaLocale locale;
    if (!locale.Name()) GTEST_SKIP() << testsupport::NO_COMMA_LOCALE;
    CSweepSettings settings = LoadFrom("[Afm]\nGain=2.5\n");
    EXPECT_EQ(settings.gain, 2.5);
    settings.gain = 0.3;
    ASSERT_FALSE(settings.Save(m_profile));
    EXPECT_THAT(FileText(), HasSubstr("\nGain=0.300000\n"));
}

}  // namespace
}  // namespace afm
