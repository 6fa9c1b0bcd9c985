#pragma once

// Where a byte's digits are in the hex view's client area, from the view's own layout figures.

// Project
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_layout.h"

// Standard
#include <cstdint>

namespace hexedit_test {

// A client point two pixels into one digit of a byte in view, halfway down its row.
inline hexedit::CPoint PointOf(const hexedit::CHexEditBase& state, std::uint32_t address, bool high) {
    const hexedit::CHexLayout& layout = state.Layout();
    const std::uint32_t offset = address - state.TopRow() * layout.bytesPerRow;
    const int col = static_cast<int>(offset % layout.bytesPerRow);
    const int row = static_cast<int>(offset / layout.bytesPerRow);
    return {layout.textRect.left + layout.hexX - static_cast<int>(state.HOffset()) +
                layout.charWidth * (3 * col + (high ? 0 : 1)) + 2,
            layout.textRect.top + row * layout.charHeight + layout.charHeight / 2};
}

}  // namespace hexedit_test
