// Project
#include "session/counter_model.h"
#include "support/file_lines.h"
#include "support/temp_folder.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace session {
namespace {

void Count(CCounterModel& model, std::uint32_t count, counter::CounterChoices choices = {1, 0}) {
    const std::array<std::uint8_t, 3> bytes{static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                            static_cast<std::uint8_t>(count >> 16)};
    model.StoreCount(bytes, choices.gateIndex, choices.inputIndex);
    model.ShowFrequency();
}

using testsupport::FileLines;

bool IsPauseMark(const std::string& line) { return line.size() > 4 && line.ends_with(",,,,") && line[0] == '2'; }

// Leaving the counter unread for a while is one pause mark in the log however often it is told, and the
// statistics go on without the step across the gap: mean and count take every reading, the Allan deviation
// only the steps between readings that followed each other.
TEST(CounterModelTest, APauseIsMarkedOnceAndTheRunGoesOnWithoutTheGap) {
    const testsupport::TempFolder folder;
    const auto path = folder / "counter.csv";
    CCounterModel model({1, 0});
    std::vector<std::uint32_t> shown;
    model.OnShowFrequency([&](const counter::CounterReading& reading) { shown.push_back(reading.count); });
    ASSERT_FALSE(model.StartLog(path));
    Count(model, 1000);
    Count(model, 1010);
    model.Pause();
    model.Pause();
    Count(model, 2000);
    Count(model, 2010);
    model.Pause();
    model.StopLog();
    model.Pause();

    const std::vector<std::string> lines = FileLines(path);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], counter::LOG_COLUMNS);
    EXPECT_TRUE(lines[2].ends_with(",1,1,1010,1010")) << lines[2];
    EXPECT_TRUE(IsPauseMark(lines[3])) << lines[3];
    EXPECT_TRUE(lines[4].ends_with(",1,1,2000,2000")) << lines[4];
    EXPECT_TRUE(IsPauseMark(lines[6])) << lines[6];
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{1000, 1010, 2000, 2010}));

    const counter::CReadingStatistics& statistics = model.Series().Statistics();
    EXPECT_EQ(statistics.Count(), 4u);
    EXPECT_DOUBLE_EQ(*statistics.Mean(), 1505.0);
    // Two steps of 10 Hz; the 990 Hz across the pause is none.
    EXPECT_DOUBLE_EQ(*statistics.AllanDeviation(), std::sqrt((100.0 + 100.0) / (2 * 2)));
}

// The pause mark is written as the page goes, with no page to tell: the failure reaches the model's owner,
// and the log stops.
TEST(CounterModelTest, APauseMarkThatCannotBeWrittenStopsTheLogAndIsTold) {
    const testsupport::TempFolder folder;
    const auto path = folder / "counter.csv";
    CCounterModel model({1, 0});
    std::vector<std::pair<std::filesystem::path, std::error_code>> failures;
    int changes = 0;
    model.OnLogFailure([&](const std::filesystem::path& failed, std::error_code error) { failures.emplace_back(failed, error); });
    model.OnLogChanged([&] { ++changes; });
    ASSERT_FALSE(model.StartLog(path));
    Count(model, 1000);
    std::filesystem::remove(path);
    model.Pause();

    EXPECT_FALSE(model.IsLogging());
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, path);
    EXPECT_EQ(failures[0].second, make_error_code(counter::LogError::FileRemoved));
    Count(model, 1001);
    EXPECT_EQ(model.Series().Statistics().Count(), 2u);
}

}  // namespace
}  // namespace session
