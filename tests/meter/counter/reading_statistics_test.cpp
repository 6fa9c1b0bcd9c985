// Project
#include "counter/reading_series.h"
#include "counter/reading_statistics.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cmath>
#include <vector>

namespace counter {
namespace {

// Expected values computed with Python's exact fractions: mean, sample standard deviation (n - 1), and the
// Allan deviation sqrt(sum (f[i+1] - f[i])^2 / (2 (n - 1))) in hertz and over the mean.
struct StatisticsCase {
    const char* name;
    std::vector<double> readings;
    double mean, deviation, minimum, maximum, allan, fractionalAllan;
};

const StatisticsCase kCases[] = {
    // A 10 MHz signal read to a tenth of a hertz (10 s gate): the spread is tiny beside the value.
    {"tenth of a hertz at 10 MHz",
     {10000000.1, 10000000.3, 9999999.8, 10000000.0, 10000000.4, 9999999.9},
     10000000.083333334, 0.23166067138525406, 9999999.8, 10000000.4, 0.2720294101747089, 2.7202940790779712e-08},
    {"audio tone", {1000, 1010, 990, 1005}, 1001.25, 8.539125638299666, 990, 1010, 10.9924216318941,
     0.010978698259070262},
    // The top of the 10 ms gate on the 10:1 input, in steps of its resolution.
    {"16.7 GHz in kilohertz steps", {16777215000.0, 16777216000.0, 16777217000.0}, 16777216000.0, 1000.0,
     16777215000.0, 16777217000.0, 707.1067811865476, 4.2146848510894035e-08},
};

TEST(ReadingStatisticsTest, MatchesValuesComputedIndependently) {
    for (const StatisticsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CReadingStatistics statistics;
        for (double reading : c.readings) statistics.Add(reading);
        const auto near = [](double actual, double expected) {
            EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-9 + 1e-12);
        };
        EXPECT_EQ(statistics.Count(), c.readings.size());
        near(*statistics.Mean(), c.mean);
        near(*statistics.StandardDeviation(), c.deviation);
        near(*statistics.Minimum(), c.minimum);
        near(*statistics.Maximum(), c.maximum);
        near(*statistics.AllanDeviation(), c.allan);
        near(*statistics.FractionalAllanDeviation(), c.fractionalAllan);
    }
}

TEST(ReadingStatisticsTest, DeviationsWaitForASecondReading) {
    CReadingStatistics statistics;
    EXPECT_FALSE(statistics.Mean());
    statistics.Add(5.0);
    EXPECT_EQ(*statistics.Mean(), 5.0);
    EXPECT_EQ(*statistics.Minimum(), 5.0);
    EXPECT_FALSE(statistics.StandardDeviation());
    EXPECT_FALSE(statistics.AllanDeviation());
}

constexpr CounterChoices kOneSecond{1, 0};
constexpr CounterChoices kHundredMilliseconds{2, 0};

CounterReading Reading(std::uint32_t count, CounterChoices choices) { return {{}, count, choices}; }

TEST(ReadingSeriesTest, AChangeOfGateStartsAgainAndLeavesOutReadingsOfTheOldGate) {
    CReadingSeries series(kOneSecond);
    for (std::uint32_t count : {1000u, 1002u, 1001u}) EXPECT_TRUE(series.Add(Reading(count, kOneSecond)));
    EXPECT_EQ(series.Statistics().Count(), 3u);

    series.Restart(kHundredMilliseconds);
    EXPECT_EQ(series.Statistics().Count(), 0u);
    EXPECT_TRUE(series.Recent().empty());
    // Still measured with the 1 s gate when the user changed it.
    EXPECT_FALSE(series.Add(Reading(1003, kOneSecond)));
    EXPECT_TRUE(series.Add(Reading(100, kHundredMilliseconds)));
    EXPECT_EQ(series.Statistics().Count(), 1u);
    EXPECT_EQ(*series.Statistics().Mean(), 1000.0);  // 100 counts in 100 ms
}

// A full-scale count would hold the mean at the counter's top with no spread; the run and the chart go on
// around it.
TEST(ReadingSeriesTest, ACountOverRangeIsLeftOutOfTheStatisticsAndTheChart) {
    CReadingSeries series(kOneSecond);
    EXPECT_TRUE(series.Add(Reading(1000, kOneSecond)));
    EXPECT_FALSE(series.Add(Reading(0xFFFFFF, kOneSecond)));
    EXPECT_TRUE(series.Add(Reading(1002, kOneSecond)));
    EXPECT_EQ(series.Statistics().Count(), 2u);
    EXPECT_EQ(series.Statistics().Maximum(), 1002.0);
    EXPECT_EQ(series.Recent(), (std::deque<double>{1000, 1002}));
}

TEST(ReadingSeriesTest, TheStripChartKeepsTheLatestReadings) {
    CReadingSeries series(kOneSecond);
    const std::uint32_t total = CReadingSeries::RECENT_READINGS + 5;
    for (std::uint32_t count = 0; count < total; ++count) ASSERT_TRUE(series.Add(Reading(count, kOneSecond)));
    ASSERT_EQ(series.Recent().size(), CReadingSeries::RECENT_READINGS);
    EXPECT_EQ(series.Recent().front(), 5.0);
    EXPECT_EQ(series.Recent().back(), total - 1.0);
    EXPECT_EQ(series.Statistics().Count(), total);
}

}  // namespace
}  // namespace counter
