/*
 * Collects the characters of all visible rows first, then fills the band and draws the text over
 * it in one go.
 */
#include "hexedit/ui/ascii_column_renderer.h"

// Project
#include "hexedit/ui/hex_colours.h"

// Qt
#include <QPainter>
#include <QRect>

namespace hexedit {

void CAsciiColumnRenderer::Paint(QPainter& painter, const SRowsInView& rows) const {
    const CHexLayout& layout = rows.layout;
    const int asciiLeft = rows.left + layout.asciiX;
    SGlyphLines lines;
    // One cell per byte: 20 rows of 16 bytes reserve 320. The cast makes the product a qsizetype
    // before it is multiplied.
    lines.Reserve(static_cast<qsizetype>(rows.Count()) * layout.bytesPerRow);
    rows.ForEach([&](std::uint32_t /*first*/, std::span<const std::uint8_t> bytes, int top) {
        m_glyphs.AddCells(lines, asciiLeft, top + m_glyphs.Ascent(), layout.charWidth, AsciiRowText(bytes));
    });
    const CRect& text = layout.textRect;
    painter.fillRect(QRect(asciiLeft, text.top, layout.asciiWidth, text.Height()), colAsciiBk);
    painter.setPen(colAsciiText);
    m_glyphs.Draw(painter, lines);
}

}  // namespace hexedit
