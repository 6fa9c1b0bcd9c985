#include "counter/ui/reading_chart.h"

// Project
#include "common/decimal_text.h"
#include "counter/statistics_text.h"
#include "counter/ui/spoken_text.h"

// Qt
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

// Standard
#include <algorithm>
#include <string>

namespace counter {

namespace {

// The digits' colours: yellow on blue, on the page's black.
constexpr QRgb CHART_BACKGROUND = qRgb(0, 0, 0);
constexpr QRgb CHART_LINE = qRgb(255, 255, 0);
constexpr QRgb CHART_FRAME = qRgb(49, 76, 253);
constexpr QRgb CHART_FOCUS = qRgb(255, 255, 255);
constexpr int MARGIN = 8;
// Ten pictures a second are plenty for a chart that people read.
constexpr int PACING_MS = 100;
// Wide enough for the lines before the first readings, so the chart keeps its width once they come.
constexpr int MINIMUM_STATISTICS_WIDTH = 300;

QFont ChartFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    return font;
}

}  // namespace

CReadingChart::CReadingChart(const CReadingSeries& series, QWidget* parent) : QWidget(parent), m_series(series) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(ChartFont());
    setFocusPolicy(Qt::StrongFocus);
    m_statistics = new CSpokenText([this] { return StatisticsText(); }, QStringLiteral("Statistics"), this);
    m_statistics->setObjectName(QStringLiteral("statistics"));
    m_pacer.setSingleShot(true);
    m_pacer.setInterval(PACING_MS);
    connect(&m_pacer, &QTimer::timeout, this, [this] {
        if (!m_changePending) return;
        m_changePending = false;
        ShowChange();
        m_pacer.start();
    });
}

void CReadingChart::Refresh() {
    if (m_pacer.isActive()) {
        m_changePending = true;
        return;
    }
    ShowChange();
    m_pacer.start();
}

void CReadingChart::ShowChange() {
    update();
    dialogs::AnnounceNameChange(this, m_announcedSummary, [this] { return Summary(); });
    m_statistics->Changed();
}

void CReadingChart::SetEmptyText(const QString& text) {
    if (text == m_emptyText) return;
    m_emptyText = text;
    if (m_series.Recent().empty()) ShowChange();
}

QString CReadingChart::FrequencyText(double hertz) const {
    return QString::fromStdString(text::FixedDecimals(hertz, ResolutionDecimals(m_series.Choices())) + " Hz");
}

QString CReadingChart::Summary() const {
    const std::deque<double>& recent = m_series.Recent();
    if (recent.empty()) return QStringLiteral("Chart of readings: ") + m_emptyText;
    const auto [lowest, highest] = std::minmax_element(recent.begin(), recent.end());
    if (recent.size() == 1) return QStringLiteral("Chart of the last reading: ") + FrequencyText(*lowest);
    return QStringLiteral("Chart of the last %1 readings: %2 to %3")
        .arg(recent.size())
        .arg(FrequencyText(*lowest), FrequencyText(*highest));
}

QString CReadingChart::StatisticsText() const {
    QStringList lines;
    for (const std::string& line : FormatStatisticsLines(m_series)) lines.append(QString::fromStdString(line));
    return lines.join(QStringLiteral(", "));
}

void CReadingChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Where the statistics are written, at their narrowest.
    m_statistics->setGeometry(width() - MARGIN - MINIMUM_STATISTICS_WIDTH, MARGIN, MINIMUM_STATISTICS_WIDTH,
                              height() - 2 * MARGIN);
}

void CReadingChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(CHART_BACKGROUND));
    if (hasFocus()) PaintFocusFrame(*this, painter, QColor(CHART_FOCUS));
    const QFontMetrics metrics(font());
    const int line = metrics.height();

    // The statistics on the right, as wide as their longest line.
    QStringList statistics;
    int statisticsWidth = MINIMUM_STATISTICS_WIDTH;
    for (const std::string& text : FormatStatisticsLines(m_series)) {
        statistics.append(QString::fromStdString(text));
        statisticsWidth = std::max(statisticsWidth, metrics.horizontalAdvance(statistics.back()));
    }
    const int statisticsLeft = width() - MARGIN - statisticsWidth;
    painter.setPen(QColor(CHART_LINE));
    int y = MARGIN + line + metrics.ascent();
    for (const QString& text : statistics) {
        painter.drawText(statisticsLeft, y, text);
        y += line + line / 2;
    }

    // The chart on the left, framed, with its top and bottom values written inside the frame.
    const QRect plot(MARGIN, MARGIN + line, statisticsLeft - 3 * MARGIN, height() - 2 * (MARGIN + line));
    painter.setPen(QColor(CHART_FRAME));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    const std::deque<double>& recent = m_series.Recent();
    if (recent.empty()) {
        painter.drawText(plot, Qt::AlignCenter, m_emptyText);
        return;
    }
    const auto [lowest, highest] = std::minmax_element(recent.begin(), recent.end());
    const double low = *lowest;
    const double span = *highest - low;
    painter.drawText(plot.left(), plot.top() - metrics.descent() - 1, FrequencyText(*highest));
    painter.drawText(plot.left(), plot.bottom() + metrics.ascent() + 2, FrequencyText(low));

    // Room for every reading the chart keeps, so the line grows from the left and then scrolls.
    const QRectF inner = QRectF(plot).adjusted(2, 4, -2, -4);
    const double step = inner.width() / (CReadingSeries::RECENT_READINGS - 1);
    QPainterPath path;
    for (std::size_t i = 0; i < recent.size(); ++i) {
        // A run of equal readings lies on the middle line.
        const double level = span > 0 ? (recent[i] - low) / span : 0.5;
        const QPointF point(inner.left() + static_cast<double>(i) * step, inner.bottom() - level * inner.height());
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.setPen(QColor(CHART_LINE));
    if (recent.size() == 1)
        painter.drawPoint(path.currentPosition());
    else
        painter.drawPath(path);
}

}  // namespace counter
