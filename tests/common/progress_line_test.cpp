// Project
#include "common/progress_line.h"
#include "support/comma_locale.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace {

using namespace std::chrono_literals;
using cli::FormatProgressLine;

// Thirteen columns wide, which the widths in the narrow-terminal cases are counted from.
constexpr char kLabel[] = "WRITE TO CHIP";
// Wider than the longest line expected here, so nothing is dropped for lack of room and the cases
// test the figures alone.
constexpr int kWideTerminal = 200;
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

// Counts the columns of UTF-8 text by skipping continuation bytes, whose top two bits are 10, so
// the two bytes of an Ä count once. The mask gives the same result whether char is signed or not.
int Columns(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST(ProgressLineTest, ShowsShareRateAndTimeLeft) {
    // Shares and bar cells are rounded down: 100 of 256 is 39.06 %, and that share of 20 cells is
    // 7.8, so 7 are filled. Rates are rounded to the nearest, so 10236 bytes in 10 s, 1023.6 B/s,
    // already move on to KiB. The case just under 2^60 catches a product with 100 that overflows
    // 64 bits, and a double that rounds the share up to full. More done than the total, or a total
    // of zero, counts as finished.
    const struct Case {
        std::uint64_t done;
        std::uint64_t total;
        std::chrono::steady_clock::duration elapsed;
        std::string line;
    } cases[] = {
        {12 * kKiB, 24 * kKiB, 10s, "WRITE TO CHIP [##########..........]  50%  1.2 KiB/s  0:10 left"},
        // No rate yet: nothing done, or too short a time to tell.
        {0, 256, 5s, "WRITE TO CHIP [....................]   0%  --  -- left"},
        {100, 256, 199ms, "WRITE TO CHIP [#######.............]  39%  --  -- left"},
        // From 0.2 s on; the time left rounded up, so 0:00 only at the end.
        {100, 256, 200ms, "WRITE TO CHIP [#######.............]  39%  500 B/s  0:01 left"},
        // Full only when done.
        {255, 256, 1s, "WRITE TO CHIP [###################.]  99%  255 B/s  0:01 left"},
        {65535, 65536, 1s, "WRITE TO CHIP [###################.]  99%  64.0 KiB/s  0:01 left"},
        {(std::uint64_t{1} << 60) - 1, std::uint64_t{1} << 60, 0s,
         "WRITE TO CHIP [###################.]  99%  --  -- left"},
        {256, 256, 1s, "WRITE TO CHIP [####################] 100%  256 B/s  0:00 left"},
        {300, 256, 1s, "WRITE TO CHIP [####################] 100%  300 B/s  0:00 left"},
        {0, 0, 1s, "WRITE TO CHIP [####################] 100%  --  -- left"},
        // The unit changes where the figure would print as 1024.
        {1023, 2046, 1s, "WRITE TO CHIP [##########..........]  50%  1023 B/s  0:01 left"},
        {10236, 20472, 10s, "WRITE TO CHIP [##########..........]  50%  1.0 KiB/s  0:10 left"},
        {1048535, 2097070, 1s, "WRITE TO CHIP [##########..........]  50%  1.0 MiB/s  0:01 left"},
        {3 * kMiB, 6 * kMiB, 2s, "WRITE TO CHIP [##########..........]  50%  1.5 MiB/s  0:02 left"},
        // m:ss below an hour, h:mm:ss from there to 99:59:59, beyond that not told.
        {kKiB, kKiB + 3599 * kKiB, 1s, "WRITE TO CHIP [....................]   0%  1.0 KiB/s  59:59 left"},
        {kKiB, kKiB + 3600 * kKiB, 1s, "WRITE TO CHIP [....................]   0%  1.0 KiB/s  1:00:00 left"},
        {kKiB, kKiB + 3725 * kKiB, 1s, "WRITE TO CHIP [....................]   0%  1.0 KiB/s  1:02:05 left"},
        {1, 1 + 359999, 1s, "WRITE TO CHIP [....................]   0%  1 B/s  99:59:59 left"},
        {1, 1 + 360000, 1s, "WRITE TO CHIP [....................]   0%  1 B/s  -- left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatProgressLine(c.done, c.total, c.elapsed, kWideTerminal, kLabel), c.line)
            << c.done << " of " << c.total;
    }
}

TEST(ProgressLineTest, RateKeepsAFullStopUnderACommaLocale) {
    // Held in a variable so that it lives through the call below. Where no such locale is
    // installed the test would prove nothing, so it is skipped.
    const testsupport::CommaLocale locale;
    if (!locale.Name()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
    EXPECT_EQ(FormatProgressLine(12 * kKiB, 24 * kKiB, 10s, kWideTerminal, kLabel),
              "WRITE TO CHIP [##########..........]  50%  1.2 KiB/s  0:10 left");
}

// The last column stays free; the bar gives way first, then the time left, the rate and the label's end.
TEST(ProgressLineTest, NarrowTerminalsDropTheLeastUsefulPartsFirst) {
    // The full line takes 63 columns: 13 for the label, 1 for the gap, 22 for the bar, 5 for the
    // share and 11 each for the rate and the time left. Each column below 64 costs the bar a cell,
    // until 49 leaves five; at 48 the whole bar goes. The rest takes 40 columns and so needs 41.
    const struct Case {
        int columns;
        std::string label;
        std::string line;
    } cases[] = {
        {64, kLabel, "WRITE TO CHIP [##########..........]  50%  1.2 KiB/s  0:10 left"},
        {63, kLabel, "WRITE TO CHIP [#########..........]  50%  1.2 KiB/s  0:10 left"},
        {49, kLabel, "WRITE TO CHIP [##...]  50%  1.2 KiB/s  0:10 left"},
        {48, kLabel, "WRITE TO CHIP  50%  1.2 KiB/s  0:10 left"},
        {41, kLabel, "WRITE TO CHIP  50%  1.2 KiB/s  0:10 left"},
        {40, kLabel, "WRITE TO CHIP  50%  1.2 KiB/s"},
        {19, kLabel, "WRITE TO CHIP  50%"},
        {18, kLabel, "WRITE TO CHI  50%"},
        {7, kLabel, "W  50%"},
        {6, kLabel, "50%"},
        {3, kLabel, "50"},
        {1, kLabel, ""},
        {0, kLabel, ""},
        {-1, kLabel, ""},
        // A character of the label counts one column, and is never cut in two.
        {23, "ZÄHLEN", "ZÄHLEN  50%  1.2 KiB/s"},
        {9, "ZÄHLEN", "ZÄH  50%"},
        {50, "", "[##########..........]  50%  1.2 KiB/s  0:10 left"},
        {20, "", " 50%  1.2 KiB/s"},
        {8, "", "50%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatProgressLine(12 * kKiB, 24 * kKiB, 10s, c.columns, c.label), c.line)
            << c.columns << " columns";
    }
}

TEST(ProgressLineTest, NeverReachesTheLastColumn) {
    // Nothing done gives no rate, 100 KiB in an hour leaves about 654 hours, too long to be told,
    // and 64 MiB is the finished line.
    for (const std::uint64_t done : {std::uint64_t{0}, 100 * kKiB, 64 * kMiB}) {
        int previousWidth = 0;
        for (int columns = 0; columns <= 120; ++columns) {
            const std::string line = FormatProgressLine(done, 64 * kMiB, 1h, columns, kLabel);
            // With zero columns the bound is raised to 1, which demands an empty line.
            EXPECT_LT(Columns(line), std::max(columns, 1)) << done << " done, " << columns << " columns";
            // Catches a part that is dropped at one width although it was shown at a narrower one.
            EXPECT_GE(Columns(line), previousWidth) << done << " done, " << columns << " columns";
            previousWidth = Columns(line);
        }
    }
}

TEST(ProgressThrottleTest, DrawsTheFirstAndFinalPositionsAndOtherwiseAtMostEveryInterval) {
    // The first question comes at the clock's zero point, so a throttle that took a zero time for
    // its last drawing would fail the first step.
    const std::chrono::steady_clock::time_point start{};
    const struct Step {
        std::chrono::milliseconds at;
        std::uint64_t done;
        bool due;
    } steps[] = {
        {0ms, 0, true},     // the first
        {50ms, 10, false},
        {99ms, 20, false},
        {100ms, 30, true},  // an interval after the last drawing, not after the last question
        {150ms, 40, false},
        {199ms, 50, false},
        {200ms, 60, true},
        {210ms, 100, true},  // the final position, however soon
        {220ms, 100, true},
    };
    // The times in the table are written for this interval; another one should stop the build here
    // and not fail single steps.
    static_assert(cli::CProgressThrottle::kRedrawInterval == 100ms);
    // One throttle answers all the steps in order, because each answer depends on when it last
    // said yes.
    cli::CProgressThrottle throttle;
    for (const Step& step : steps) {
        EXPECT_EQ(throttle.IsRedrawDue(step.done, 100, start + step.at), step.due) << "at " << step.at.count() << " ms";
    }
}

}  // namespace
