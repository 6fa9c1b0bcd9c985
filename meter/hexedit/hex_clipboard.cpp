/*
 * Turns a run of bytes into lines of text or a counted block, and finds the bytes in such a block
 * without copying them.
 */
#include "hexedit/hex_clipboard.h"

// Project
#include "hexedit/hex_layout.h"

// Standard
#include <algorithm>
#include <cstddef>

namespace hexedit {

namespace {

constexpr std::size_t COUNT_BYTES = 4;

}  // namespace

std::string CopyText(std::span<const std::uint8_t> bytes, std::uint32_t firstOffset, std::uint32_t bytesPerRow) {
    // At least 1, since zero would break the modulo below and leave the loop taking no bytes.
    const std::uint32_t bpr = std::max<std::uint32_t>(bytesPerRow, 1);
    // A piece of one row starts at the left, so that it reads as what it is; a longer run keeps the
    // columns of the view.
    std::uint32_t column = bytes.size() > std::size_t{bpr} + 1 ? firstOffset % bpr : 0;
    std::string text;
    std::size_t next = 0;
    while (next < bytes.size()) {
        // With 16 bytes per row, offset 20 and 30 bytes, the column is 4: 12 bytes follow 12
        // spaces, then come rows of 16 and 2.
        const std::size_t take = std::min<std::size_t>(bpr - column, bytes.size() - next);
        text.append(3 * std::size_t{column}, ' ');
        text += HexRowText(bytes.subspan(next, take));
        text.push_back('\n');
        next += take;
        column = 0;
    }
    return text;
}

std::vector<std::uint8_t> BinaryBlock(std::span<const std::uint8_t> bytes) {
    const auto count = static_cast<std::uint32_t>(bytes.size());
    std::vector<std::uint8_t> block(COUNT_BYTES + bytes.size());
    // Lowest byte first: a count of 258 is written as 2, 1, 0, 0.
    for (std::size_t i = 0; i < COUNT_BYTES; ++i) block[i] = static_cast<std::uint8_t>(count >> (8 * i));
    std::copy(bytes.begin(), bytes.end(), block.begin() + COUNT_BYTES);
    return block;
}

// The result points into the caller's block and is valid only as long as that memory. A count of
// 10 with 6 bytes behind it yields 6.
std::span<const std::uint8_t> BinaryBlockBytes(std::span<const std::uint8_t> block) {
    if (block.size() < COUNT_BYTES) return {};
    // The top byte is widened to unsigned first, as its shift could reach the sign bit of an int.
    const std::uint32_t count = block[0] | (block[1] << 8) | (block[2] << 16) | (std::uint32_t{block[3]} << 24);
    return block.subspan(COUNT_BYTES, std::min<std::size_t>(count, block.size() - COUNT_BYTES));
}

}  // namespace hexedit
