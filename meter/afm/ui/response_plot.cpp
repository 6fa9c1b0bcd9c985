#include "afm/ui/response_plot.h"

// Project
#include "afm/ui/chart_accessible.h"
#include "common/ui/accessible_factory.h"
#include "common/ui/announce.h"

// Qt
#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

namespace afm {

namespace {
// About one frame of a 60 Hz screen.
constexpr int SHOW_INTERVAL_MS = 16;
}  // namespace

CResponsePlot::CResponsePlot(std::uint16_t marker, QWidget* parent)
    : QWidget(parent), m_picture(QSize(), marker) {
    dialogs::InstallAccessible<CResponsePlot, CChartAccessible<CResponsePlot>>();
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel comes from the picture, so nothing needs to be erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_showPacer.setSingleShot(true);
    m_showPacer.setInterval(SHOW_INTERVAL_MS);
    connect(&m_showPacer, &QTimer::timeout, this, [this] {
        if (!m_showPending) return;
        m_showPending = false;
        m_showRequested = true;
        update();
    });
}

void CResponsePlot::FitPictureToSize() const {
    // The layout sets the size before the first paint, and the page never resizes the plot; a picture of
    // another size starts again from black.
    if (m_picture.Image().size() != size()) m_picture = CResponsePicture(size(), m_picture.ShownMarker());
}

void CResponsePlot::DrawResponse(const CSweepData& data, double gain, std::uint16_t marker) {
    m_pendingData = data;
    m_pendingGain = gain;
    m_pendingMarker = marker;
    m_drawPending = true;
    // A paint in progress shows the picture at once: draw it now.
    if (m_painting) DrawPending();
    ShowPicture();
}

void CResponsePlot::MoveMarker(std::uint16_t marker) {
    if (m_drawPending) {
        // The redraw still to come puts the marker there.
        m_pendingMarker = marker;
    } else {
        FitPictureToSize();
        m_picture.MoveMarker(marker);
    }
    ShowPicture();
}

void CResponsePlot::AnnounceSummary() {
    if (!dialogs::Announcing()) return;
    QString summary = Summary();
    if (summary == m_announcedSummary) return;
    m_announcedSummary = std::move(summary);
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    dialogs::Announce(event);
}

void CResponsePlot::DrawPending() const {
    if (!m_drawPending) return;
    m_drawPending = false;
    FitPictureToSize();
    m_picture.DrawResponse(m_pendingData, m_pendingGain, m_pendingMarker);
}

const CResponsePicture& CResponsePlot::Picture() const {
    DrawPending();
    return m_picture;
}

void CResponsePlot::ShowPicture() {
    // Drawing for a paint in progress: that paint shows the picture, and asking for another would repaint
    // without end.
    if (m_painting) return;
    // Shown at the pacer's next tick rather than at once: a sweep's redraw comes right after the state machine
    // has sent the next set-up, and a paint now would hold up the handling of its acknowledgement.
    m_showPending = true;
    if (!m_showPacer.isActive()) m_showPacer.start();
}

void CResponsePlot::showEvent(QShowEvent* event) {
    m_shownSincePaint = true;
    QWidget::showEvent(event);
}

void CResponsePlot::paintEvent(QPaintEvent* event) {
    FitPictureToSize();
    if (m_shownSincePaint || !m_showRequested) {
        m_drawPending = false;
        m_picture.Clear();
        m_painting = true;
        emit cleared();
        m_painting = false;
    }
    m_shownSincePaint = false;
    m_showRequested = false;
    DrawPending();
    QPainter painter(this);
    painter.drawImage(event->rect(), m_picture.Image(), event->rect());
}

}  // namespace afm
