#pragma once

// Paints the hex view's address column: each row's offset on the column's band.

// Project
#include "hexedit/ui/hex_glyphs.h"
#include "hexedit/ui/hex_rows_in_view.h"

class QPainter;

namespace hexedit {

class CAddressColumnRenderer {
public:
    explicit CAddressColumnRenderer(const CHexGlyphs& glyphs) : m_glyphs(glyphs) {}

    // digits: the least number of hex digits an offset is shown with.
    void Paint(QPainter& painter, const SRowsInView& rows, unsigned digits) const;

private:
    const CHexGlyphs& m_glyphs;
};

}  // namespace hexedit
