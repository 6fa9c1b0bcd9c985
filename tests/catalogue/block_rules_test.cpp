/*
 * Builds twelve-byte parameter blocks from I2C and Microwire settings and compares them as hex
 * text. Most tests start from the default settings, change a field or two and pass the built
 * result through BlockHex. The length sits in bytes 1 and 2, low byte first; other bytes are
 * derived from the pins, the power mask or the length. The last two tests go the other way: they
 * read settings out of a block, and a rebuild from them must restore the derived bytes whatever
 * the block held there.
 */
#include "catalogue/block_rules.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using catalogue::BlockResult;
using catalogue::ChipParams;
using catalogue::I2cSettings;
using catalogue::MicrowireSettings;

// Uses EXPECT because an ASSERT cannot leave a function that returns a value; the early return
// then keeps empty params from being dereferenced. In the text byte n starts at character 3n,
// which the substr calls below count on.
std::string BlockHex(const BlockResult& result) {
    EXPECT_TRUE(result.params) << result.message;
    if (!result.params) return {};
    return catalogue_test::ToHex(std::string(result.params->bytes.begin(), result.params->bytes.end()));
}

TEST(BlockRules, NewChipDefaultsGiveTheWorkedBlocks) {
    EXPECT_EQ(BlockHex(catalogue::BuildI2cBlock(catalogue::DefaultI2cSettings())), "80 80 00 01 20 10 10 08 A0 00 10 00");
    EXPECT_EQ(BlockHex(catalogue::BuildMicrowireBlock(catalogue::DefaultMicrowireSettings(1))),
              "80 80 00 06 02 08 04 01 00 08 08 01");
}

// The lengths lie on both sides of each boundary: byte 3 is 01 up to 255, 11 from 256 to 2048 and
// 00 above. For 300, which is 0x012C, bytes 1 to 3 are 2C 01 11.
TEST(BlockRules, I2cAddressModeFollowsTheSize) {
    struct Case {
        std::uint32_t length;
        const char* bytes1to3;
    };
    const Case cases[] = {
        {0, "00 00 01"},     {200, "C8 00 01"},    {255, "FF 00 01"},    {256, "00 01 11"},
        {300, "2C 01 11"},   {2048, "00 08 11"},   {2049, "01 08 00"},   {3000, "B8 0B 00"},
        {4096, "00 10 00"},  {65535, "FF FF 00"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.length);
        I2cSettings settings = catalogue::DefaultI2cSettings();
        settings.length = test.length;
        EXPECT_EQ(BlockHex(catalogue::BuildI2cBlock(settings)).substr(3, 8), test.bytes1to3);
    }
    // The mode is defined even for a length too large for a block; refusing that length is left to
    // the build.
    EXPECT_EQ(catalogue::I2cAddressMode(1048576), catalogue::I2C_ADDRESS_TWO_BYTES);
}

// The block has 16 bits for the length, so 65535 is the largest that fits and 65536 would wrap to
// 0. The I2C message must quote the refused length.
TEST(BlockRules, SizesTheBlockCannotHoldAreRefused) {
    for (const std::uint32_t length : {65536u, 70000u, 1048576u}) {
        SCOPED_TRACE(length);
        I2cSettings i2c = catalogue::DefaultI2cSettings();
        i2c.length = length;
        const BlockResult i2cBlock = catalogue::BuildI2cBlock(i2c);
        EXPECT_FALSE(i2cBlock.params);
        EXPECT_NE(i2cBlock.message.find(std::to_string(length)), std::string::npos) << i2cBlock.message;

        MicrowireSettings microwire = catalogue::DefaultMicrowireSettings(2);
        microwire.length = length;
        EXPECT_FALSE(catalogue::BuildMicrowireBlock(microwire).params);
    }
}

TEST(BlockRules, MicrowireRefusesWhatItsBlockCannotMean) {
    for (const std::uint8_t bits : {0, 17}) {
        MicrowireSettings settings = catalogue::DefaultMicrowireSettings(1);
        settings.addressBits = bits;
        const BlockResult result = catalogue::BuildMicrowireBlock(settings);
        EXPECT_FALSE(result.params);
        EXPECT_NE(result.message.find("1..16"), std::string::npos) << result.message;
    }
    for (const std::uint8_t bits : {1, 16}) {
        MicrowireSettings settings = catalogue::DefaultMicrowireSettings(1);
        settings.addressBits = bits;
        EXPECT_TRUE(catalogue::BuildMicrowireBlock(settings).params);
    }
    // Default settings can be made for an unknown type; it is the build that refuses them.
    for (const std::uint8_t type : {0, 4}) {
        EXPECT_FALSE(catalogue::BuildMicrowireBlock(catalogue::DefaultMicrowireSettings(type)).params);
    }
    // Character 33 starts byte 11, the last one, which holds the type code.
    EXPECT_EQ(BlockHex(catalogue::BuildMicrowireBlock(catalogue::DefaultMicrowireSettings(3))).substr(33), "03");
}

TEST(BlockRules, PinsAndMasks) {
    // Indexed by pin: pin n owns bit n - 1, so pin 5 gives 0x10. The entries for 0 and 9, just
    // outside the range, are 0.
    const std::uint8_t masks[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00};
    for (int pin = 0; pin <= 9; ++pin) {
        SCOPED_TRACE(pin);
        EXPECT_EQ(catalogue::PinMask(pin), masks[pin]);
        if (pin >= 1 && pin <= 8) {
            EXPECT_EQ(catalogue::PinFromMask(masks[pin]), pin);
        }
    }
    EXPECT_EQ(catalogue::PinMask(-1), 0);
    // Cut to eight bits, 257 would become 1 and give the mask of pin 1, so the range has to be
    // checked on the whole int.
    EXPECT_EQ(catalogue::PinMask(256 + 1), 0);
    // A mask names a pin when exactly one bit is set; 0x81 holds pins 1 and 8 and therefore gives
    // 0.
    for (const std::uint8_t mask : {0x00, 0x03, 0x81, 0xFF}) EXPECT_EQ(catalogue::PinFromMask(mask), 0) << int(mask);
}

TEST(BlockRules, DerivedBytesAndTheirBinaryTexts) {
    I2cSettings i2c = catalogue::DefaultI2cSettings();
    EXPECT_EQ(catalogue::BinaryText(catalogue::I2cPortBytes(i2c).deviceAddress), "10100000");
    EXPECT_EQ(catalogue::BinaryText(catalogue::I2cPortBytes(i2c).portWriteMask), "00000000");
    EXPECT_EQ(catalogue::BinaryText(catalogue::I2cPortBytes(i2c).portReadMask), "00010000");

    // Pins 1 and 8 make 0x81. Its low three bits, here 1, join 0xA0 to give the device address A1,
    // while byte 0 keeps the whole mask.
    i2c.powerMask = catalogue::PinMask(1) | catalogue::PinMask(8);
    EXPECT_EQ(catalogue::BinaryText(catalogue::I2cPortBytes(i2c).deviceAddress), "10100001");
    EXPECT_EQ(BlockHex(catalogue::BuildI2cBlock(i2c)), "81 80 00 01 20 10 10 08 A1 00 10 00");
    i2c.powerMask = 0xFF;  // only pins 1..3 reach the device address
    EXPECT_EQ(catalogue::I2cDeviceAddress(i2c.powerMask), 0xA7);

    // Pin 0 has an empty mask, and the block is still built: bytes 5, 6 and 10 follow the data pin
    // and become 00. FF and A7 come from the power mask set above.
    i2c.dataPin = 0;
    EXPECT_EQ(catalogue::BinaryText(catalogue::I2cPortBytes(i2c).portReadMask), "00000000");
    EXPECT_EQ(BlockHex(catalogue::BuildI2cBlock(i2c)), "FF 80 00 01 20 00 00 08 A7 00 00 00");

    MicrowireSettings microwire = catalogue::DefaultMicrowireSettings(1);
    EXPECT_EQ(catalogue::MicrowirePortBytes(microwire), (catalogue::PortBytes{0, 0x08, 0x08}));
    // The mask of pin 2 shows up three times: in byte 5 and in the port bytes 9 and 10.
    microwire.dataOutPin = 2;
    EXPECT_EQ(BlockHex(catalogue::BuildMicrowireBlock(microwire)), "80 80 00 06 02 02 04 01 00 02 02 01");

    EXPECT_EQ(catalogue::BinaryText(0x00), "00000000");
    EXPECT_EQ(catalogue::BinaryText(0xFF), "11111111");
    EXPECT_EQ(catalogue::BinaryText(0x01), "00000001");
}

// No value here equals its default, and the four Microwire pins differ, so a field that is dropped
// or swapped on the way back shows up.
TEST(BlockRules, SettingsReadBackFromTheirBlock) {
    const I2cSettings i2c{.powerMask = 0x85, .length = 4096, .clockPin = 7, .dataPin = 1, .writeBufferSize = 32};
    const BlockResult i2cBlock = catalogue::BuildI2cBlock(i2c);
    ASSERT_TRUE(i2cBlock.params);
    EXPECT_EQ(catalogue::ReadI2cSettings(*i2cBlock.params), i2c);

    const MicrowireSettings microwire{.typeCode = 3, .powerMask = 0xA0, .length = 2048, .addressBits = 10,
                                      .clockPin = 5, .chipSelectPin = 6, .dataInPin = 7, .dataOutPin = 8};
    const BlockResult microwireBlock = catalogue::BuildMicrowireBlock(microwire);
    ASSERT_TRUE(microwireBlock.params);
    EXPECT_EQ(catalogue::ReadMicrowireSettings(*microwireBlock.params), microwire);
}

// Reading ignores the four bytes set to 0x55, and the build computes them afresh. The clock mask
// is a setting, so its damage stays: two bits name no pin, and byte 4 comes out as 00.
TEST(BlockRules, DerivedBytesAreRebuiltNotReadBack) {
    ChipParams edited = *catalogue::BuildI2cBlock(catalogue::DefaultI2cSettings()).params;
    edited.bytes[catalogue::PARAM_ADDRESS_MODE] = 0x55;
    edited.bytes[catalogue::PARAM_DEVICE_ADDRESS] = 0x55;
    edited.bytes[catalogue::PARAM_PORT_WRITE_MASK] = 0x55;
    edited.bytes[catalogue::PARAM_PORT_READ_MASK] = 0x55;
    edited.bytes[catalogue::PARAM_CLK_MASK] = 0x60;  // two pins: no pin
    EXPECT_EQ(BlockHex(catalogue::BuildI2cBlock(catalogue::ReadI2cSettings(edited))),
              "80 80 00 01 00 10 10 08 A0 00 10 00");
}

}  // namespace
