#include "afm/ui/readout_text.h"

// Qt
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace afm {

CReadoutText::CReadoutText(QWidget* parent) : QWidget(parent) {}

void CReadoutText::SetText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown == m_text) return;
    m_text = shown;
    update();
}

void CReadoutText::paintEvent(QPaintEvent*) {
    // Each line is placed by its full advance, trailing spaces included; Qt's own right alignment would
    // leave them out.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int baseline = metrics.ascent();
    for (const QString& line : m_text.split(QLatin1Char('\n'))) {
        painter.drawText(width() - metrics.horizontalAdvance(line), baseline, line);
        baseline += metrics.lineSpacing();
    }
}

}  // namespace afm
