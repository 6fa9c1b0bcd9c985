// Project
#include "afm/sweep_csv.h"
#include "common/atomic_file.h"
#include "meter/afm/worked_example.h"
#include "support/comma_locale.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace afm {
namespace {

// The fixture was written by a short Python script from the same block and settings, with its own
// arithmetic for the frequencies (where the generator was: (start word + i x step word) x clock / 2^32,
// rounded down, so the last point is the end) and the volts (v x 5 / 1023, six decimals).
constexpr std::uint16_t kMarker = 300;
constexpr double kGain = 2.5;

// The worked example at another gain and marker.
CSweepSettings FixtureSettings() {
    CSweepSettings settings = afmtest::WorkedExample();
    settings.gain = kGain;
    settings.marker = kMarker;
    return settings;
}

// Point i holds (37 i) mod 1024, except a sample of all 16 bits at 5, full scale at 6 and zero at 7.
CSweepData FixtureBlock() {
    std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
    for (std::size_t point = 0; point < CSweepData::POINTS; ++point) {
        std::uint16_t value = static_cast<std::uint16_t>(point * 37 % 1024);
        if (point == 5) value = 0xFFFF;
        if (point == 6) value = 1023;
        if (point == 7) value = 0;
        block[2 * point] = static_cast<std::uint8_t>(value);
        block[2 * point + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    CSweepData data;
    data.StoreBlock(block);
    return data;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(SweepCsvTest, MatchesTheFixtureLineByLineUnderADecimalComma) {
    const auto fixture = fileio::ReadWholeFile(SWEEP_CSV_FIXTURE);
    ASSERT_TRUE(fixture.has_value());
    const testsupport::CommaLocale locale;
    const std::string csv = FormatSweepCsv(FixtureBlock(), FixtureSettings());

    const std::vector<std::string> expected = LinesOf(*fixture);
    const std::vector<std::string> actual = LinesOf(csv);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t line = 0; line < expected.size(); ++line)
        EXPECT_EQ(actual[line], expected[line]) << "line " << line + 1;
    EXPECT_EQ(csv.back(), '\n');
}

TEST(SweepCsvTest, AnUnknownSystemClockIsNamedSoInTheHeader) {
    CSweepSettings settings = FixtureSettings();
    settings.referenceClockHz = 0;
    const std::vector<std::string> lines = LinesOf(FormatSweepCsv(FixtureBlock(), settings));
    EXPECT_EQ(lines.front(), "# system_clock_hz=unknown start_hz=0 end_hz=0 gain=2.5 marker=300");
    EXPECT_EQ(lines[2], "0,0,0,0.000000");
}

}  // namespace
}  // namespace afm
