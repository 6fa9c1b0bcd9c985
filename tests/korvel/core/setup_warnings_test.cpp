/*
 * Checks the warnings given for chip settings that look inconsistent: a size that doesn't match
 * the address bits, a write buffer larger than the chip, and a name already taken. Each function
 * returns a list of warnings, empty when nothing stands out, and each warning names the field it
 * belongs to. Whole lists are compared, so an extra warning fails a case as surely as a wrong
 * text.
 */
#include "korvel/core/setup_warnings.h"

#include "catalogue/data_chips.h"

#include <gtest/gtest.h>

namespace {

using catalogue::CHIP_TYPE_MICROWIRE_16;
using catalogue::CHIP_TYPE_MICROWIRE_8;
using korvel::SetupWarning;

// Starts from the type's defaults, so that a case differs only in size and address bits.
catalogue::MicrowireSettings Microwire(std::uint8_t typeCode, std::uint32_t length, std::uint8_t addressBits) {
    catalogue::MicrowireSettings settings = catalogue::DefaultMicrowireSettings(typeCode);
    settings.length = length;
    settings.addressBits = addressBits;
    return settings;
}

TEST(SetupWarnings, MicrowireSizeAgainstAddressBits) {
    // The reach is 2 to the power of the address bits, times the bytes in a word: 6 bits in 16-bit
    // words reach 64 * 2 = 128 bytes. Too few bits give a warning, one spare bit is accepted, and
    // two are too many: 8 bits reach 512 bytes where 6 would do for 128.
    struct Case {
        const char* chip;
        catalogue::MicrowireSettings settings;
        const char* warning;  // empty: none
    } cases[] = {
        {"93C46 x8", Microwire(CHIP_TYPE_MICROWIRE_8, 128, 7), ""},
        {"93C46 x16", Microwire(CHIP_TYPE_MICROWIRE_16, 128, 6), ""},
        // A 93C56 sends the address of a 93C66, one bit more than its size needs.
        {"93C56 x8", Microwire(CHIP_TYPE_MICROWIRE_8, 256, 9), ""},
        {"93C86 x16", Microwire(catalogue::CHIP_TYPE_MICROWIRE_16_VARIANT, 2048, 10), ""},
        {"93C46 given 512 bytes", Microwire(CHIP_TYPE_MICROWIRE_8, 512, 7),
         "7 address bits reach 128 bytes in 8-bit words, not the 512 bytes given as the size (which need 9 address "
         "bits)."},
        {"16-bit words given 8-bit address bits", Microwire(CHIP_TYPE_MICROWIRE_8, 128, 6),
         "6 address bits reach 64 bytes in 8-bit words, not the 128 bytes given as the size (which need 7 address "
         "bits)."},
        {"two bits too many", Microwire(CHIP_TYPE_MICROWIRE_16, 128, 8),
         "8 address bits reach 512 bytes in 16-bit words, far more than the 128 bytes given as the size (which need 6 "
         "address bits, or 7 on chips that send one spare bit)."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.chip);
        const std::vector<SetupWarning> warnings = korvel::MicrowireWarnings(test.settings);
        if (*test.warning == '\0') {
            // The text is read only when the check fails, so front() is never called on an empty
            // list.
            EXPECT_TRUE(warnings.empty()) << warnings.front().text;
        } else {
            EXPECT_EQ(warnings, (std::vector<SetupWarning>{{SetupWarning::Field::Length, test.warning}}));
        }
    }
}

TEST(SetupWarnings, I2cWriteBufferLargerThanTheChip) {
    catalogue::I2cSettings settings = catalogue::DefaultI2cSettings();
    EXPECT_TRUE(korvel::I2cWarnings(settings).empty());
    // The default size gives no warning; 4 bytes is less than the default write buffer of 8.
    settings.length = 4;
    EXPECT_EQ(korvel::I2cWarnings(settings),
              (std::vector<SetupWarning>{{SetupWarning::Field::Length,
                                          "The write buffer of 8 bytes is larger than the chip's size of 4 bytes."}}));
}

TEST(SetupWarnings, NameThatAnotherChipCarries) {
    catalogue::CDataChips chips;
    for (const char* name : {"24C01", "24C02", ""}) {
        chips.AddEmpty();
        ASSERT_TRUE(chips.SetChip(chips.GetCount() - 1, name, {}));
    }
    // The last chip, number 2, still without a name, stands for one being added.
    const int added = chips.GetCount() - 1;
    EXPECT_TRUE(korvel::NameWarnings(chips, added, "24C04").empty());
    EXPECT_TRUE(korvel::NameWarnings(chips, 0, "24C01").empty()) << "its own name";
    EXPECT_TRUE(korvel::NameWarnings(chips, added, "24c01").empty()) << "the programmer page tells case apart";
    const auto named = [](const char* which) {
        return std::vector<SetupWarning>{{SetupWarning::Field::Name,
                                          std::string("Another chip is already named \"24C02\". meter's programmer "
                                                      "page uses the first of the two in the file, so ") +
                                              which + " could not be chosen there."}};
    };
    // Chip 2 comes after the holder of the name, chip 1, so it is the one that can't be chosen.
    // Chip 0 comes before it, so there the other one loses.
    EXPECT_EQ(korvel::NameWarnings(chips, added, "24C02"), named("this one"));
    EXPECT_EQ(korvel::NameWarnings(chips, 0, "24C02"), named("the other one"));
}

}  // namespace
