/*
 * Checks how a raw count becomes what the digit display shows. FormatFrequency scales the count to
 * text by gate and input, MapDigits turns such a text into one picture for each position, and
 * UnitImage picks the unit from the gate alone. The text carries no unit, so the scale in the
 * first and the picture from the last must agree for each gate.
 */
#include "counter/counter_display.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

namespace counter {
namespace {

// On input 0, gate 1 shows the count as it is, gates 0 and 3 divide it by 10 and gate 2 by 100;
// the other input multiplies by 10. So 12345 at gate 2 reads 123.45, or 1234.5 on input 1. Zero
// keeps its decimals, and an unknown gate gives an empty text.
TEST(FormatFrequency, EveryGateAndInput) {
    struct Case {
        std::uint32_t count;
        int gate, input;
        const char* text;
    } cases[] = {
        {12345, 1, 0, "12345"},       {12345, 2, 0, "123.45"},      {12345, 0, 1, "12345"},
        {12345, 0, 0, "1234.5"},      {12345, 1, 1, "123450"},      {12345, 2, 1, "1234.5"},
        {12345, 3, 0, "1234.5"},      {12345, 3, 1, "12345"},
        {0, 0, 0, "0.0"},  {0, 1, 0, "0"},  {0, 2, 0, "0.00"},  {0, 3, 0, "0.0"},
        {0, 0, 1, "0"},    {0, 1, 1, "0"},  {0, 2, 1, "0.0"},   {0, 3, 1, "0"},
        {16777215, 0, 0, "1677721.5"}, {16777215, 1, 1, "167772150"},
        {12345, 1, 7, "123450"},  // any input but 0 is the 10:1 input
        {12345, 4, 0, ""},        {12345, 255, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFrequency(c.count, c.gate, c.input), c.text) << c.count << " gate " << c.gate << " input " << c.input;
}

// The window system sets the user's locale; a German user must still see a point on the display, which has
// no picture for a comma.
TEST(FormatFrequency, FullStopUnderADecimalComma) {
    const testsupport::CommaLocale locale;
    if (!locale.Name()) GTEST_SKIP() << testsupport::NO_COMMA_LOCALE;
    EXPECT_EQ(FormatFrequency(12345, 2, 0), "123.45") << "under " << *locale.Name();
}

// Gates 2 and 3 are scaled to kilohertz: 12345 at gate 2 is 123.45 kHz, which is 123450 Hz.
TEST(UnitImage, HzForLongGatesKhzForShortOnes) {
    EXPECT_EQ(UnitImage(0), IMAGE_HZ);
    EXPECT_EQ(UnitImage(1), IMAGE_HZ);
    EXPECT_EQ(UnitImage(2), IMAGE_KHZ);
    EXPECT_EQ(UnitImage(3), IMAGE_KHZ);
    EXPECT_EQ(UnitImage(9), std::nullopt);
}

TEST(MapDigits, PlacesTheTextRightAlignedAboveTheUntouchedRightmostPosition) {
    const auto digit = [](int d) { return std::optional<int>(IMAGE_DIGIT_0 + d); };
    const std::optional<int> blank = IMAGE_BLANK;
    // An empty optional means the position is not to be redrawn, whereas IMAGE_BLANK is a picture
    // that clears it.
    const std::optional<int> untouched;

    using Positions = std::array<std::optional<int>, DIGIT_POSITIONS>;  // position 0 first
    EXPECT_EQ(MapDigits("123.45"),
              (Positions{untouched, digit(5), digit(4), IMAGE_POINT, digit(3), digit(2), digit(1), blank, blank, blank}));
    // Nine characters fill positions 1 to 9, so no blank is left over.
    EXPECT_EQ(MapDigits("1677721.5"), (Positions{untouched, digit(5), IMAGE_POINT, digit(1), digit(2), digit(7), digit(7),
                                                 digit(7), digit(6), digit(1)}));
    // The empty text of an unknown gate blanks the nine positions, so no old digits stay.
    EXPECT_EQ(MapDigits(""), (Positions{untouched, blank, blank, blank, blank, blank, blank, blank, blank, blank}));
    EXPECT_EQ(MapDigits("-7"), (Positions{untouched, digit(7), IMAGE_MINUS, blank, blank, blank, blank, blank, blank, blank}));
    // Characters without a picture leave their position alone; a text too long shows its last nine.
    EXPECT_EQ(MapDigits("1x"), (Positions{untouched, untouched, digit(1), blank, blank, blank, blank, blank, blank, blank}));
    EXPECT_EQ(MapDigits("9876543210"), (Positions{untouched, digit(0), digit(1), digit(2), digit(3), digit(4), digit(5),
                                                  digit(6), digit(7), digit(8)}));
}

}  // namespace
}  // namespace counter
