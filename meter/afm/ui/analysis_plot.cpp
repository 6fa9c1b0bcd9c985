/*
 * Turns the curves into pixels in two stages. SetCurves stores them and works out both axis ranges
 * once; each paint then takes its mapping from Frame, which joins those ranges to margins measured
 * in the widget's font. The paint goes from back to front: ground, grid and axis texts, then the
 * clipped edge marks and curves, then the legend. Image runs the same painting, so the saved
 * picture follows the screen.
 */
#include "afm/ui/analysis_plot.h"

// Project
#include "afm/ui/chart_accessible.h"
#include "common/ui/accessible_factory.h"

// Qt
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

// Standard
#include <utility>

namespace afm {

namespace {

constexpr QRgb BACKGROUND = 0xffffffff;
constexpr QRgb GRID = 0xffd8d8d8;
constexpr QRgb ZERO_LINE = 0xff909090;
constexpr QRgb TEXT = 0xff202020;
constexpr int GAP = 6;
constexpr int MOST_FREQUENCY_TICKS = 10;
constexpr int MOST_LEVEL_TICKS = 8;

// Draws as far as the shorter of the two lists, so a frequency without a level is left out. Points
// outside the axis ranges map outside the grid; the clip that paintEvent sets cuts them off.
void DrawCurve(QPainter& painter, const CAnalysisFrame& frame, const PlotCurve& curve, QRgb colour) {
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(curve.hz.size()));
    for (std::size_t i = 0; i < curve.hz.size() && i < curve.level.size(); ++i)
        line.append(QPointF(frame.X(curve.hz[i]), frame.Y(curve.level[i])));
    // A cosmetic pen of one pixel: a wider pen costs the paint several times as much, at every frame.
    painter.setPen(QPen(QColor::fromRgb(colour), 0));
    painter.drawPolyline(line);
}

}  // namespace

CAnalysisPlot::CAnalysisPlot(QWidget* parent) : QWidget(parent) {
    dialogs::InstallAccessible<CAnalysisPlot, CChartAccessible<CAnalysisPlot>>();
    // Qt no longer clears the widget before a paint, which is why paintEvent must first fill the
    // whole rectangle; otherwise old pixels would stay around the grid.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The plot takes no keys, but with the focus on it a keyboard user can reach it and have its
    // summary read.
    setFocusPolicy(Qt::StrongFocus);
}

void CAnalysisPlot::SetCurves(AnalysisCurves curves) {
    m_curves = std::move(curves);
    // The ranges belong to these curves and must be renewed with them, since Frame reads the
    // stored ranges. The update only asks for a paint, so several calls before Qt paints cost one
    // drawing.
    m_hzRange = FrequencyRange(m_curves);
    m_levelRange = LevelRange(m_curves);
    update();
}

CAnalysisFrame CAnalysisPlot::Frame() const {
    const QFontMetrics metrics(font());
    // From the left edge: the turned title, one text height wide, a gap, the widest level label
    // expected, and a gap before the grid.
    const int left = metrics.height() + GAP + metrics.horizontalAdvance(QStringLiteral("-120.00")) + GAP;
    // Half a label is enough, because a frequency label is centred on its tick and the last tick
    // may stand on the grid's right edge.
    const int right = metrics.horizontalAdvance(QStringLiteral("10.000M")) / 2 + GAP;
    const int top = metrics.height() / 2 + GAP;
    const int bottom = 2 * metrics.height() + 2 * GAP;
    // At least one pixel each way, so that a widget smaller than its margins still gives an area
    // of positive size.
    return {static_cast<double>(left), static_cast<double>(top), static_cast<double>(std::max(1, width() - left - right)),
            static_cast<double>(std::max(1, height() - top - bottom)), m_hzRange, m_levelRange};
}

QImage CAnalysisPlot::Image() { return grab().toImage(); }

void CAnalysisPlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(BACKGROUND));
    const CAnalysisFrame frame = Frame();
    const QFontMetrics metrics(font());
    // Pixels grow downwards, so the highest level gives the top of the area and the lowest its
    // bottom.
    const QRectF area(QPointF(frame.X(m_hzRange.low), frame.Y(m_levelRange.high)),
                      QPointF(frame.X(m_hzRange.high), frame.Y(m_levelRange.low)));

    // The grid, with each line's value beside the axis.
    const int frequencyTicks = std::max(2, std::min(MOST_FREQUENCY_TICKS, static_cast<int>(area.width()) / 70));
    // One frequency label for each 70 pixels, but between 2 and 10, so that labels do not run
    // together: a grid 500 pixels wide asks for 7.
    const Ticks hzTicks = NiceTicks(m_hzRange, frequencyTicks);
    const Ticks levelTicks = NiceTicks(m_levelRange, MOST_LEVEL_TICKS);
    painter.setPen(QColor::fromRgb(GRID));
    for (const double hz : hzTicks.values) painter.drawLine(QPointF(frame.X(hz), area.top()), QPointF(frame.X(hz), area.bottom()));
    for (const double level : levelTicks.values)
        painter.drawLine(QPointF(area.left(), frame.Y(level)), QPointF(area.right(), frame.Y(level)));
    // Drawn after the grid, so the darker line covers the grid line at 0 and shows where the two
    // sweeps agree.
    if (m_curves.difference && m_levelRange.low < 0 && m_levelRange.high > 0) {
        painter.setPen(QColor::fromRgb(ZERO_LINE));
        painter.drawLine(QPointF(area.left(), frame.Y(0)), QPointF(area.right(), frame.Y(0)));
    }
    painter.setPen(QColor::fromRgb(TEXT));
    painter.drawRect(area);
    for (const double hz : hzTicks.values) {
        const QString text = QString::fromStdString(FrequencyText(hz, hzTicks.step));
        const double x = frame.X(hz) - metrics.horizontalAdvance(text) / 2.0;
        // Text is placed by its baseline, so the ascent is added to put its top one gap below the
        // grid.
        painter.drawText(QPointF(x, area.bottom() + GAP + metrics.ascent()), text);
    }
    for (const double level : levelTicks.values) {
        const QString text = QString::fromStdString(LevelText(level, levelTicks.step));
        const double x = area.left() - GAP - metrics.horizontalAdvance(text);
        // Half the ascent below the grid line puts the middle of the digits on it.
        painter.drawText(QPointF(x, frame.Y(level) + metrics.ascent() / 2.0 - 1), text);
    }
    const QString hzTitle = QStringLiteral("Frequency");
    painter.drawText(QPointF(area.center().x() - metrics.horizontalAdvance(hzTitle) / 2.0,
                             area.bottom() + 2 * GAP + metrics.height() + metrics.ascent()),
                     hzTitle);
    const QString levelTitle = QString::fromStdString(LevelTitle(m_curves));
    painter.save();
    // The origin goes half the title's length below the middle, because after the turn the text
    // runs upwards from there and so ends up centred. The ascent keeps the tops of the letters
    // inside the widget's left edge.
    painter.translate(metrics.ascent(), area.center().y() + metrics.horizontalAdvance(levelTitle) / 2.0);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), levelTitle);
    painter.restore();

    // The curves, inside the grid.
    painter.save();
    // Needed because the level axis stops at -120 dB while a curve may go deeper; without the clip
    // it would run through the labels below. The restore after the curves drops both the clip and
    // the antialiasing.
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    struct Entry {
        QString name;
        QRgb colour;
    };
    QList<Entry> legend;
    // The edges come before the curves so that the curves stay whole where they cross. They are
    // marked in the difference view too.
    painter.setPen(QPen(QColor::fromRgb(ANALYSIS_LIVE), 1, Qt::DashLine));
    for (const double hz : m_curves.edgesHz)
        painter.drawLine(QPointF(frame.X(hz), area.top()), QPointF(frame.X(hz), area.bottom()));
    if (m_curves.difference) {
        DrawCurve(painter, frame, *m_curves.difference, ANALYSIS_DIFFERENCE);
        legend.append({QStringLiteral("%1 - reference").arg(QString::fromStdString(m_curves.liveName)),
                       ANALYSIS_DIFFERENCE});
    } else {
        // The reference goes first, so the live curve lies on top where the two coincide.
        DrawCurve(painter, frame, m_curves.reference, ANALYSIS_REFERENCE);
        DrawCurve(painter, frame, m_curves.live, ANALYSIS_LIVE);
        legend.append({QString::fromStdString(m_curves.liveName), ANALYSIS_LIVE});
        if (!m_curves.reference.hz.empty())
            legend.append({QString::fromStdString(m_curves.referenceName), ANALYSIS_REFERENCE});
    }
    painter.restore();

    // The legend in the top right corner of the grid, on a white ground so that the grid does not cross it.
    int widest = 0;
    // The box fits the longest name: gap, swatch, gap, name, gap. With a text height of 15 a row
    // takes 17 pixels, so two names make it 6 + 34 = 40 high.
    for (const Entry& entry : legend) widest = std::max(widest, metrics.horizontalAdvance(entry.name));
    const int swatch = 3 * metrics.averageCharWidth();
    const QRectF box(area.right() - GAP - (swatch + 3 * GAP + widest), area.top() + GAP, swatch + 3 * GAP + widest,
                     GAP + legend.size() * (metrics.height() + 2));
    painter.fillRect(box, QColor::fromRgb(BACKGROUND));
    painter.setPen(QColor::fromRgb(GRID));
    painter.drawRect(box);
    for (int i = 0; i < legend.size(); ++i) {
        const double y = box.top() + GAP / 2.0 + i * (metrics.height() + 2) + metrics.height() / 2.0;
        painter.setPen(QPen(QColor::fromRgb(legend[i].colour), 2));
        painter.drawLine(QPointF(box.left() + GAP, y), QPointF(box.left() + GAP + swatch, y));
        painter.setPen(QColor::fromRgb(TEXT));
        painter.drawText(QPointF(box.left() + 2 * GAP + swatch, y + metrics.ascent() / 2.0 - 1), legend[i].name);
    }
}

}  // namespace afm
