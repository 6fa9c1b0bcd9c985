#include "common/checksums.h"

// Standard
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace checksum {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The check values: the CRC catalogue's for the CRCs, the bytes of "123456789" (0x31 to 0x39) added or
// exclusive-ored for the others.
TEST(Checksums, GiveTheStandardCheckValues) {
    const struct Case {
        std::string_view name;
        std::uint32_t check;
        std::string_view shown;
    } cases[] = {
        {"CRC-32", 0xCBF43926, "CBF43926"}, {"CRC-16/CCITT-FALSE", 0x29B1, "29B1"},
        {"CRC-16/MODBUS", 0x4B37, "4B37"},  {"CRC-8", 0xF4, "F4"},
        {"Sum-8", 0xDD, "DD"},              {"Sum-16", 0x01DD, "01DD"},
        {"XOR-8", 0x31, "31"},
    };
    const auto all = AllChecksums(Bytes("123456789"));
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(all[i].name, cases[i].name);
        EXPECT_EQ(all[i].value, cases[i].check);
        EXPECT_EQ(HexValue(all[i]), cases[i].shown);
    }
}

// Where the widths part: the sums carry past 8 bits, and the CRCs' start values show on a block of zeros.
TEST(Checksums, KeepTheirWidthsAndStartValues) {
    const std::vector<std::uint8_t> high(300, 0xFF);
    EXPECT_EQ(Sum8(high), static_cast<std::uint8_t>(300 * 0xFF));
    EXPECT_EQ(Sum16(high), static_cast<std::uint16_t>(300 * 0xFF));
    EXPECT_EQ(Xor8(high), 0x00);
    const std::vector<std::uint8_t> none;
    EXPECT_EQ(Crc16CcittFalse(none), 0xFFFF);
    EXPECT_EQ(Crc16Modbus(none), 0xFFFF);
    EXPECT_EQ(Crc8(none), 0x00);
}

}  // namespace
}  // namespace checksum
