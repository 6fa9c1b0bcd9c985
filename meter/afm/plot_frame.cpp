#include "afm/plot_frame.h"

// Project
#include "afm/sweep_settings.h"

// Standard
#include <cstddef>

namespace afm {

int YRangeForGain(double gain) {
    // Limited again here so that no caller can turn the quotient into an int it does not fit.
    return static_cast<int>(PLOT_FULL_RANGE / LimitGain(gain));
}

std::uint16_t ClipHeight(std::uint16_t height, int yRange) {
    if (height < yRange) return height;
    return static_cast<std::uint16_t>(yRange > 0 ? yRange - 1 : 0);
}

std::array<int, GRID_VERTICAL_LINES> VerticalGridX() {
    std::array<int, GRID_VERTICAL_LINES> lines{};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        lines[k] = static_cast<int>(PLOT_POINTS * k / (GRID_VERTICAL_LINES - 1));
    }
    return lines;
}

std::array<int, GRID_HORIZONTAL_LINES> HorizontalGridY(int yRange) {
    std::array<int, GRID_HORIZONTAL_LINES> lines{};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        lines[k] = static_cast<int>(static_cast<std::int64_t>(yRange) * static_cast<std::int64_t>(k) /
                                    (GRID_HORIZONTAL_LINES - 1));
    }
    return lines;
}

// 64-bit products: at gain 0.1 the frame is 10240 units high, and the pixel sizes multiply it.
int CPlotFrame::DeviceX(int x) const {
    return static_cast<int>(static_cast<std::int64_t>(x) * m_width / PLOT_POINTS);
}

int CPlotFrame::DeviceY(int y) const {
    if (m_yRange <= 0) return m_height;  // no frame to map into: everything on the bottom edge
    return m_height - static_cast<int>(static_cast<std::int64_t>(y) * m_height / m_yRange);
}

std::uint16_t MarkerForX(int x, int left, int right) {
    const double point = (static_cast<double>(x) - left) / (static_cast<double>(right) - left) * PLOT_POINTS;
    // The mouse handlers pass only points inside the plot; anything else still names a point of the block,
    // and so does a plot of no width (0 / 0 is not a number).
    if (!(point >= 0.0)) return 0;
    if (point >= PLOT_POINTS) return PLOT_POINTS - 1;
    return static_cast<std::uint16_t>(point);
}

}  // namespace afm
