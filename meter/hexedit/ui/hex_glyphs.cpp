#include "hexedit/ui/hex_glyphs.h"

// Qt
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLatin1Char>
#include <QPainter>
#include <QString>

// Standard
#include <algorithm>

namespace hexedit {

CHexGlyphs::CHexGlyphs(const QFont& font) : m_rawFont(QRawFont::fromFont(font)) {
    const QFontMetrics metrics(font);
    m_ascent = metrics.ascent();
    m_cellWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    m_cellHeight = metrics.height();
    QString latin1;
    for (int ch = 0; ch < 256; ++ch) latin1.append(QChar(ch));
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(latin1);
    std::copy_n(glyphs.begin(), std::min<qsizetype>(glyphs.size(), 256), m_glyphs.begin());
    // The layout's cell is the advance rounded to whole pixels, which is narrower than the glyphs are drawn
    // (11 pixels for 11.4); the text is drawn that little narrower, so that each glyph keeps to its cell and
    // the last of a band to the band, at whatever pixel ratio the glyphs are rasterised.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    m_squeeze = advance > 0 ? std::min<qreal>(1.0, m_cellWidth / advance) : 1.0;
}

void CHexGlyphs::AddCells(SGlyphLines& lines, int x, int y, int cellWidth, std::string_view text) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
        lines.glyphs.append(m_glyphs[static_cast<unsigned char>(text[i])]);
        lines.positions.append(QPointF((x + static_cast<int>(i) * cellWidth) / m_squeeze, y));
    }
}

void CHexGlyphs::Draw(QPainter& painter, const SGlyphLines& lines) const {
    if (lines.glyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(lines.glyphs);
    run.setPositions(lines.positions);
    painter.save();
    painter.scale(m_squeeze, 1.0);
    painter.drawGlyphRun(QPointF(0, 0), run);
    painter.restore();
}

}  // namespace hexedit
