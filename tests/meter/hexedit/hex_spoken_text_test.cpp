// What a screen reader is told of the hex view's caret, byte, digit and selection.

// Project
#include "hexedit/hex_layout.h"
#include "hexedit/hex_spoken_text.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hexedit {
namespace {

TEST(HexSpokenTextTest, CaretByteDigitAndSelectionInTheViewsAddressForm) {
    std::vector<std::uint8_t> bytes(0x20);
    bytes[0x10] = 0x3F;
    bytes[0x1F] = 0x0A;
    struct Case {
        std::uint32_t caret;
        bool highDigit;
        std::uint32_t selBegin;
        std::uint32_t selEnd;
        unsigned digits;
        std::uint32_t typed;
        const char* spoken;
    };
    const Case cases[] = {
        {0x10, true, NO_POSITION, NO_POSITION, 4, NO_POSITION, "Address 0x0010, byte 3F, first digit"},
        {0x1F, false, NO_POSITION, NO_POSITION, 8, NO_POSITION, "Address 0x0000001F, byte 0A, second digit"},
        {0x10, true, 0x10, 0x1F, 4, NO_POSITION,
         "Address 0x0010, byte 3F, first digit, selected 0x0010 to 0x001F, 16 bytes"},
        {0x1F, true, 0x05, 0x05, 4, NO_POSITION,
         "Address 0x001F, byte 0A, first digit, selected 0x0005 to 0x0005, 1 byte"},
        // Half a selection is none, as the view paints it.
        {0x00, true, 0x05, NO_POSITION, 4, NO_POSITION, "Address 0x0000, byte 00, first digit"},
        // The byte typed whole is told before the one the caret went on to.
        {0x11, true, NO_POSITION, NO_POSITION, 4, 0x10, "Typed 3F at 0x0010. Address 0x0011, byte 00, first digit"},
    };
    for (const Case& c : cases) {
        const SSpokenText spoken = SpokenText({bytes, c.caret, c.selBegin, c.selEnd, c.digits, c.highDigit, c.typed});
        EXPECT_EQ(spoken.text, c.spoken);
        // The reader's caret stands on the digit that the view's caret is on.
        const std::size_t digit = spoken.text.find("byte ") + 5 + (c.highDigit ? 0 : 1);
        EXPECT_EQ(spoken.caret, digit) << c.spoken;
    }
}

TEST(HexSpokenTextTest, EmptyViewSaysSo) {
    EXPECT_EQ(SpokenText({}).text, "No bytes");
}

}  // namespace
}  // namespace hexedit
