#include "afm/ui/response_plot.h"

// Qt
#include <QPaintEvent>
#include <QPainter>

namespace afm {

CResponsePlot::CResponsePlot(std::uint16_t marker, QWidget* parent)
    : QWidget(parent), m_picture(QSize(), marker) {
    // Every pixel comes from the picture, so nothing needs to be erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CResponsePlot::FitPictureToSize() {
    // The layout sets the size before the first paint, and the page never resizes the plot; a picture of
    // another size starts again from black.
    if (m_picture.Image().size() != size()) m_picture = CResponsePicture(size(), m_picture.ShownMarker());
}

void CResponsePlot::DrawResponse(const CSweepData& data, double gain, std::uint16_t marker) {
    FitPictureToSize();
    m_picture.DrawResponse(data, gain, marker);
    ShowPicture();
}

void CResponsePlot::MoveMarker(std::uint16_t marker) {
    FitPictureToSize();
    m_picture.MoveMarker(marker);
    ShowPicture();
}

void CResponsePlot::ShowPicture() {
    // Drawing for a paint in progress: that paint shows the picture, and asking for another would repaint
    // without end.
    if (m_painting) return;
    m_showRequested = true;
    update();
}

void CResponsePlot::showEvent(QShowEvent* event) {
    m_shownSincePaint = true;
    QWidget::showEvent(event);
}

void CResponsePlot::paintEvent(QPaintEvent* event) {
    FitPictureToSize();
    if (m_shownSincePaint || !m_showRequested) {
        m_picture.Clear();
        m_painting = true;
        emit cleared();
        m_painting = false;
    }
    m_shownSincePaint = false;
    m_showRequested = false;
    QPainter painter(this);
    painter.drawImage(event->rect(), m_picture.Image(), event->rect());
}

}  // namespace afm
