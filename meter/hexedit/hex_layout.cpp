/*
 * Turns a cell size, a client size and the column settings into pixel figures, then uses them to
 * go from a byte to its place on screen and from a pointer back to a byte. RecalcLayout has to run
 * first and again after a change to one of its inputs, since CaretBlock and PointToAddress read
 * the figures it stored. The scroll position is not stored here: callers pass the top row and the
 * horizontal offset each time. The free functions need no layout; the hex text and RowSelection
 * count three characters per byte, the same pattern the pixel arithmetic uses.
 */
#include "hexedit/hex_layout.h"

// Standard
#include <algorithm>
#include <cstdio>
#include <limits>

namespace hexedit {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// A huge bytes-per-row setting must not wrap the column widths round to small or negative numbers.
int Saturated(std::int64_t value) {
    // The limits are those of int while the value is 64-bit, so callers must do the multiplication
    // in 64 bits before it gets here.
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Bytes that fit across avail pixels when each costs `perByte` pixels and the row's last byte only
// `lastByte` of them.
std::uint32_t BytesThatFit(int avail, int perByte, int lastByte) {
    // Without this a negative width would go through the cast to unsigned and come out as a huge
    // count.
    if (avail < 0) return 1;
    // With 8-pixel cells and hex only, a byte costs 24 pixels and the last one 16: in 64 pixels
    // two fit with 16 left over, which is just enough for a third.
    return static_cast<std::uint32_t>(avail / perByte + (avail % perByte >= lastByte ? 1 : 0));
}

}  // namespace

void CHexLayout::RecalcLayout(int cellWidth, int cellHeight, int clientWidth, int clientHeight,
                              const SViewSettings& settings, std::uint32_t length) {
    // At least one pixel each, because both are divisors further down.
    charWidth = std::max(cellWidth, 1);
    charHeight = std::max(cellHeight, 1);

    textRect = {TEXT_INSET, TEXT_INSET, clientWidth - TEXT_INSET, clientHeight - TEXT_INSET};
    // A client area smaller than the two insets would turn the rectangle inside out; it becomes
    // empty instead, with no rows.
    textRect.right = std::max(textRect.right, textRect.left);
    textRect.bottom = std::max(textRect.bottom, textRect.top);

    const int rows = textRect.Height() / charHeight;
    const int partial = textRect.Height() % charHeight;
    fullRows = static_cast<std::uint32_t>(rows);
    // A row cut off at the bottom is visible but not full: 100 pixels of height and 16-pixel cells
    // give 6 full rows, 7 visible ones and a last row 4 pixels high.
    visibleRows = fullRows + (partial > 0 ? 1 : 0);
    lastRowHeight = partial > 0 ? partial : charHeight;

    addressWidth = settings.showAddress ? Saturated(std::int64_t{settings.addressDigits} * charWidth + COLUMN_GAP) : 0;

    std::uint32_t bpr = settings.bytesPerRowSetting;
    if (settings.autoBytesPerRow) {
        // A byte costs three cells of hex (two digits and a space) and one of ASCII; the row's last byte
        // needs no space after it.
        const int avail = textRect.Width() - addressWidth;
        // The gap before the ASCII column is paid once per row, so it comes off first. With
        // 8-pixel cells 120 pixels then hold 4 bytes: 11 cells of hex and 4 of ASCII.
        bpr = settings.showAscii ? BytesThatFit(avail - COLUMN_GAP, 4 * charWidth, 3 * charWidth)
                                 : BytesThatFit(avail, 3 * charWidth, 2 * charWidth);
    }
    // A setting of zero, or a window too narrow for one byte, still gives one byte per row; the
    // row count below divides by this.
    bytesPerRow = std::max<std::uint32_t>(bpr, 1);

    hexX = addressWidth;
    // Three cells per byte less the space after the last: 16 bytes take 47 cells.
    hexWidth = Saturated(std::int64_t{charWidth} * (3 * std::int64_t{bytesPerRow} - 1));
    std::int64_t content = std::int64_t{hexX} + hexWidth;
    if (settings.showAscii) {
        asciiX = Saturated(content + COLUMN_GAP);
        asciiWidth = Saturated(std::int64_t{bytesPerRow} * charWidth);
        content = std::int64_t{asciiX} + asciiWidth;
    } else {
        asciiX = 0;
        asciiWidth = 0;
    }

    contentWidth = Saturated(content);

    const std::uint64_t totalRows = (std::uint64_t{length} + bytesPerRow - 1) / bytesPerRow;
    // Counted with the full rows, so that at the lowest scroll position the last row is shown
    // whole where a full row fits: 100 rows with 6 full ones stop at top row 94.
    maxTopRow = totalRows > fullRows ? static_cast<std::uint32_t>(totalRows - fullRows) : 0;
    maxHOffset = content > textRect.Width() ? static_cast<std::uint32_t>(content - textRect.Width()) : 0;
}

std::optional<CRect> CHexLayout::CaretBlock(std::uint32_t address, bool highNibble, std::uint32_t topRow,
                                            std::uint32_t hOffset) const {
    if (bytesPerRow == 0) return std::nullopt;  // never laid out
    const std::uint64_t first = std::uint64_t{topRow} * bytesPerRow;
    // Both products are 64-bit, so a large top row cannot wrap round and make a distant byte look
    // visible.
    if (address < first || address >= (std::uint64_t{topRow} + visibleRows) * bytesPerRow) return std::nullopt;

    const auto row = static_cast<std::uint32_t>((address - first) / bytesPerRow);
    const auto col = static_cast<std::int64_t>((address - first) % bytesPerRow);
    // The last visible row may be cut off at the bottom, and the block must not reach below it.
    const int height = row + 1 == visibleRows ? lastRowHeight : charHeight;
    // The low digit of the byte in column 2 stands 3 * 2 + 1 = 7 cells into the hex column, moved
    // left by the scroll offset.
    std::int64_t x = std::int64_t{textRect.left} + hexX - std::int64_t{hOffset} +
                     std::int64_t{charWidth} * (3 * col + (highNibble ? 0 : 1));
    // Starts one pixel below the row's top; the height is cut by one at the return, so the block
    // still ends at the row's bottom edge.
    const std::int64_t y = std::int64_t{textRect.top} + std::int64_t{row} * charHeight + 1;
    std::int64_t width = charWidth;

    const int clipLeft = textRect.left - 2;
    const int clipRight = textRect.right + 2;
    if (x + width <= clipLeft || x > textRect.right) return std::nullopt;
    // Only the part right of the clip edge stays: with the edge at 3, a block 8 wide at -2 becomes
    // 3 wide at 3, and its right edge remains at 6.
    if (x < clipLeft) {
        width = x + charWidth - clipLeft;
        x = clipLeft;
    }
    if (x + width > clipRight) width = clipRight - x;
    return CRect{Saturated(x), Saturated(y), Saturated(x + width), Saturated(y + height - 1)};
}

SAddressHit CHexLayout::PointToAddress(CPoint p, std::uint32_t topRow, std::uint32_t hOffset,
                                       std::uint32_t length) const {
    // The digit under the pointer is the one typed over next; on the space between two bytes, the digit
    // nearer the pointer.
    const std::int64_t x = std::int64_t{p.x} + hOffset - TEXT_INSET - hexX;
    // A point above the text counts as the top row. The upper limit is included, so a point far
    // enough below gives the row just after the visible ones.
    const std::int64_t y =
        std::clamp<std::int64_t>(std::int64_t{p.y} - textRect.top, 0, std::int64_t{charHeight} * visibleRows);
    // The minimum of one here, for the row height and for the bytes per row covers a layout that
    // was never calculated and still holds zeros.
    const std::int64_t cellWidth = std::max(charWidth, 1);
    // Beside the hex column (the address or the ASCII column): the row's first or last digit.
    std::int64_t digit = std::clamp<std::int64_t>(x, 0, std::max(hexWidth - 1, 0)) / cellWidth;
    // Cells run high digit, low digit, space. With 8-pixel cells, x = 19 lies in the left half of
    // the first space and stays with byte 0's low digit, while x = 20 moves on to byte 1's high
    // digit. A row ends on a low digit, so the step cannot leave it.
    if (digit % 3 == 2 && 2 * (x % cellWidth) >= cellWidth) ++digit;

    const std::uint64_t row = static_cast<std::uint64_t>(y) / static_cast<std::uint64_t>(std::max(charHeight, 1));
    const auto cell = static_cast<std::uint64_t>(digit);
    SAddressHit hit;
    hit.highNibble = cell % 3 == 0;
    const std::uint64_t address = (topRow + row) * std::max<std::uint32_t>(bytesPerRow, 1) + cell / 3;
    if (address >= length) {
        hit.address = length - 1;  // NO_POSITION for an empty buffer
        hit.highNibble = false;
    } else {
        hit.address = static_cast<std::uint32_t>(address);
    }
    return hit;
}

std::uint32_t ClampToPosition(std::int64_t value) {
    // The largest result equals NO_POSITION, so it is not by itself an offset inside the buffer.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::string AddressText(std::uint32_t offset, unsigned digits) {
    // Room for 32 characters and the terminating zero; the width is cut to match.
    char text[33];
    std::snprintf(text, sizeof text, "%0*X", static_cast<int>(std::min(digits, 32U)), offset);
    return text;
}

std::string HexRowText(std::span<const std::uint8_t> row) {
    std::string text;
    text.reserve(row.size() * 3);
    for (const std::uint8_t byte : row) {
        if (!text.empty()) text.push_back(' ');
        text.push_back(HEX_DIGITS[byte >> 4]);
        text.push_back(HEX_DIGITS[byte & 0x0F]);
    }
    return text;
}

std::string AsciiRowText(std::span<const std::uint8_t> row) {
    std::string text;
    text.reserve(row.size());
    for (const std::uint8_t byte : row) text.push_back(byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.');
    return text;
}

std::optional<SSelectionSpan> RowSelection(std::uint32_t rowFirst, std::uint32_t rowBytes, std::uint32_t selBegin,
                                           std::uint32_t selEnd) {
    if (selBegin == NO_POSITION || selEnd == NO_POSITION || rowBytes == 0) return std::nullopt;
    // 64-bit, so that a row ending at the top of the offset range does not wrap to a small number.
    const std::uint64_t rowEnd = std::uint64_t{rowFirst} + rowBytes;
    SSelectionSpan span;
    // The selection began in an earlier row or exactly at this row's start. The ends must come in
    // order, selBegin not above selEnd.
    if (rowFirst >= selBegin && rowFirst <= selEnd) {
        span.s = 0;
    } else if (selBegin >= rowFirst && selBegin < rowEnd) {
        span.s = 3 * std::size_t{selBegin - rowFirst};
    } else {
        return std::nullopt;
    }
    // The end lies after the last selected byte's low digit, without the space. In a 16-byte row
    // starting at 16, the selection 18 to 20 gives [6, 14); one that goes on into the next row
    // ends at 47, the length of the row's text.
    span.e = selEnd >= rowFirst && selEnd < rowEnd ? 3 * std::size_t{selEnd - rowFirst} + 2
                                                   : 3 * std::size_t{rowBytes} - 1;
    return span;
}

}  // namespace hexedit
