#pragma once

// The rows a paint of the hex view draws, for the column renderers: only the rows in view are formatted,
// the last being the one that holds the last byte or the one below the partial row.

// Project
#include "hexedit/hex_layout.h"

// Standard
#include <algorithm>
#include <cstdint>
#include <span>

namespace hexedit {

struct SRowsInView {
    const CHexLayout& layout;
    // Not empty: an empty view paints no rows at all.
    std::span<const std::uint8_t> data;
    std::uint32_t topRow = 0;
    // The left edge of the text as scrolled sideways, in client pixels.
    int left = 0;

    // How many rows ForEach visits.
    [[nodiscard]] std::uint32_t Count() const {
        const std::uint64_t end = LastByte() / layout.bytesPerRow + 1;
        return end > topRow ? static_cast<std::uint32_t>(end - topRow) : 0;
    }

    // Calls row(first, bytes, top) for each row in view, top to bottom: the offset of its first byte, its
    // bytes and its top edge in client pixels.
    template <typename RowFunction>
    void ForEach(RowFunction&& row) const {
        const std::uint32_t bpr = layout.bytesPerRow;
        const std::uint64_t last = LastByte();
        for (std::uint64_t r = topRow, top = layout.textRect.top; r * bpr <= last; ++r, top += layout.charHeight) {
            const auto first = static_cast<std::uint32_t>(r * bpr);
            const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(bpr, data.size() - first));
            row(first, data.subspan(first, count), static_cast<int>(top));
        }
    }

    // The last byte a paint formats: the first of the row below the rows in view, or the buffer's last.
    [[nodiscard]] std::uint64_t LastByte() const {
        return std::min<std::uint64_t>((std::uint64_t{topRow} + layout.visibleRows) * layout.bytesPerRow,
                                       data.size() - 1);
    }
};

}  // namespace hexedit
