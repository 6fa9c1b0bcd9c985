// Project
#include "afm/sweep_csv.h"
#include "afm/sweep_trace.h"
#include "meter/afm/worked_example.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <array>
#include <string>

namespace afm {
namespace {

// Builds a sweep whose raw samples climb by 2 a point, from 0 at point 0 to 1022 at point 511.
// Every sample differs, so a shifted or swapped point shows up, and all stay within the 1023 that
// stands for 5 V.
CSweepData Ramp() {
    std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
    for (std::size_t point = 0; point < CSweepData::POINTS; ++point) {
        const auto value = static_cast<std::uint16_t>(point * 2);
        // Low byte first: point 511 holds 1022, stored as 254 and then 3.
        block[2 * point] = static_cast<std::uint8_t>(value);
        block[2 * point + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    CSweepData data;
    data.StoreBlock(block);
    return data;
}

// Checks the trace against the settings and the samples first, then uses it as the reference for
// what comes back from the CSV text.
TEST(SweepTraceTest, ReadsBackWhatTheCsvWrites) {
    const CSweepSettings settings = afmtest::WorkedExample();
    const CSweepData data = Ramp();
    const SweepTrace trace = TraceOf(data, settings);
    ASSERT_EQ(trace.hz.size(), CSweepData::POINTS);
    for (std::uint16_t point = 0; point < CSweepData::POINTS; ++point) {
        EXPECT_EQ(trace.hz[point], settings.SweptHz(point)) << point;
        // The raw sample at a point of the ramp is 2 * point, so the expected level needs no look
        // into the data.
        EXPECT_EQ(trace.volts[point], CSweepData::SampleVolts(2 * point)) << point;
    }
    // Where the generator was: the last point is the end.
    EXPECT_EQ(trace.hz.back(), settings.EndHz());

    // Starts non-empty so that the check after parsing proves a successful read clears it.
    std::string error = "left over";
    const std::optional<SweepTrace> read = ParseSweepCsv(FormatSweepCsv(data, settings), error);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(read->hz, trace.hz);
    // The file keeps six decimals of a volt.
    for (std::size_t i = 0; i < CSweepData::POINTS; ++i) EXPECT_NEAR(read->volts[i], trace.volts[i], 5e-7) << i;
}

TEST(SweepTraceTest, RefusalsNameTheLine) {
    const std::string csv = FormatSweepCsv(Ramp(), afmtest::WorkedExample());
    const auto lineStart = [&](int number) {  // of line `number`, counted from 1
        std::size_t at = 0;
        // The line must exist: a failed find gives npos, and adding 1 wraps that to 0, the start
        // of the text.
        for (int i = 1; i < number; ++i) at = csv.find('\n', at) + 1;
        return at;
    };
    const auto replaceLine = [&](int number, const std::string& line) {
        const std::size_t from = lineStart(number);
        // The tail begins at the old line's newline, so a replacement is passed without one and
        // the later lines keep their numbers.
        return csv.substr(0, from) + line + csv.substr(csv.find('\n', from));
    };
    // Each text breaks one rule and keeps to those beside it, so the message is the expected one.
    // For example, 1100 x 5 / 1023 is 5.376344: that level matches its raw sample and fails only
    // for exceeding 5 V.
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"no comment line", csv.substr(lineStart(2)), "line 1: not a saved sweep (it starts without \"#\")"},
        {"other columns", replaceLine(2, "point,hz,raw,volts"),
         "line 2: the column names are not \"point,frequency_hz,raw,volts\""},
        {"a column short", replaceLine(5, "2,703146,4"), "line 5: expected point,frequency_hz,raw,volts"},
        {"a point out of order", replaceLine(5, "3,703146,4,0.019550"), "line 5: expected point 2"},
        {"a frequency with a sign", replaceLine(4, "1,-703135,2,0.009775"),
         "line 4: the frequency is not a whole number of hertz"},
        {"a raw sample beyond 16 bits", replaceLine(3, "0,703125,65536,0.000000"),
         "line 3: the raw sample is not a number from 0 to 65535"},
        {"a level with a comma", replaceLine(3, "0,703125,0,0,000000"), "line 3: expected point,frequency_hz,raw,volts"},
        {"a level that is no number", replaceLine(514, "511,708596,1022,x"), "line 514: the level is not a number of volts"},
        {"cut short", csv.substr(0, lineStart(514)), "line 514: the file ends after 511 points of 512"},
        {"a point too many", csv + "512,708607,0,0.000000\n", "line 515: more than 512 points"},
        // What no sweep can give.
        {"a frequency that falls", replaceLine(5, "2,703130,4,0.019550"),
         "line 5: the frequency falls from 703135 to 703130 Hz: a sweep's frequencies rise"},
        {"a first point off the start", replaceLine(3, "0,703126,0,0.000000"),
         "line 3: the frequency 703126 Hz is not in the sweep from 703125 to 708607 Hz that line 1 names"},
        {"a point beyond the end", replaceLine(514, "511,708608,1022,4.995112"),
         "line 514: the frequency 708608 Hz is not in the sweep from 703125 to 708607 Hz that line 1 names"},
        {"a level beyond full scale", replaceLine(514, "511,708596,1100,5.376344"),
         "line 514: the level 5.376344 V is beyond the detector's 5 V"},
        {"a level that is not its raw sample", replaceLine(5, "2,703146,4,0.500000"),
         "line 5: the level 0.500000 V is not the raw sample 4's 0.019550 V"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseSweepCsv(c.text, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // Line ends of CR LF must read as well as a bare LF.
    std::string crlf;
    for (const char ch : csv) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::string error;
    EXPECT_TRUE(ParseSweepCsv(crlf, error)) << error;
    // A first line that names no sweep leaves the rows to speak for themselves.
    EXPECT_TRUE(ParseSweepCsv(replaceLine(1, "# exported by hand"), error)) << error;
    // Both limits are allowed: raw 1023 is exactly 5 V, and 708596 Hz repeats point 510's
    // truncated frequency (703125 + 510 x 10.7288), which is not a fall.
    EXPECT_TRUE(ParseSweepCsv(replaceLine(514, "511,708596,1023,5.000000"), error)) << error;
}

}  // namespace
}  // namespace afm
