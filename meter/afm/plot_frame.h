#pragma once

// The response plot's arithmetic, apart from any painting: the logical frame of a sweep's points across and
// yRange sample units up, mapped onto the plot's client area of width x height pixels; the grid's places;
// heights limited to the frame; and the marker's point under a pointer position.

// Project
#include "protocol/reply_payloads.h"

// Standard
#include <array>
#include <cstdint>

namespace afm {

// One logical unit across per sample of the sweep; pixel arithmetic works in int.
inline constexpr auto PLOT_POINTS = static_cast<int>(protocol::SWEEP_POINTS);
inline constexpr int PLOT_FULL_RANGE = 1024;
inline constexpr int GRID_VERTICAL_LINES = 20;
inline constexpr int GRID_HORIZONTAL_LINES = 10;

// The frame's height for a gain: 1024 / gain, truncated, the gain first limited to the track bar's range
// (GAIN_MIN..GAIN_MAX) so that the height is always a usable int.
[[nodiscard]] int YRangeForGain(double gain);

// A height as drawn: limited to yRange - 1 (0 for a frame of no height).
[[nodiscard]] std::uint16_t ClipHeight(std::uint16_t height, int yRange);

// Logical x of the vertical grid lines (512 k / 19) and logical y of the horizontal ones (yRange k / 9).
[[nodiscard]] std::array<int, GRID_VERTICAL_LINES> VerticalGridX();
[[nodiscard]] std::array<int, GRID_HORIZONTAL_LINES> HorizontalGridY(int yRange);

class CPlotFrame {
public:
    CPlotFrame(int width, int height, int yRange) : m_width(width), m_height(height), m_yRange(yRange) {}

    // Device pixel of a logical point: x from the left edge, y from the bottom edge upwards. Integer
    // arithmetic with 64-bit products, truncating; a frame of no height puts every y on the bottom edge.
    [[nodiscard]] int DeviceX(int x) const;
    [[nodiscard]] int DeviceY(int y) const;

    [[nodiscard]] int Width() const { return m_width; }
    [[nodiscard]] int Height() const { return m_height; }
    [[nodiscard]] int YRange() const { return m_yRange; }

private:
    int m_width;
    int m_height;
    int m_yRange;
};

// The marker's point for pointer x inside [left, right): (x - left) / (right - left) x 512, truncated.
// Any other x, or a plot of no width, still gives a point of the block (0 to 511).
[[nodiscard]] std::uint16_t MarkerForX(int x, int left, int right);

}  // namespace afm
