// The catalogue that ships with the programs: the chips it must offer, each with a block that the block
// rules would build from the chip's settings.

#include "catalogue/block_rules.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/data_chips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using catalogue::CDataChips;

// Pin numbers as PinMask takes them. Pin 8 alone makes the power mask 0x80, and pins 8 and 6
// together make 0xA0, as the first bytes of the sample blocks show.
constexpr int VCC = 8;
constexpr int ORG = 6;

// The expected settings of one chip. writeBufferOrAddressBits is the write buffer size for an I2C
// chip and the number of address bits for a Microwire one. The length is in bytes in both 8 and 16
// bit modes: the 93C46 has 7 address bits for 128 bytes, or 6 for 64 words of 16 bits, which is
// again 128 bytes.
struct ShippedChip {
    const char* name;
    std::uint8_t typeCode;
    std::uint32_t length;
    std::uint8_t writeBufferOrAddressBits;
    std::vector<int> powerPins;
};

// The rows stand in the order of the catalogue, because the test compares them index by index. A
// chip added to the catalogue needs its row at the same position.
const ShippedChip SHIPPED_CHIPS[] = {
    {"24C01", 0, 128, 8, {VCC}},          {"24C02", 0, 256, 8, {VCC}},          {"24C04", 0, 512, 16, {VCC}},
    {"24C08", 0, 1024, 16, {VCC}},        {"24C16", 0, 2048, 16, {VCC}},        {"24C32", 0, 4096, 32, {VCC}},
    {"24C64", 0, 8192, 32, {VCC}},        {"24C128", 0, 16384, 64, {VCC}},      {"24C256", 0, 32768, 64, {VCC}},
    {"93C46 (8 bit)", 1, 128, 7, {VCC}},  {"93C46 (16 bit)", 2, 128, 6, {VCC, ORG}},
    {"93C56 (8 bit)", 1, 256, 9, {VCC}},  {"93C56 (16 bit)", 2, 256, 8, {VCC, ORG}},
    {"93C66 (8 bit)", 1, 512, 9, {VCC}},  {"93C66 (16 bit)", 2, 512, 8, {VCC, ORG}},
    {"93C76 (8 bit)", 1, 1024, 11, {VCC}}, {"93C76 (16 bit)", 2, 1024, 10, {VCC, ORG}},
    {"93C86 (8 bit)", 1, 2048, 11, {VCC}}, {"93C86 (16 bit)", 2, 2048, 10, {VCC, ORG}},
};

// Joins the pins into one mask with a bitwise or, so neither their order nor a repeated pin
// matters.
std::uint8_t Mask(const std::vector<int>& pins) {
    std::uint8_t mask = 0;
    for (const int pin : pins) mask |= catalogue::PinMask(pin);
    return mask;
}

// Loads the shipped file afresh for each test. If loading fails, the fatal assertion in SetUp
// keeps the test body from running on an empty catalogue.
class ShippedCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        const catalogue::CatalogueResult result = catalogue::LoadCatalogueFile(SHIPPED_CATALOGUE, m_chips);
        ASSERT_TRUE(result.ok) << catalogue::Describe(result);
    }
    CDataChips m_chips;
};

// A type code is the index of its name, so reordering the names in the file would label chips
// wrongly. The fourth name is required although no row above has its code.
TEST_F(ShippedCatalogue, TypeNamesInTypeCodeOrder) {
    ASSERT_EQ(m_chips.GetTypeCount(), 4);
    EXPECT_EQ(m_chips.GetTypeName(catalogue::CHIP_TYPE_I2C), "I2C");
    EXPECT_EQ(m_chips.GetTypeName(catalogue::CHIP_TYPE_MICROWIRE_8), "Microwire 8 bit");
    EXPECT_EQ(m_chips.GetTypeName(catalogue::CHIP_TYPE_MICROWIRE_16), "Microwire 16 bit");
    EXPECT_EQ(m_chips.GetTypeName(catalogue::CHIP_TYPE_MICROWIRE_16_VARIANT), "Microwire 16 bit (variant 2)");
}

TEST_F(ShippedCatalogue, ChipsFollowTheirDataSheetsAndTheBlockRules) {
    // This has to be fatal: with more chips in the catalogue than rows, the loop would read past
    // the end of SHIPPED_CHIPS.
    ASSERT_EQ(m_chips.GetCount(), static_cast<int>(std::size(SHIPPED_CHIPS)));
    for (int index = 0; index < m_chips.GetCount(); ++index) {
        const ShippedChip& expected = SHIPPED_CHIPS[index];
        SCOPED_TRACE(expected.name);
        std::string name;
        const catalogue::ChipParams* params = m_chips.GetParams(index, name);
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(name, expected.name);
        EXPECT_EQ(m_chips.GetTypeCode(index), expected.typeCode);
        EXPECT_EQ(m_chips.GetLength(index), expected.length);

        // Each block is checked both ways. Reading it must give the expected settings, and
        // building from those settings must give the same bytes, which also catches a byte that
        // the reader does not look at.
        if (expected.typeCode == catalogue::CHIP_TYPE_I2C) {
            const catalogue::I2cSettings settings{.powerMask = Mask(expected.powerPins),
                                                  .length = expected.length,
                                                  .clockPin = 6,
                                                  .dataPin = 5,
                                                  .writeBufferSize = expected.writeBufferOrAddressBits};
            EXPECT_EQ(catalogue::ReadI2cSettings(*params), settings);
            // The built params are optional. If the rules refuse the settings they are empty,
            // which does not equal a block, so a refusal fails here too.
            EXPECT_EQ(catalogue::BuildI2cBlock(settings).params, *params);
        } else {
            // The signal pins are the same for each Microwire row; what varies is the type, power
            // pins, length and address bits.
            const catalogue::MicrowireSettings settings{.typeCode = expected.typeCode,
                                                        .powerMask = Mask(expected.powerPins),
                                                        .length = expected.length,
                                                        .addressBits = expected.writeBufferOrAddressBits,
                                                        .clockPin = 2,
                                                        .chipSelectPin = 1,
                                                        .dataInPin = 3,
                                                        .dataOutPin = 4};
            EXPECT_EQ(catalogue::ReadMicrowireSettings(*params), settings);
            EXPECT_EQ(catalogue::BuildMicrowireBlock(settings).params, *params);
        }
    }
}

TEST_F(ShippedCatalogue, SampleBlocksByteForByte) {
    // A missing name is recorded as a failure and gives a zeroed block, so the list is not indexed
    // past its end. A fatal assertion cannot be used here because the lambda returns a value.
    const auto block = [this](const char* name) {
        const int index = m_chips.FindChip(name);
        EXPECT_LT(index, m_chips.GetCount()) << name;
        return index < m_chips.GetCount() ? m_chips.GetChips()[static_cast<std::size_t>(index)].params.bytes
                                          : decltype(catalogue::ChipParams::bytes){};
    };
    using Bytes = decltype(catalogue::ChipParams::bytes);
    // The fixed bytes guard against a mistake shared by the reader and the builder, which would
    // cancel out in the test above. For the 24C01, 80 00 is the length 128 and 0x08 the write
    // buffer of 8; for the 24C256 they are 00 80, which is 32768, and 0x40, which is 64.
    EXPECT_EQ(block("24C01"), (Bytes{0x80, 0x80, 0x00, 0x01, 0x20, 0x10, 0x10, 0x08, 0xA0, 0x00, 0x10, 0x00}));
    EXPECT_EQ(block("24C256"), (Bytes{0x80, 0x00, 0x80, 0x00, 0x20, 0x10, 0x10, 0x40, 0xA0, 0x00, 0x10, 0x00}));
    // Here 80 00 is the length 128, 06 the address bits and the last byte, 02, the type code.
    EXPECT_EQ(block("93C46 (16 bit)"),
              (Bytes{0xA0, 0x80, 0x00, 0x06, 0x02, 0x08, 0x04, 0x01, 0x00, 0x08, 0x08, 0x02}));
}

}  // namespace
