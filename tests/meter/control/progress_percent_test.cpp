/*
 * Checks the percentage worked out from a progress bar's range and position, and its text form.
 */
#include "control/progress_percent.h"

#include <gtest/gtest.h>

namespace control {
namespace {

// Position 150 of 0..100 wraps to 50, yet 100 itself stays 100. In the last case, 1000000000 times
// 100 would overflow a 32-bit int.
TEST(ProgressPercent, FollowsTheBarWithWrapPastTheEnd) {
    struct Case {
        int lower, upper, position, percent;
    } cases[] = {
        {0, 1000, 370, 37}, {0, 100, 100, 100}, {0, 100, 150, 50}, {0, 100, 0, 0},
        {0, 100, 99, 99},   {0, 3, 1, 33},      {10, 20, 15, 50},  {0, 65535, 65535, 100},
        {0, 0, 0, 100},     {5, 5, 4, 0},       {0, 2000000000, 1000000000, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercent(c.lower, c.upper, c.position), c.percent)
            << c.lower << ".." << c.upper << " at " << c.position;
    EXPECT_EQ(FormatPercent(37), "37%");
}

}  // namespace
}  // namespace control
