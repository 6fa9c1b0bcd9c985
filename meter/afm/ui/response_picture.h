#pragma once

// The picture of the response plot, composed off-screen step by step as if it were drawn straight onto the
// screen: a full redraw removes the curve on display by drawing it again in black and the marker by
// inverting its column a second time, draws the dotted grid, the new curve and the marker; a marker move
// inverts two columns. Only Clear starts from a black area.

// Project
#include "afm/plot_frame.h"
#include "afm/sweep_data.h"

// Qt
#include <QColor>
#include <QImage>
#include <QSize>

// Standard
#include <array>
#include <cstdint>
#include <span>

namespace afm {

inline constexpr QRgb PLOT_BACKGROUND = qRgb(0, 0, 0);
inline constexpr QRgb PLOT_GRID = qRgb(255, 255, 0);
inline constexpr QRgb PLOT_CURVE = qRgb(0, 255, 0);
// Dots and gaps of the grid lines, in pixels along the line, counted from the line's start.
inline constexpr int GRID_DOT_PIXELS = 1;

class CResponsePicture {
public:
    // A black picture of `size` pixels whose marker column is taken to be at `marker`.
    CResponsePicture(QSize size, std::uint16_t marker);

    // Black all over, and the next full redraw has nothing to erase.
    void Clear();
    // The whole plot of `data` at `gain` with the marker line at point `marker`.
    void DrawResponse(const CSweepData& data, double gain, std::uint16_t marker);
    // The marker line to point `marker`, in the frame of the last full redraw.
    void MoveMarker(std::uint16_t marker);

    [[nodiscard]] const QImage& Image() const { return m_image; }
    [[nodiscard]] int YRange() const { return m_yRange; }
    // The heights of the curve on display and the point of the marker line on display.
    [[nodiscard]] std::span<const std::uint16_t, PLOT_POINTS> ShownCurve() const { return m_previousCurve; }
    [[nodiscard]] std::uint16_t ShownMarker() const { return m_previousMarker; }
    [[nodiscard]] CPlotFrame Frame() const { return {m_image.width(), m_image.height(), m_yRange}; }

private:
    void InvertColumn(std::uint16_t point);
    void DrawGrid();
    // A line from the first height through every point's height, as drawn from one point to the next.
    void DrawCurve(std::uint16_t startHeight, std::span<const std::uint16_t, PLOT_POINTS> heights, QRgb colour);

    QImage m_image;
    std::array<std::uint16_t, PLOT_POINTS> m_previousCurve{};
    std::uint16_t m_previousMarker;
    int m_yRange = PLOT_FULL_RANGE;
    bool m_firstDraw = true;
};

}  // namespace afm
