#pragma once

// The hex view's geometry, apart from any painting: the columns and rows that a cell size and a client size
// give, where the caret block stands, which byte and digit lie under a pointer, and the texts of one row.
// Everything is integer pixel arithmetic, so a test feeds it a cell size and a client size.

// Standard
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hexedit {

// Offsets and counts are unsigned: "no position" is larger than every real offset in a comparison.
inline constexpr std::uint32_t NO_POSITION = 0xFFFFFFFF;

// Blank pixels between the client edge and the text, and between two columns.
inline constexpr int TEXT_INSET = 5;
inline constexpr int COLUMN_GAP = 5;

// A rectangle whose right and bottom edges lie just outside it.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    [[nodiscard]] int Width() const { return right - left; }
    [[nodiscard]] int Height() const { return bottom - top; }
    [[nodiscard]] bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const CRect&) const = default;
};

struct CPoint {
    int x = 0;
    int y = 0;
};

// The settings that shape the columns.
struct SViewSettings {
    std::uint32_t bytesPerRowSetting = 16;
    bool autoBytesPerRow = false;
    bool showAddress = false;
    bool showAscii = false;
    unsigned addressDigits = 8;
};

struct SAddressHit {
    std::uint32_t address = 0;
    bool highNibble = true;
};

// The characters [s, e) of a hex row's text that the selection covers.
struct SSelectionSpan {
    std::size_t s = 0;
    std::size_t e = 0;
    bool operator==(const SSelectionSpan&) const = default;
};

// The layout figures, public so that a test of the model's rules can also set them by hand.
class CHexLayout {
public:
    // Every figure from a cell size, the client size, the column settings and the buffer's length. A cell
    // smaller than one pixel is taken as one pixel.
    void RecalcLayout(int cellWidth, int cellHeight, int clientWidth, int clientHeight, const SViewSettings& settings,
                      std::uint32_t length);

    // The caret block over one hex digit, cut at the clip edges (two pixels beyond the text area on either
    // side); nothing when the byte lies in none of the visible rows or the block lies wholly outside the clip.
    [[nodiscard]] std::optional<CRect> CaretBlock(std::uint32_t address, bool highNibble, std::uint32_t topRow,
                                                  std::uint32_t hOffset) const;

    // The byte and digit under a client point (on the space between two bytes, the nearer digit); points
    // beside the hex column give the first or the last digit of their row, points past the data the last byte.
    [[nodiscard]] SAddressHit PointToAddress(CPoint p, std::uint32_t topRow, std::uint32_t hOffset,
                                             std::uint32_t length) const;

    int charWidth = 0;
    int charHeight = 0;
    CRect textRect;
    std::uint32_t fullRows = 0;
    std::uint32_t visibleRows = 0;
    int lastRowHeight = 0;
    std::uint32_t bytesPerRow = 0;
    int addressWidth = 0;
    int hexX = 0;
    int hexWidth = 0;
    int asciiX = 0;
    int asciiWidth = 0;
    // From the left of the address column to the right of the last column shown.
    int contentWidth = 0;
    std::uint32_t maxTopRow = 0;
    std::uint32_t maxHOffset = 0;
};

// A signed sum of offsets cut to the offsets a view can hold.
[[nodiscard]] std::uint32_t ClampToPosition(std::int64_t value);

// A row's offset zero-padded to at least `digits` upper-case hex digits; a larger offset keeps all of its
// digits (the band cuts them off). At most 32 characters.
[[nodiscard]] std::string AddressText(std::uint32_t offset, unsigned digits);

// Two upper-case digits per byte, single spaces between bytes, none after the last.
[[nodiscard]] std::string HexRowText(std::span<const std::uint8_t> row);

// One character per byte: printable ASCII as itself, everything else '.'.
[[nodiscard]] std::string AsciiRowText(std::span<const std::uint8_t> row);

// The part of a hex row's text under the selection [selBegin, selEnd], for a row of rowBytes bytes starting
// at byte rowFirst; nothing when the row takes no part or there is no selection.
[[nodiscard]] std::optional<SSelectionSpan> RowSelection(std::uint32_t rowFirst, std::uint32_t rowBytes,
                                                         std::uint32_t selBegin, std::uint32_t selEnd);

}  // namespace hexedit
