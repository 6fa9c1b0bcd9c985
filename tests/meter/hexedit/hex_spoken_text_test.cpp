// What a screen reader is told of the hex view's caret, byte and selection.

// Project
#include "hexedit/hex_layout.h"
#include "hexedit/hex_spoken_text.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstdint>
#include <vector>

namespace hexedit {
namespace {

TEST(HexSpokenTextTest, CaretByteAndSelectionInTheViewsAddressForm) {
    std::vector<std::uint8_t> bytes(0x20);
    bytes[0x10] = 0x3F;
    bytes[0x1F] = 0x0A;
    struct Case {
        std::uint32_t caret;
        std::uint32_t selBegin;
        std::uint32_t selEnd;
        unsigned digits;
        const char* spoken;
    };
    const Case cases[] = {
        {0x10, NO_POSITION, NO_POSITION, 4, "Address 0x0010, byte 3F"},
        {0x1F, NO_POSITION, NO_POSITION, 8, "Address 0x0000001F, byte 0A"},
        {0x10, 0x10, 0x1F, 4, "Address 0x0010, byte 3F, selected 0x0010 to 0x001F, 16 bytes"},
        {0x1F, 0x05, 0x05, 4, "Address 0x001F, byte 0A, selected 0x0005 to 0x0005, 1 byte"},
        // Half a selection is none, as the view paints it.
        {0x00, 0x05, NO_POSITION, 4, "Address 0x0000, byte 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpokenText({bytes, c.caret, c.selBegin, c.selEnd, c.digits}), c.spoken) << c.spoken;
    }
}

TEST(HexSpokenTextTest, EmptyViewSaysSo) {
    EXPECT_EQ(SpokenText({}), "No bytes");
}

}  // namespace
}  // namespace hexedit
