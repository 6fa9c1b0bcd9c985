#pragma once

// Paints the hex view's hex column: each row's bytes as digit pairs on the column's band, and the selection
// over them, filled from one pixel below the row's top to one pixel past its last selected digit.

// Project
#include "hexedit/ui/hex_glyphs.h"
#include "hexedit/ui/hex_rows_in_view.h"

// Qt
#include <QColor>

// Standard
#include <cstdint>

class QPainter;

namespace hexedit {

// The selection's fill and text, which differ with and without the focus.
struct SSelectionColours {
    QColor background;
    QColor text;
};

class CHexColumnRenderer {
public:
    explicit CHexColumnRenderer(const CHexGlyphs& glyphs) : m_glyphs(glyphs) {}

    // selBegin and selEnd: the selected bytes, both included; NO_POSITION for none.
    void Paint(QPainter& painter, const SRowsInView& rows, std::uint32_t selBegin, std::uint32_t selEnd,
               const SSelectionColours& selection) const;

private:
    const CHexGlyphs& m_glyphs;
};

}  // namespace hexedit
