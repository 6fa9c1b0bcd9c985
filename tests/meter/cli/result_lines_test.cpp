/*
 * Pins down the text and JSON that the command line tool prints for sweeps, chip jobs, chip lists,
 * counter readings and production runs. Each test builds its input by hand, passes it to the
 * formatting function and compares the strings; where a function offers both forms, its last
 * argument selects JSON when true. The sweep test goes a longer way, from raw reply bytes through
 * storage, trace and analysis to the printed lines.
 */
#include "cli/result_lines.h"

#include "afm/sweep_trace.h"
#include "protocol/reply_payloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace metercli {
namespace {

// A sweep at full scale says so in both forms of --analysis; one a count below does not.
TEST(ResultLines, AClippedSweepIsToldAsClipped) {
    afm::CSweepSettings settings;
    settings.referenceClockHz = 180'000'000;
    // A result that tests false means the frequencies were accepted.
    ASSERT_FALSE(settings.SetFromHz(440'000, 30'000));
    // Both passes use the same peak and differ by one count in where it is cut off, so nothing
    // else can account for a different verdict.
    for (const std::uint16_t top : {std::uint16_t{protocol::SAMPLE_MAX}, std::uint16_t{protocol::SAMPLE_MAX - 1}}) {
        // Starts zeroed, so points outside 200 to 300 read as 0.
        std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
        // A peak of 1300 counts at point 250 cut off at `top`.
        for (int point = 200; point <= 300; ++point) {
            // A triangle falling 10 counts per point: 1300 at point 250, 1200 at 240, 800 at 200
            // and 300. Taking the minimum with top flattens its tip. top is widened to int because
            // std::min needs both arguments of one type.
            const auto level = static_cast<std::uint16_t>(std::min(int{top}, 1300 - 10 * std::abs(point - 250)));
            // Each sample takes two bytes, low byte first: 800 is 0x320, so point 200 puts 0x20 at
            // offset 400 and 0x03 at 401.
            block[static_cast<std::size_t>(2 * point)] = static_cast<std::uint8_t>(level);
            block[static_cast<std::size_t>(2 * point + 1)] = static_cast<std::uint8_t>(level >> 8);
        }
        afm::CSweepData data;
        data.StoreBlock(block);
        const afm::SweepTrace trace = afm::TraceOf(data, settings);
        const afm::SweepAnalysis analysis = afm::AnalyseSweep(trace.volts, trace.hz, {});
        const bool clipped = top == protocol::SAMPLE_MAX;
        const std::vector<std::string> text = SweepLines({}, settings, data, analysis, false);
        // The whole line has to match, including the comma that closes its empty last field.
        EXPECT_NE(std::find(text.begin(), text.end(), clipped ? "# clipped,yes," : "# clipped,no,"), text.end()) << top;
        const std::string json = SweepLines({}, settings, data, analysis, true).at(0);
        EXPECT_NE(json.find(clipped ? "\"clipped\":true" : "\"clipped\":false"), std::string::npos) << top;
    }
}

TEST(ResultLines, EveryDifferingAddressIsNamedThenTheSummary) {
    const std::vector<std::uint8_t> expected{0x00, 0x11, 0x22, 0x33};
    const std::vector<std::uint8_t> found{0x00, 0x10, 0x22, 0x30};
    ChipOutcome outcome{"verify", "24C02", 4, false, "The chip differs.", "image.bin",
                        DifferingAddresses(expected, found)};
    // Checked first because the lines below are built from these addresses: bytes 1 and 3 differ,
    // 0 and 2 agree.
    ASSERT_EQ(outcome.differences, (std::vector<std::size_t>{1, 3}));

    EXPECT_EQ(ChipLines(outcome, expected, found, false),
              (std::vector<std::string>{"Verify error in addr: 000001: 0x11 <-> 0x10",
                                        "Verify error in addr: 000003: 0x33 <-> 0x30", "The chip differs."}));
    // In JSON the byte values are decimal, 0x11 as 17 and 0x33 as 51, and the closing object gives
    // the number of differences, not their addresses.
    EXPECT_EQ(ChipLines(outcome, expected, found, true),
              (std::vector<std::string>{
                  R"({"address":1,"expected":17,"read":16})", R"({"address":3,"expected":51,"read":48})",
                  R"({"job":"verify","chip":"24C02","bytes":4,"file":"image.bin","ok":false,"differences":2,"message":"The chip differs."})"}));
}

TEST(ResultLines, ChipListLinesUpItsColumns) {
    // The longest entry sets a column's width, followed by two spaces: "Microwire 16" has 12
    // characters, so I2C is padded to 14 before its size.
    const ChipListEntry chips[] = {{"24C02", "I2C", 256}, {"93C46", "Microwire 16", 128}};
    EXPECT_EQ(ChipListLines(chips, false), (std::vector<std::string>{"CHIP   TYPE          BYTES",
                                                                      "24C02  I2C           256",
                                                                      "93C46  Microwire 16  128"}));
    // An empty list prints nothing, not even the heading.
    EXPECT_EQ(ChipListLines({}, false), std::vector<std::string>{});
    EXPECT_EQ(ChipListLines(std::span(chips, 1), true),
              std::vector<std::string>{R"({"chip":"24C02","type":"I2C","bytes":256})"});
}

// A full-scale count keeps its count and gives no frequency, in the text line as in the JSON object.
TEST(ResultLines, AReadingOverRangeIsMarkedAndHasNoFrequency) {
    // 0xFFFFFF is the largest 24-bit count and marks over range; one less is still a valid
    // reading. Index 0 for gate and input prints as 10 s and 1, so 16777214 counts over 10 s give
    // 1677721.4 Hz.
    const struct {
        std::uint32_t count;
        const char* text;
        const char* json;
    } cases[] = {
        {0xFFFFFF, ",10,1,16777215,", R"("count":16777215,"frequency_hz":null,"over_range":true})"},
        {0xFFFFFE, ",10,1,16777214,1677721.4", R"("count":16777214,"frequency_hz":1677721.4,"over_range":false})"},
    };
    for (const auto& c : cases) {
        // The reading carries the current time, which no fixed string could match, so just the end
        // of each line is compared.
        const counter::CounterReading reading{std::chrono::system_clock::now(), c.count, {0, 0}};
        EXPECT_TRUE(CountLine(reading, false).ends_with(c.text)) << CountLine(reading, false);
        EXPECT_TRUE(CountLine(reading, true).ends_with(c.json)) << CountLine(reading, true);
    }
}

// The summary's counts add up to the chips, each noun in its number; an interrupted chip is counted as one.
TEST(ResultLines, TheProductionSummaryCountsEveryChipOnce) {
    // Programmed, verified and failed are printed even when zero, while the other groups appear
    // when they have a chip. In the last case three chips split into one failed, one written
    // without verify and one lost with the link, which again adds up to three.
    const struct {
        std::vector<ChipEnd> ends;
        const char* summary;
    } cases[] = {
        {{ChipEnd::Verified}, "1 chip programmed, 1 verified, 0 failed"},
        {{}, "0 chips programmed, 0 verified, 0 failed"},
        {{ChipEnd::Verified, ChipEnd::VerifyFailed, ChipEnd::Interrupted},
         "3 chips programmed, 1 verified, 1 failed, 1 interrupted"},
        {{ChipEnd::Written, ChipEnd::NoDevice, ChipEnd::NotWritten},
         "3 chips programmed, 0 verified, 1 failed, 1 written without verify, 1 lost with the link"},
    };
    for (const auto& c : cases) {
        // A fresh tally for each case, so that no chip carries over into the next summary.
        ChipCounts counts;
        for (const ChipEnd end : c.ends) counts.Add(end);
        EXPECT_EQ(ChipSummary(counts), c.summary);
    }
}

}  // namespace
}  // namespace metercli
