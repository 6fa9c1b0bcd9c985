// The hex view's geometry from a cell size and a client size: columns, rows, the caret block, the hit test
// and the texts of a row.

// Project
#include "hexedit/hex_layout.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

namespace hexedit {
namespace {

// A cell of 10 x 20 pixels keeps the expected figures easy to read.
constexpr int CW = 10;
constexpr int CH = 20;

// A client size whose text area is width x height.
CHexLayout LayoutFor(int textWidth, int textHeight, const SViewSettings& settings, std::uint32_t length,
                     int cellWidth = CW, int cellHeight = CH) {
    CHexLayout layout;
    layout.RecalcLayout(cellWidth, cellHeight, textWidth + 2 * TEXT_INSET, textHeight + 2 * TEXT_INSET, settings,
                        length);
    return layout;
}

TEST(HexLayoutTest, AutoFitCountsTheLastByteOfARowAsTwoHexCells) {
    struct Case {
        int textWidth;
        bool ascii;
        std::uint32_t bytesPerRow;
    };
    const Case cases[] = {
        {129, true, 3},   // 124 = 3 x 40 + 4, and 4 < 30
        {160, true, 4},   // 155 = 3 x 40 + 35, and 35 >= 30
        {129, false, 4},  // 129 = 4 x 30 + 9, and 9 < 20
        {170, false, 6},  // 170 = 5 x 30 + 20, and 20 >= 20
        {2, true, 1},     // nothing fits: still one byte
        {0, false, 1},
    };
    for (const auto& [textWidth, ascii, bytesPerRow] : cases) {
        SViewSettings settings;
        settings.autoBytesPerRow = true;
        settings.showAscii = ascii;
        EXPECT_EQ(LayoutFor(textWidth, 100, settings, 100).bytesPerRow, bytesPerRow)
            << textWidth << (ascii ? " with ASCII" : "");
    }
}

TEST(HexLayoutTest, ProgrammerPageColumnsAndRows) {
    // Four address digits, sixteen bytes, ASCII, the 11 x 22 cell, a 755 x 523 text area.
    SViewSettings settings;
    settings.showAddress = true;
    settings.showAscii = true;
    settings.addressDigits = 4;
    const CHexLayout layout = LayoutFor(755, 523, settings, 65536, 11, 22);
    EXPECT_EQ(layout.addressWidth, 4 * 11 + 5);
    EXPECT_EQ(layout.hexX, layout.addressWidth);
    EXPECT_EQ(layout.hexWidth, 47 * 11);
    EXPECT_EQ(layout.asciiX, layout.hexX + layout.hexWidth + 5);
    EXPECT_EQ(layout.asciiWidth, 16 * 11);
    EXPECT_EQ(layout.fullRows, 23U);  // 523 = 23 x 22 + 17
    EXPECT_EQ(layout.visibleRows, 24U);
    EXPECT_EQ(layout.lastRowHeight, 17);
    EXPECT_EQ(layout.maxTopRow, 4096U - 23U);
    EXPECT_EQ(layout.maxHOffset, 0U);  // 67 x 11 + 10 = 747 fits
    EXPECT_EQ(LayoutFor(700, 523, settings, 65536, 11, 22).maxHOffset, 47U);
}

TEST(HexLayoutTest, SmallClientAreas) {
    // No partial row: the last row is a whole cell high.
    const CHexLayout exact = LayoutFor(470, 200, {}, 100);
    EXPECT_EQ(exact.fullRows, 10U);
    EXPECT_EQ(exact.visibleRows, 10U);
    EXPECT_EQ(exact.lastRowHeight, CH);
    // Lower than one cell: one partial row, and every row is beyond the full ones.
    const CHexLayout low = LayoutFor(470, 12, {}, 100);
    EXPECT_EQ(low.fullRows, 0U);
    EXPECT_EQ(low.visibleRows, 1U);
    EXPECT_EQ(low.lastRowHeight, 12);
    EXPECT_EQ(low.maxTopRow, 7U);
    // Smaller than the insets: the text area is empty, never inverted.
    CHexLayout tiny;
    tiny.RecalcLayout(CW, CH, 4, 6, {}, 100);
    EXPECT_EQ(tiny.textRect, (CRect{5, 5, 5, 5}));
}

TEST(HexLayoutTest, CaretBlockCoversOneDigitAndIsCutAtTheClip) {
    // 16 bytes per row, text area 200 x 110: five full rows and a partial one 10 pixels high.
    const CHexLayout layout = LayoutFor(200, 110, {}, 1000);
    ASSERT_EQ(layout.visibleRows, 6U);
    struct Case {
        std::uint32_t address;
        bool high;
        std::uint32_t topRow;
        std::uint32_t hOffset;
        std::optional<CRect> block;
    };
    const Case cases[] = {
        {0, true, 0, 0, CRect{5, 6, 15, 25}},
        {0, false, 0, 0, CRect{15, 6, 25, 25}},
        {17, false, 0, 0, CRect{45, 26, 55, 45}},    // row 1, column 1
        {80, true, 0, 0, CRect{5, 106, 15, 115}},    // the partial row: 10 - 1 pixels high
        {96, true, 0, 0, std::nullopt},              // below the visible rows
        {15, true, 1, 0, std::nullopt},              // above them
        {35, true, 2, 0, CRect{95, 6, 105, 25}},     // column 3 of the top row
        {6, false, 0, 0, CRect{195, 6, 205, 25}},
        {7, true, 0, 12, CRect{203, 6, 207, 25}},    // cut two pixels past the text area
        {7, true, 0, 0, std::nullopt},               // starts right of the text area
        {0, true, 0, 8, CRect{3, 6, 7, 25}},         // scrolled: cut two pixels before it
        {0, true, 0, 25, std::nullopt},              // wholly left of the clip
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layout.CaretBlock(c.address, c.high, c.topRow, c.hOffset), c.block)
            << c.address << (c.high ? " high" : " low") << " top " << c.topRow << " offset " << c.hOffset;
    }
}

TEST(HexLayoutTest, PointToAddressTakesTheDigitUnderThePointerAndClampsToTheData) {
    // Address column shown (8 digits: 85 pixels), 16 bytes per row, 20 bytes, 10 rows.
    SViewSettings settings;
    settings.showAddress = true;
    const CHexLayout layout = LayoutFor(1000, 200, settings, 20);
    const int hexLeft = TEXT_INSET + layout.hexX;
    struct Case {
        CPoint p;
        std::uint32_t address;
        bool high;
    };
    const Case cases[] = {
        {{10, 30}, 16, true},               // in the address column: the row's first byte
        {{hexLeft, 10}, 0, true},           // the first digit, from its left edge
        {{hexLeft + 3, 10}, 0, true},       // left half of it
        {{hexLeft + 6, 10}, 0, true},       // right half of it: still the digit under the pointer
        {{hexLeft + 9, 10}, 0, true},       // its last pixel
        {{hexLeft + 10, 10}, 0, false},     // the second digit
        {{hexLeft + 19, 10}, 0, false},     // its last pixel
        {{hexLeft + 22, 10}, 0, false},     // left half of the space: the digit before it
        {{hexLeft + 26, 10}, 1, true},      // right half of the space: the next byte
        {{hexLeft + 36, 10}, 1, true},      // right half of the next byte's first digit
        {{hexLeft + 469, 10}, 15, false},   // the last pixel of the row's last digit
        {{hexLeft + 470, 10}, 15, false},   // right of the hex column: the row's last byte
        {{hexLeft + 700, 10}, 15, false},   // far right of it, where an ASCII column stands
        {{hexLeft + 200, 30}, 19, false},   // past the last byte in its row
        {{hexLeft, 150}, 19, false},        // in a row below the data
        {{hexLeft, -40}, 0, true},          // above the text area: the top row
    };
    for (const auto& [p, address, high] : cases) {
        const SAddressHit hit = layout.PointToAddress(p, 0, 0, 20);
        EXPECT_EQ(hit.address, address) << p.x << ", " << p.y;
        EXPECT_EQ(hit.highNibble, high) << p.x << ", " << p.y;
    }
    // Scrolled by one digit and one row.
    const SAddressHit scrolled = LayoutFor(1000, 200, {}, 100).PointToAddress({8, 8}, 1, CW, 100);
    EXPECT_EQ(scrolled.address, 16U);
    EXPECT_FALSE(scrolled.highNibble);
}

TEST(HexLayoutTest, RowTexts) {
    std::vector<std::uint8_t> bytes(20);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0x30});
    const auto secondRow = std::span<const std::uint8_t>(bytes).subspan(16);
    EXPECT_EQ(HexRowText(secondRow), "40 41 42 43");
    EXPECT_EQ(AsciiRowText(secondRow), "@ABC");

    const std::array<std::uint8_t, 6> mapped{0x1F, 0x20, 0x7E, 0x7F, 0xFF, '&'};
    EXPECT_EQ(AsciiRowText(mapped), ". ~..&");
    EXPECT_EQ(HexRowText(mapped), "1F 20 7E 7F FF 26");

    EXPECT_EQ(AddressText(0x10, 4), "0010");
    EXPECT_EQ(AddressText(0x10000, 4), "10000");  // whole; the band cuts off the last digit
    EXPECT_EQ(AddressText(0xABC, 8), "00000ABC");
}

TEST(HexLayoutTest, SelectionSpanInARow) {
    struct Case {
        std::uint32_t rowFirst;
        std::uint32_t rowBytes;
        std::uint32_t selBegin;
        std::uint32_t selEnd;
        std::optional<SSelectionSpan> span;
    };
    const Case cases[] = {
        {0, 16, 8, 23, SSelectionSpan{24, 47}},   // from the middle of a row to its end
        {16, 16, 8, 23, SSelectionSpan{0, 23}},   // from the start of the next to its eighth byte
        {0, 16, 3, 3, SSelectionSpan{9, 11}},
        {16, 4, 8, 100, SSelectionSpan{0, 11}},   // a short last row
        {32, 16, 8, 23, std::nullopt},
        {0, 16, NO_POSITION, NO_POSITION, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowSelection(c.rowFirst, c.rowBytes, c.selBegin, c.selEnd), c.span) << c.rowFirst << " " << c.selBegin;
}

}  // namespace
}  // namespace hexedit
