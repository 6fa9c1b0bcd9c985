/*
 * Checks the small rules behind the chip setup dialogs: which dialog a type code opens, what the
 * pin read-outs show, and how two texts for the user are worded. The functions are called with
 * plain values and settings, so no window is needed.
 */
#include "korvel/core/setup_choice.h"
#include "korvel/core/setup_displays.h"
#include "korvel/core/user_texts.h"

#include <gtest/gtest.h>

namespace {

using korvel::SetupDisplays;
using korvel::SetupKind;

TEST(SetupChoice, TypeCodeChoosesTheDialogAndTheWordWidth) {
    // Codes 0 to 3 have a dialog, and the values on either side, -1 and 4, must open none. Codes 2
    // and 3 share both the dialog and the word width.
    struct Case {
        int typeCode;
        SetupKind kind;
        bool sixteenBits;
    } cases[] = {
        {-1, SetupKind::None, false},     {0, SetupKind::I2c, false},      {1, SetupKind::Microwire, false},
        {2, SetupKind::Microwire, true},  {3, SetupKind::Microwire, true}, {4, SetupKind::None, false},
        {7, SetupKind::None, false},      {255, SetupKind::None, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typeCode);
        EXPECT_EQ(korvel::SetupForType(test.typeCode), test.kind);
        EXPECT_EQ(korvel::HasSixteenBitWords(test.typeCode), test.sixteenBits);
    }
}

TEST(SetupDisplays, ReadOutsFollowThePowerAndDataPins) {
    catalogue::I2cSettings i2c = catalogue::DefaultI2cSettings();
    // Digits count from the right: pin 1 is the last and pin 8 the first. Data pin 0 sets no
    // digit.
    EXPECT_EQ(korvel::I2cDisplays(i2c), (SetupDisplays{"10100000", "00000000", "00010000"}));
    i2c.powerMask = catalogue::PinMask(1) | catalogue::PinMask(8);
    i2c.dataPin = 0;
    EXPECT_EQ(korvel::I2cDisplays(i2c), (SetupDisplays{"10100001", "00000000", "00000000"}));

    catalogue::MicrowireSettings microwire = catalogue::DefaultMicrowireSettings(catalogue::CHIP_TYPE_MICROWIRE_8);
    EXPECT_EQ(korvel::MicrowireDisplays(microwire).portWrite, "00001000");
    EXPECT_EQ(korvel::MicrowireDisplays(microwire).portRead, "00001000");
    microwire.dataOutPin = 2;
    EXPECT_EQ(korvel::MicrowireDisplays(microwire).portRead, "00000010");
}

TEST(UserTexts, QuestionAndRefusalReadAsSentences) {
    EXPECT_EQ(korvel::RemovalQuestion("24C02"), "You sure of removing 24C02");
    // The reason arrives as a fragment; it gets a capital letter and a full stop.
    EXPECT_EQ(korvel::BlockRefusalText("a chip of 70000 bytes cannot be stored"),
              "A chip of 70000 bytes cannot be stored.");
}

}  // namespace
