#include "hexedit/ui/address_column_renderer.h"

// Project
#include "hexedit/ui/hex_colours.h"

// Qt
#include <QPainter>
#include <QRect>

namespace hexedit {

void CAddressColumnRenderer::Paint(QPainter& painter, const SRowsInView& rows, unsigned digits) const {
    const CHexLayout& layout = rows.layout;
    SGlyphLines lines;
    lines.Reserve(static_cast<qsizetype>(rows.Count()) * digits);
    rows.ForEach([&](std::uint32_t first, std::span<const std::uint8_t> /*bytes*/, int top) {
        m_glyphs.AddCells(lines, rows.left, top + m_glyphs.Ascent(), layout.charWidth, AddressText(first, digits));
    });
    // A longer offset than the digits asked for is cut off by its band.
    const CRect& text = layout.textRect;
    const QRect band(rows.left, text.top, layout.addressWidth - COLUMN_GAP, text.Height());
    painter.fillRect(band, colAddressBk);
    painter.save();
    painter.setClipRect(band, Qt::IntersectClip);
    painter.setPen(colAddressText);
    m_glyphs.Draw(painter, lines);
    painter.restore();
}

}  // namespace hexedit
