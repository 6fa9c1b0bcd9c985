#include "afm/ui/response_picture.h"

// Qt
#include <QPainter>
#include <QPen>
#include <QPoint>

// Standard
#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace afm {

namespace {

// Inverting a pixel keeps its alpha and flips its colour: black and white, yellow and blue, green and
// magenta. Doing it twice gives back what was there.
constexpr QRgb INVERT_MASK = 0x00FFFFFF;

// A dotted line along a row or a column: pixels `from` to `to` inclusive of one of them, clipped to the
// picture. The pattern starts at `from`, as a dotted pen starts where its line does; the gaps are black.
class CAxisLine {
public:
    // Takes the pixels once: asking the picture for each row would check, for every pixel, whether the
    // picture is shared.
    CAxisLine(QImage& image, Qt::Orientation orientation, int at)
        : m_image(image),
          m_pixels(reinterpret_cast<QRgb*>(image.bits())),
          m_stride(image.bytesPerLine() / static_cast<int>(sizeof(QRgb))),
          m_orientation(orientation),
          m_at(at) {}

    void DrawDotted(int from, int to) const {
        const int length = m_orientation == Qt::Horizontal ? m_image.width() : m_image.height();
        const int across = m_orientation == Qt::Horizontal ? m_image.height() : m_image.width();
        if (m_at < 0 || m_at >= across) return;
        const int first = std::max(std::min(from, to), 0);
        const int last = std::min(std::max(from, to), length - 1);
        for (int along = first; along <= last; ++along) {
            const bool dot = (std::abs(along - from) / GRID_DOT_PIXELS) % 2 == 0;
            Pixel(along) = dot ? PLOT_GRID : PLOT_BACKGROUND;
        }
    }

    void Invert(int from, int to) const {
        const int length = m_orientation == Qt::Horizontal ? m_image.width() : m_image.height();
        const int first = std::max(std::min(from, to), 0);
        const int last = std::min(std::max(from, to), length - 1);
        for (int along = first; along <= last; ++along) Pixel(along) ^= INVERT_MASK;
    }

private:
    [[nodiscard]] QRgb& Pixel(int along) const {
        const int x = m_orientation == Qt::Horizontal ? along : m_at;
        const int y = m_orientation == Qt::Horizontal ? m_at : along;
        return m_pixels[static_cast<std::ptrdiff_t>(y) * m_stride + x];
    }

    QImage& m_image;
    QRgb* m_pixels;
    int m_stride;
    Qt::Orientation m_orientation;
    int m_at;
};

}  // namespace

CResponsePicture::CResponsePicture(QSize size, std::uint16_t marker)
    : m_image(size, QImage::Format_RGB32), m_previousMarker(marker) {
    Clear();
}

void CResponsePicture::Clear() {
    m_image.fill(PLOT_BACKGROUND);
    m_firstDraw = true;
}

void CResponsePicture::DrawResponse(const CSweepData& data, double gain, std::uint16_t marker) {
    if (m_firstDraw) {
        m_firstDraw = false;
    } else {
        // The marker first: inverting its column again only gives back what lay under it while nothing
        // else has been drawn over it since.
        InvertColumn(m_previousMarker);
        DrawCurve(m_previousCurve[0], m_previousCurve, PLOT_BACKGROUND);
    }

    m_yRange = YRangeForGain(gain);
    DrawGrid();

    std::array<std::uint16_t, PLOT_POINTS> heights{};
    for (std::size_t point = 0; point < heights.size(); ++point) {
        heights[point] = ClipHeight(data.PlotSample(point), m_yRange);
    }
    // The line starts at the first level as it is, not limited: a level above the frame enters from the
    // top edge.
    DrawCurve(data.PlotSample(0), heights, PLOT_CURVE);
    m_previousCurve = heights;

    InvertColumn(marker);
    m_previousMarker = marker;
}

void CResponsePicture::MoveMarker(std::uint16_t marker) {
    InvertColumn(m_previousMarker);
    InvertColumn(marker);
    m_previousMarker = marker;
}

void CResponsePicture::InvertColumn(std::uint16_t point) {
    const CPlotFrame frame = Frame();
    CAxisLine(m_image, Qt::Vertical, frame.DeviceX(point)).Invert(frame.DeviceY(0), frame.DeviceY(m_yRange));
}

void CResponsePicture::DrawGrid() {
    const CPlotFrame frame = Frame();
    // Vertical lines from the top down, horizontal ones from the right to the left.
    for (const int x : VerticalGridX()) {
        CAxisLine(m_image, Qt::Vertical, frame.DeviceX(x)).DrawDotted(frame.DeviceY(m_yRange), frame.DeviceY(0));
    }
    for (const int y : HorizontalGridY(m_yRange)) {
        CAxisLine(m_image, Qt::Horizontal, frame.DeviceY(y)).DrawDotted(frame.DeviceX(PLOT_POINTS), frame.DeviceX(0));
    }
}

void CResponsePicture::DrawCurve(std::uint16_t startHeight, std::span<const std::uint16_t, PLOT_POINTS> heights,
                                 QRgb colour) {
    const CPlotFrame frame = Frame();
    std::array<QPoint, PLOT_POINTS + 1> line;
    line[0] = QPoint(frame.DeviceX(0), frame.DeviceY(startHeight));
    for (std::size_t point = 0; point < heights.size(); ++point) {
        line[point + 1] = QPoint(frame.DeviceX(static_cast<int>(point)), frame.DeviceY(heights[point]));
    }
    QPainter painter(&m_image);
    QPen pen{QColor(colour)};
    pen.setWidth(1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

}  // namespace afm
