// Project
#include "afm/sweep_averager.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <vector>

namespace afm {
namespace {

using Sweep = std::vector<double>;

// Copies the result into a vector so that EXPECT_EQ compares length and elements together. Begin
// and end come from two calls, so both must refer to the same storage.
Sweep ResultOf(const CSweepAverager& averager) { return Sweep(averager.Result().begin(), averager.Result().end()); }

TEST(SweepAveragerTest, ModesOverSuccessiveSweeps) {
    // The means of these values are exact in binary, so plain equality works on doubles. The first
    // value over the last four blocks gives (3 + 5 + 7 + 9) / 4 = 6.
    const Sweep blocks[] = {{1, 8, 0.5}, {3, 2, 0.25}, {5, 4, 1}, {7, 6, 2}, {9, 0, 4}};
    const struct {
        const char* name;
        HoldMode mode;
        int count;
        int sweepsAdded;
        Sweep result;
        // Average counts the blocks still in the ring, so five adds at count 4 give 4. The holds
        // count each add, and Off stays at 1.
        int sweeps;
    } cases[] = {
        {"average of 4 is the mean of 4 blocks", HoldMode::Average, 4, 4, {4, 5, 0.9375}, 4},
        {"a fifth block drops the oldest", HoldMode::Average, 4, 5, {6, 3, 1.8125}, 4},
        {"average before the ring is full", HoldMode::Average, 4, 2, {2, 5, 0.375}, 2},
        {"the ring of one is the last block", HoldMode::Average, 1, 3, {5, 4, 1}, 1},
        {"max hold", HoldMode::MaxHold, 1, 5, {9, 8, 4}, 5},
        {"min hold", HoldMode::MinHold, 1, 5, {1, 0, 0.25}, 5},
        {"off shows the last block", HoldMode::Off, 1, 5, {9, 0, 4}, 1},
    };
    for (const auto& c : cases) {
        CSweepAverager averager;
        averager.SetMode(c.mode, c.count);
        for (int i = 0; i < c.sweepsAdded; ++i) averager.Add(blocks[i]);
        EXPECT_EQ(ResultOf(averager), c.result) << c.name;
        EXPECT_EQ(averager.Sweeps(), c.sweeps) << c.name;
    }
}

TEST(SweepAveragerTest, ResetAndChangesStartAfresh) {
    CSweepAverager averager;
    averager.SetMode(HoldMode::MaxHold, 1);
    averager.Add(Sweep{5, 5});
    // Without the reset, max hold would keep {5, 5} over the smaller {1, 2} added next.
    averager.Reset();
    EXPECT_TRUE(averager.Result().empty());
    averager.Add(Sweep{1, 2});
    EXPECT_EQ(ResultOf(averager), (Sweep{1, 2}));

    // A new mode or count, or a sweep of another length, forgets what came before.
    averager.SetMode(HoldMode::Average, 2);
    // Had {1, 2} survived the change of mode, the mean would be {2.5, 3}.
    averager.Add(Sweep{4, 4});
    EXPECT_EQ(ResultOf(averager), (Sweep{4, 4}));
    averager.Add(Sweep{1, 2, 3});
    EXPECT_EQ(ResultOf(averager), (Sweep{1, 2, 3}));
    EXPECT_EQ(averager.Sweeps(), 1);
    // The same mode and count again keep it.
    averager.SetMode(HoldMode::Average, 2);
    EXPECT_EQ(averager.Sweeps(), 1);
    averager.SetMode(HoldMode::Average, 1000);
    EXPECT_EQ(averager.Count(), CSweepAverager::COUNT_MAX);
}

// Hours of averaging: the running sum must not drift from the mean of the ring.
TEST(SweepAveragerTest, RunningSumDoesNotDrift) {
    CSweepAverager averager;
    averager.SetMode(HoldMode::Average, 3);
    // Near 1e9 a double has steps of about 1e-7, so adding and later subtracting such a value
    // spoils the low digits of 0.1. Three more sweeps then push the last 1e9 out of the ring.
    for (int i = 0; i < 100'000; ++i) averager.Add(Sweep{i % 2 == 0 ? 1e9 : 0.1});
    averager.Add(Sweep{0.1});
    averager.Add(Sweep{0.1});
    averager.Add(Sweep{0.1});
    EXPECT_DOUBLE_EQ(averager.Result()[0], 0.1);
}

}  // namespace
}  // namespace afm
