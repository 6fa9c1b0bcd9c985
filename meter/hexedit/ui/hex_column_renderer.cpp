/*
 * Draws the hex digits of the visible rows with the selection on top. One walk over the rows
 * gathers the plain text, the selected text and the selection's rectangles; the painting then
 * follows in layers.
 */
#include "hexedit/ui/hex_column_renderer.h"

// Project
#include "hexedit/ui/hex_colours.h"

// Qt
#include <QPainter>
#include <QRect>

// Standard
#include <string>
#include <string_view>
#include <vector>

namespace hexedit {

void CHexColumnRenderer::Paint(QPainter& painter, const SRowsInView& rows, std::uint32_t selBegin,
                               std::uint32_t selEnd, const SSelectionColours& selection) const {
    const CHexLayout& layout = rows.layout;
    const int hexLeft = rows.left + layout.hexX;
    SGlyphLines hex;
    // A row of n bytes needs 2n digits and n - 1 spaces between them, so 16 bytes take 47 cells.
    hex.Reserve(static_cast<qsizetype>(rows.Count()) * (3 * qsizetype{layout.bytesPerRow} - 1));
    SGlyphLines selected;
    std::vector<QRect> selectionFills;
    rows.ForEach([&](std::uint32_t first, std::span<const std::uint8_t> bytes, int top) {
        const int baseline = top + m_glyphs.Ascent();
        const std::string hexText = HexRowText(bytes);
        m_glyphs.AddCells(hex, hexLeft, baseline, layout.charWidth, hexText);
        const auto count = static_cast<std::uint32_t>(bytes.size());
        // The span counts characters of the row's text, with e excluded. A span of 3 to 8 starts
        // three cells in and is filled five cells plus one pixel wide.
        if (const auto span = RowSelection(first, count, selBegin, selEnd)) {
            // From one pixel below the row's top to one pixel past the last selected digit, spaces included.
            const int x = hexLeft + static_cast<int>(span->s) * layout.charWidth;
            selectionFills.emplace_back(x, top + 1, static_cast<int>(span->e - span->s) * layout.charWidth + 1,
                                        layout.charHeight - 1);
            m_glyphs.AddCells(selected, x, baseline, layout.charWidth,
                              std::string_view(hexText).substr(span->s, span->e - span->s));
        }
    });
    const CRect& text = layout.textRect;
    painter.fillRect(QRect(hexLeft, text.top, layout.hexWidth, text.Height()), colHexBk);
    painter.setPen(colHexText);
    m_glyphs.Draw(painter, hex);
    // The order matters: the fills cover the plain digits beneath them, and the selected digits
    // are then drawn again in their own colour.
    for (const QRect& fill : selectionFills) painter.fillRect(fill, selection.background);
    painter.setPen(selection.text);
    m_glyphs.Draw(painter, selected);
}

}  // namespace hexedit
