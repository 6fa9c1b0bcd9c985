// Project
#include "afm/sweep_data.h"
#include "meter/afm/worked_example.h"
#include "support/comma_locale.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace afm {
namespace {

constexpr std::size_t kBlockBytes = protocol::SWEEP_REPLY_BYTES;
// The highest valid index; POINTS itself is already outside the block.
constexpr std::uint16_t kLastPoint = CSweepData::POINTS - 1;

using afmtest::WorkedExample;

// Puts CRLF between the lines but none after the last, which is how the readouts are expected to
// end.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text.substr(0, text.size() - 2);
}

// A block of one level everywhere, with byte pairs placed at some points.
using Block = std::array<std::uint8_t, kBlockBytes>;
// Writes each sample low byte first, the order StoreBlock expects: level 500 is 0x01F4 and goes in
// as 0xF4, 0x01.
Block FlatBlock(std::uint16_t level) {
    Block block{};
    for (std::size_t i = 0; i < kBlockBytes; i += 2) {
        block[i] = static_cast<std::uint8_t>(level);
        block[i + 1] = static_cast<std::uint8_t>(level >> 8);
    }
    return block;
}
// Takes the two bytes rather than a level, so a test states the byte order itself instead of
// relying on a conversion.
void Place(Block& block, std::size_t point, std::uint8_t low, std::uint8_t high) {
    block[2 * point] = low;
    block[2 * point + 1] = high;
}

// Line `index` of a readout, without its line break.
std::string LineOf(const std::string& text, std::size_t index) {
    // The index must name a line that exists. Past the last one, find returns npos, adding 2 wraps
    // it to 1, and the search would go on from near the start of the text.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < index; ++i) begin = text.find("\r\n", begin) + 2;
    // On the last line find returns npos, and the huge count that results makes substr run to the
    // end of the text.
    return text.substr(begin, text.find("\r\n", begin) - begin);
}

// The readouts of the start-up curve with the worked example's sweep.
const std::string kStartUpMarkerText = Lines(
    {"F - 703125 Hz", "L - 2.502444 V ", "Start:703125 Hz", "End:708607 Hz", "Delta:5482 Hz", "Gain - 1.0   "});
// Worked from the landmarks of the curve: level 998 at point 8 is 998 x 5 / 1023 = 4.877810 V, and
// its frequency is 703125 + 8 x 5482 / 512 = 703210 Hz, rounded down. The minimum is level 25 at
// point 168.
const std::string kStartUpExtremesText = Lines({"Max:4.877810 V", "F:703210 Hz", "Min:0.122190 V", "F:704923 Hz"});

TEST(SweepDataTest, StartUpCurveReadouts) {
    CSweepData data;
    data.FillDemoCurve();
    EXPECT_EQ(data.FormatMarkerText(WorkedExample()), kStartUpMarkerText);
    EXPECT_EQ(data.FormatExtremesText(WorkedExample()), kStartUpExtremesText);
}

TEST(SweepDataTest, ReadoutsKeepTheFullStopUnderADecimalComma) {
    const testsupport::CommaLocale locale;
    // Without a comma locale on the machine the comparison would pass without proving anything, so
    // the test is skipped.
    if (!locale.Name()) GTEST_SKIP() << testsupport::NO_COMMA_LOCALE;
    CSweepData data;
    data.FillDemoCurve();
    EXPECT_EQ(data.FormatMarkerText(WorkedExample()), kStartUpMarkerText) << "under " << *locale.Name();
    EXPECT_EQ(data.FormatExtremesText(WorkedExample()), kStartUpExtremesText) << "under " << *locale.Name();
}

TEST(SweepDataTest, StartUpCurveLandmarks) {
    CSweepData data;
    data.FillDemoCurve();
    const std::pair<std::size_t, std::uint16_t> landmarks[] = {
        {0, 512}, {1, 609}, {8, 998}, {160, 511}, {168, 25}, {320, 512}};
    for (const auto& [point, level] : landmarks) {
        EXPECT_EQ(data.RawSample(point), level) << "point " << point;
        // Plot and raw values agree here because these levels all fit in 10 bits.
        EXPECT_EQ(data.PlotSample(point), level) << "point " << point;
    }
    const Extremes extremes = data.FindExtremes();
    EXPECT_EQ(extremes.maxValue, 998);
    EXPECT_EQ(extremes.maxIndex, 8);
    EXPECT_EQ(extremes.minValue, 25);
    EXPECT_EQ(extremes.minIndex, 168);
}

TEST(SweepDataTest, FirstByteOfEachPairIsTheLowByte) {
    struct SampleCase {
        std::uint8_t low;
        std::uint8_t high;
        // The raw value is low + 256 x high, so 0xFF, 0x03 gives 255 + 768 = 1023. The plotted
        // value keeps its low 10 bits, which turns 1024 into 0, while the level line converts the
        // raw value.
        std::uint16_t raw;
        std::uint16_t plotted;
        const char* levelLine;
    };
    const SampleCase cases[] = {
        {0xFF, 0x03, 1023, 1023, "L - 5.000000 V "},
        {0x00, 0x02, 512, 512, "L - 2.502444 V "},
        {0xFF, 0xFF, 65535, 1023, "L - 320.307918 V "},  // the plot sees the detector's 10 bits only
        {0x00, 0x04, 1024, 0, "L - 5.004888 V "},
        {0x01, 0x00, 1, 1, "L - 0.004888 V "},
    };
    // The first, an inner and the last point, so that an indexing slip at either end of the block
    // shows up.
    for (const std::uint16_t point : {std::uint16_t{0}, std::uint16_t{37}, kLastPoint}) {
        for (const SampleCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "point " << point << ", raw " << c.raw);
            // The other samples are zero, so a read from a neighbouring point cannot pass for the
            // placed value.
            Block block = FlatBlock(0);
            Place(block, point, c.low, c.high);
            CSweepData data;
            data.StoreBlock(block);
            EXPECT_EQ(data.RawSample(point), c.raw);
            EXPECT_EQ(data.PlotSample(point), c.plotted);
            CSweepSettings settings = WorkedExample();
            settings.marker = point;
            EXPECT_EQ(LineOf(data.FormatMarkerText(settings), 1), c.levelLine);
        }
    }
}

TEST(SweepDataTest, MarkerReadoutFollowsTheMarker) {
    CSweepData data;
    data.FillDemoCurve();
    CSweepSettings settings = WorkedExample();
    settings.marker = 256;
    // The gain appears only in its own line; the level stays 252 x 5 / 1023 = 1.231672 V, not
    // multiplied by 2.5.
    settings.gain = 2.5;
    const std::string text = data.FormatMarkerText(settings);
    EXPECT_EQ(LineOf(text, 0), "F - 705866 Hz");
    EXPECT_EQ(LineOf(text, 1), "L - 1.231672 V ");  // level 252
    EXPECT_EQ(LineOf(text, 5), "Gain - 2.5   ");
}

TEST(SweepDataTest, AllZeroBlockNamesTheFirstPointForBoth) {
    CSweepData data;
    // Fills the data first, so that the zero block has to replace it: a leftover sample of the
    // curve would show up as a maximum above 0.
    data.FillDemoCurve();
    data.StoreBlock(FlatBlock(0));
    const Extremes extremes = data.FindExtremes();
    EXPECT_EQ(extremes.maxValue, 0);
    EXPECT_EQ(extremes.maxIndex, 0);
    EXPECT_EQ(extremes.minValue, 0);
    EXPECT_EQ(extremes.minIndex, 0);
    EXPECT_EQ(data.FormatExtremesText(WorkedExample()),
              Lines({"Max:0.000000 V", "F:703125 Hz", "Min:0.000000 V", "F:703125 Hz"}));
}

TEST(SweepDataTest, ExtremesNameTheFirstOfEqualLevels) {
    // 500 everywhere, then 900 at points 10 and 300 and 100 at points 20 and 400; and a flat block.
    Block peaks = FlatBlock(500);
    // Low byte first: 0x84 + 256 x 0x03 = 132 + 768 = 900.
    Place(peaks, 10, 0x84, 0x03);
    Place(peaks, 300, 0x84, 0x03);
    Place(peaks, 20, 100, 0);
    Place(peaks, 400, 100, 0);
    CSweepData data;
    data.StoreBlock(peaks);
    Extremes extremes = data.FindExtremes();
    EXPECT_EQ(extremes.maxValue, 900);
    EXPECT_EQ(extremes.maxIndex, 10);
    EXPECT_EQ(extremes.minValue, 100);
    EXPECT_EQ(extremes.minIndex, 20);
    const CSweepSettings settings = WorkedExample();
    const std::string text = data.FormatExtremesText(settings);
    EXPECT_EQ(LineOf(text, 1), "F:" + std::to_string(settings.PointHz(10)) + " Hz");
    EXPECT_EQ(LineOf(text, 3), "F:" + std::to_string(settings.PointHz(20)) + " Hz");

    // The whole 16 bits count: 0xFFFF beats any 10-bit level, and a level of 0xFFFF everywhere is both.
    Place(peaks, 450, 0xFF, 0xFF);
    // Place changed only the local array, so the block has to be stored again before the data sees
    // the new sample.
    data.StoreBlock(peaks);
    extremes = data.FindExtremes();
    EXPECT_EQ(extremes.maxValue, 0xFFFF);
    EXPECT_EQ(extremes.maxIndex, 450);
    EXPECT_EQ(LineOf(data.FormatExtremesText(settings), 0), "Max:320.307918 V");
    data.StoreBlock(FlatBlock(0xFFFF));
    extremes = data.FindExtremes();
    EXPECT_EQ(extremes.maxIndex, 0);
    EXPECT_EQ(extremes.minValue, 0xFFFF);
    EXPECT_EQ(extremes.minIndex, 0);
}

TEST(SweepDataTest, FrequenciesPrintAsSigned32BitNumbers) {
    // A 4 GHz clock with the start word at its top: the start reads above 2^31 and the end word wraps.
    CSweepSettings settings;
    // The start word 2^32 - 1 gives 3999999999 Hz after rounding down. The end word lies 511 steps
    // of 1 further and wraps to 510, which is 474 Hz.
    settings.referenceClockHz = 4'000'000'000;
    settings.startBytes = {0xFF, 0xFF, 0xFF, 0xFF};
    settings.stepBytes = {0, 0, 1};
    ASSERT_EQ(settings.StartHz(), 3'999'999'999u);
    ASSERT_EQ(settings.EndHz(), 474u);
    CSweepData data;
    data.StoreBlock(FlatBlock(0));
    const std::string text = data.FormatMarkerText(settings);
    // 3999999999 - 2^32 = -294967297.
    EXPECT_EQ(LineOf(text, 0), "F - -294967297 Hz");
    EXPECT_EQ(LineOf(text, 2), "Start:-294967297 Hz");
    EXPECT_EQ(LineOf(text, 3), "End:474 Hz");
    EXPECT_EQ(LineOf(text, 4), "Delta:294967771 Hz");  // -3999999525 in 32 bits

    // The falling sweep's points: i x delta divided as an unsigned number.
    const std::pair<std::uint16_t, const char*> points[] = {{1, "F - -302779797 Hz"}, {kLastPoint, "F - 7812973 Hz"}};
    for (const auto& [point, line] : points) {
        // Point 1 lies -3999999525 / 512 = -7812499.07 Hz from the start. The unsigned division
        // rounds this down to -7812500, giving 3992187499 Hz, printed as -302779797. A signed
        // division would truncate towards zero and end one hertz higher.
        settings.marker = point;
        EXPECT_EQ(LineOf(data.FormatMarkerText(settings), 0), line);
    }
}

TEST(SweepDataTest, PointsOutsideTheBlockReadNothing) {
    CSweepData data;
    // With all bits set in the block, a 0 further down can only mean that the index was recognised
    // as outside it.
    data.StoreBlock(FlatBlock(0xFFFF));
    EXPECT_EQ(data.RawSample(kLastPoint), 0xFFFF);
    EXPECT_EQ(data.RawSample(CSweepData::POINTS), 0);
    EXPECT_EQ(data.PlotSample(CSweepData::POINTS), 0);
}

}  // namespace
}  // namespace afm
