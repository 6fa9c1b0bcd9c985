#pragma once

// Paints the hex view's ASCII column: one character per byte on the column's band.

// Project
#include "hexedit/ui/hex_glyphs.h"
#include "hexedit/ui/hex_rows_in_view.h"

class QPainter;

namespace hexedit {

class CAsciiColumnRenderer {
public:
    explicit CAsciiColumnRenderer(const CHexGlyphs& glyphs) : m_glyphs(glyphs) {}

    void Paint(QPainter& painter, const SRowsInView& rows) const;

private:
    const CHexGlyphs& m_glyphs;
};

}  // namespace hexedit
