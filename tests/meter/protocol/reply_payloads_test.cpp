/*
 * Checks how raw reply bytes become text, counts and samples, using the instrument side's encoders
 * to build some of the replies. Multi-byte values travel low byte first, and bits beyond a value's
 * width are dropped.
 */
#include "protocol/instrument_side.h"
#include "protocol/reply_payloads.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(IdentificationTextTest, EndsAtFirstZeroOrAfterEightBytes) {
    const std::vector<std::uint8_t> threeLetters{'A', 'B', 'C', 0, 0, 0, 0, 0};
    EXPECT_EQ(protocol::IdentificationText(threeLetters), "ABC");
    const std::vector<std::uint8_t> full{'S', 'I', 'M', ' ', '1', '.', '0', 'X'};
    EXPECT_EQ(protocol::IdentificationText(full), "SIM 1.0X");
    const std::vector<std::uint8_t> zeroInside{'A', 0, 'B', 'C', 0, 0, 0, 0};
    EXPECT_EQ(protocol::IdentificationText(zeroInside), "A");
    EXPECT_EQ(protocol::IdentificationText(std::vector<std::uint8_t>(8, 0)), "");
}

TEST(CountBytesTest, LeastSignificantFirst) {
    const std::array<std::uint8_t, 3> bytes{0x39, 0x30, 0x00};
    EXPECT_EQ(protocol::CountFromBytes(bytes), 12345u);
    // 0x39 + 0x30 * 256 = 57 + 12288 = 12345.
    EXPECT_EQ(protocol::CountToBytes(12345), bytes);
    EXPECT_EQ(protocol::CountFromBytes(protocol::CountToBytes(protocol::COUNT_MAX)), protocol::COUNT_MAX);
    // A count has three bytes on the wire, so the top byte 0x01 is lost and 0x123456 comes back.
    EXPECT_EQ(protocol::CountFromBytes(protocol::CountToBytes(0x0112'3456)), 0x12'3456u);
}

TEST(SampleValueTest, LowTenBitsOfEachPair) {
    std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
    block[0] = 0xFF;
    block[1] = 0x03;
    block[2] = 0xFF;
    block[3] = 0xFF;
    const auto last = protocol::SampleToBytes(512);
    block[1022] = last[0];
    block[1023] = last[1];
    // Pairs 0 and 1 differ only in the upper six bits of their second byte; masked to ten bits,
    // 0x03FF and 0xFFFF both give 1023.
    EXPECT_EQ(protocol::SampleValue(block, 0), 1023);
    EXPECT_EQ(protocol::SampleValue(block, 1), 1023);
    EXPECT_EQ(protocol::SampleValue(block, 2), 0);
    EXPECT_EQ(protocol::SampleValue(block, protocol::SWEEP_POINTS - 1), 512);
}

}  // namespace
