// Project
#include "afm/plot_frame.h"
#include "afm/sweep_settings.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

namespace afm {
namespace {

// The plot area is 512 x 256 dialog units: 768 x 416 pixels.
constexpr int kPlotWidth = 768;
constexpr int kPlotHeight = 416;

// The range is 1024 / gain with the fraction dropped: 1024 / 0.3 = 3413.3 gives 3413. A higher
// gain means a smaller range, so the curve is drawn taller. Zero, negative and NaN gains get the
// widest range, 10240, and a gain of 100 gets the same 204 as a gain of 5.
TEST(PlotFrameTest, GainZoomsTheFrame) {
    const std::pair<double, int> cases[] = {
        {1.0, PLOT_FULL_RANGE}, {2.0, 512}, {0.5, 2048}, {0.3, 3413}, {5.0, 204}, {0.1, 10240},
        // Outside the track bar's range, as the settings file is limited on loading.
        {0.0, 10240}, {-1.0, 10240}, {1e-300, 10240}, {std::numeric_limits<double>::quiet_NaN(), 10240},
        {100.0, 204},
    };
    for (const auto& [gain, yRange] : cases) EXPECT_EQ(YRangeForGain(gain), yRange) << "gain " << gain;
}

// The highest value drawn is one below the range, so 512 in a range of 512 becomes 511. A range of
// 0 must give 0, since 0 - 1 would wrap to 65535 in 16 bits.
TEST(PlotFrameTest, HeightsAreCutFlatAtTheTopEdge) {
    struct ClipCase {
        std::uint16_t height;
        int yRange;
        std::uint16_t drawn;
    };
    const ClipCase cases[] = {
        {0, 512, 0}, {511, 512, 511}, {512, 512, 511}, {1023, 512, 511}, {65535, 512, 511},
        {1023, PLOT_FULL_RANGE, 1023}, {1023, 10240, 1023}, {300, 204, 203},
        {5, 0, 0},  // no frame: nothing above the bottom edge
    };
    for (const ClipCase& c : cases) {
        EXPECT_EQ(ClipHeight(c.height, c.yRange), c.drawn) << c.height << " in " << c.yRange;
    }
}

TEST(PlotFrameTest, GridLinesAtTruncatedFractions) {
    const std::array<int, GRID_VERTICAL_LINES> vertical = VerticalGridX();
    const std::pair<std::size_t, int> verticalCases[] = {{0, 0}, {1, 26}, {10, 269}, {18, 485}, {19, PLOT_POINTS}};
    for (const auto& [k, x] : verticalCases) EXPECT_EQ(vertical[k], x) << "vertical line " << k;

    struct HorizontalCase {
        int yRange;
        std::size_t k;
        int y;
    };
    const HorizontalCase horizontalCases[] = {
        {PLOT_FULL_RANGE, 0, 0}, {PLOT_FULL_RANGE, 1, 113}, {PLOT_FULL_RANGE, 9, PLOT_FULL_RANGE},
        {10240, 4, 4551}, {10240, 9, 10240}, {204, 5, 113}, {3413, 8, 3033},
    };
    for (const HorizontalCase& c : horizontalCases) {
        EXPECT_EQ(HorizontalGridY(c.yRange)[c.k], c.y) << "line " << c.k << " in " << c.yRange;
    }
}

// x scales by width / 512, and y is scaled by height / range, cut, then subtracted from the height
// because device rows count downwards. For y = 203 in 204, 203 x 416 / 204 = 413.96 is cut to 413,
// which gives row 3. Cutting before the subtraction is what puts y = 1 on row 416 and not 415.
TEST(PlotFrameTest, LogicalPointsMapOntoTheClientArea) {
    struct MapCase {
        int width;
        int height;
        int yRange;
        int x;
        int y;
        int deviceX;
        int deviceY;
    };
    const MapCase cases[] = {
        {kPlotWidth, kPlotHeight, PLOT_FULL_RANGE, 0, 0, 0, kPlotHeight},  // just below the area
        {kPlotWidth, kPlotHeight, PLOT_FULL_RANGE, 512, 1024, kPlotWidth, 0},
        {kPlotWidth, kPlotHeight, PLOT_FULL_RANGE, 511, 1023, 766, 1},
        {kPlotWidth, kPlotHeight, PLOT_FULL_RANGE, 1, 1, 1, 416},
        {kPlotWidth, kPlotHeight, 204, 256, 203, 384, 3},
        {kPlotWidth, kPlotHeight, 10240, 100, 10239, 150, 1},
        // Products beyond 32 bits.
        {10'000'000, 1'000'000, 10240, 511, 10239, 9'980'468, 98},
        // No frame to map into: the bottom edge, and no division by zero.
        {kPlotWidth, kPlotHeight, 0, 0, 500, 0, kPlotHeight},
    };
    for (const MapCase& c : cases) {
        // The checks below print just the coordinate, so the trace adds the area and range that
        // tell the cases apart.
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " / " << c.yRange);
        const CPlotFrame frame(c.width, c.height, c.yRange);
        EXPECT_EQ(frame.DeviceX(c.x), c.deviceX) << "x " << c.x;
        EXPECT_EQ(frame.DeviceY(c.y), c.deviceY) << "y " << c.y;
    }
}

TEST(PlotFrameTest, PointerPositionNamesAPointOfTheBlock) {
    // With a left edge other than 0, the result is right only if the edge is subtracted first.
    constexpr int kLeft = 10;
    constexpr int kRight = kLeft + kPlotWidth;
    // The point is the offset x 512 / 768, cut: an offset of 2 gives 1.33, so 1. At the right edge
    // that would be 512, one past the block, hence the limit. Subtracting 10 from the smallest int
    // would overflow an int.
    const std::pair<int, std::uint16_t> cases[] = {
        {kLeft, 0}, {kLeft + 1, 0}, {kLeft + 2, 1}, {kLeft + kPlotWidth / 2, 256}, {kRight - 1, MARKER_MAX},
        // Outside the plot the marker still lands on the block.
        {kLeft - 1, 0}, {kRight, MARKER_MAX}, {std::numeric_limits<int>::min(), 0},
        {std::numeric_limits<int>::max(), MARKER_MAX},
    };
    for (const auto& [x, marker] : cases) EXPECT_EQ(MarkerForX(x, kLeft, kRight), marker) << "x " << x;
    // Equal edges leave a width of 0 to divide by; the answer must be point 0.
    EXPECT_EQ(MarkerForX(kLeft, kLeft, kLeft), 0);  // a plot of no width
}

}  // namespace
}  // namespace afm
