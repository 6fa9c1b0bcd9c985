/*
 * Checks how command bytes are built for the instrument and, where a decoder exists, that the
 * instrument's side reads the same meaning back out of them. Table cases pin the exact bytes,
 * while the round trips catch an encoder and a decoder that drift apart. Input that cannot be
 * encoded gives an empty optional instead of a wrong byte. Chip images go out in chunks, with the
 * caller carrying the position from one chunk to the next.
 */
#include "protocol/instrument_side.h"
#include "protocol/command_bytes.h"
#include "protocol/protocol.h"
#include "afm/sweep_words.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using protocol::CounterSetting;

TEST(ProtocolTableTest, EveryExchangeOpensWithItsOwnCode) {
    for (const protocol::CommandDescription& description : protocol::COMMANDS) {
        // Left out of the round trip because its opening byte must not be taken for a command,
        // which is asserted after the loop.
        if (description.command == protocol::Command::UpgradeSync) continue;
        EXPECT_EQ(protocol::CommandFromCode(description.code), description.command) << description.name;
    }
    // The sync bytes mean something only to the loader.
    EXPECT_EQ(protocol::CommandFromCode(protocol::UPGRADE_SYNC[0]), std::nullopt);
    // A reply code is not a command code, so looking it up must give nothing.
    EXPECT_EQ(protocol::CommandFromCode(protocol::REPLY_HELLO), std::nullopt);
}

struct GateCase {
    std::uint8_t gateIndex;
    std::uint8_t inputIndex;
    std::optional<std::uint8_t> byte;
};

TEST(GateInputByteTest, Table) {
    const GateCase cases[] = {
        {0, 0, 0x08}, {1, 0, 0x04}, {2, 0, 0x02}, {3, 0, 0x01},
        {0, 1, 0x88}, {1, 1, 0x84}, {2, 1, 0x82}, {3, 1, 0x81},
        // Only input 1 is the divided input.
        {1, 2, 0x04}, {3, 255, 0x01},
        // No gate code exists past the four gates.
        {4, 0, std::nullopt}, {4, 1, std::nullopt}, {255, 0, std::nullopt},
    };
    for (const GateCase& test : cases) {
        // The expected byte is 0x08 shifted right by the gate index, with 0x80 added for input 1
        // alone: gate 2 on input 1 gives 0x02 + 0x80 = 0x82.
        EXPECT_EQ(protocol::GateInputByte(test.gateIndex, test.inputIndex), test.byte)
            << "gate " << int(test.gateIndex) << " input " << int(test.inputIndex);
    }
}

TEST(GateInputByteTest, InstrumentReadsBackGateTimeAndDivisor) {
    const std::chrono::milliseconds gateTimes[] = {std::chrono::milliseconds{10000}, std::chrono::milliseconds{1000},
                                                   std::chrono::milliseconds{100}, std::chrono::milliseconds{10}};
    // Both loops stay within the indexes that have a code, since the result is dereferenced
    // unchecked below; gate 4 would give an empty optional.
    for (std::uint8_t gate = 0; gate < 4; ++gate) {
        for (std::uint8_t input = 0; input < 2; ++input) {
            const std::optional<CounterSetting> setting =
                protocol::DecodeGateInputByte(*protocol::GateInputByte(gate, input));
            ASSERT_TRUE(setting.has_value());
            EXPECT_EQ(setting->gateTime, gateTimes[gate]);
            EXPECT_EQ(setting->inputDivisor, input == 1 ? 10u : 1u);
        }
    }
    // A valid byte has exactly one of the low four bits set, and besides it only 0x80 may be set.
    // 0x00 and 0x80 name no gate, 0x03 and 0x0C name two, and 0x10 lies outside the gate bits.
    for (const std::uint8_t unknown : {0x00, 0x80, 0x03, 0x10, 0x0C, 0xFF}) {
        EXPECT_EQ(protocol::DecodeGateInputByte(unknown), std::nullopt) << int(unknown);
    }
}

TEST(SweepSetupBytesTest, WireOrderAndReadBack) {
    const std::array<std::uint8_t, 4> start{0x11, 0x22, 0x33, 0x44};
    const std::array<std::uint8_t, 3> step{0x55, 0x66, 0x77};
    const auto bytes = protocol::SweepSetupBytes(start, 0x02, step);
    // Start and step are each sent last byte first, with the multiplier flag between them, so 4 +
    // 1 + 3 bytes make up the 8.
    const std::array<std::uint8_t, 8> expected{0x44, 0x33, 0x22, 0x11, 0x02, 0x77, 0x66, 0x55};
    EXPECT_EQ(bytes, expected);

    // The instrument arrives at the same words as the page's arithmetic.
    const protocol::SweepParameters parameters = protocol::DecodeSweepSetupBytes(bytes);
    EXPECT_EQ(parameters.startWord, afm::StartWord(start));
    EXPECT_EQ(parameters.stepWord, afm::StepWord(step));
    EXPECT_EQ(parameters.multiplierFlag, 0x02);
}

TEST(ChipSetupCommandTest, CodeBlockAndLength) {
    const std::vector<std::uint8_t> block{0x80, 0x80, 0x00, 0x01, 0x20, 0x10, 0x10, 0x08, 0xA0, 0x00, 0x10, 0x00};
    const std::vector<std::uint8_t> expected{0x90, 0x80, 0x80, 0x00, 0x01, 0x20, 0x10,
                                             0x10, 0x08, 0xA0, 0x00, 0x10, 0x00, 0x0C};
    // The command code comes first, then the block unchanged, then the block's length: 12 bytes
    // here, hence the closing 0x0C.
    EXPECT_EQ(protocol::ChipSetupCommand(block), expected);
    // The image size is held in bytes 1 and 2 of the block, low byte first: 0x80 + 0x00 * 256 =
    // 128.
    EXPECT_EQ(protocol::ChipImageSize(block), 128u);

    EXPECT_EQ(protocol::ChipSetupCommand({}), (std::vector<std::uint8_t>{protocol::CMD_CHIP_SETUP, 0x00}));
    const std::vector<std::uint8_t> longest(255, 0x5A);
    const std::optional<std::vector<std::uint8_t>> longestCommand = protocol::ChipSetupCommand(longest);
    ASSERT_TRUE(longestCommand.has_value());
    EXPECT_EQ(longestCommand->size(), 257u);
    EXPECT_EQ(longestCommand->back(), 0xFF);
    // The length byte cannot state 256.
    EXPECT_EQ(protocol::ChipSetupCommand(std::vector<std::uint8_t>(256, 0x5A)), std::nullopt);
}

TEST(ChipSetupCommandTest, SizeFromBlock) {
    EXPECT_EQ(protocol::ChipImageSize(std::vector<std::uint8_t>{0x00, 0xFF, 0xFF}), 65535u);
    EXPECT_EQ(protocol::ChipImageSize(std::vector<std::uint8_t>{0x00, 0x00, 0x08, 0x11}), 2048u);
    // A block too short to hold both size bytes gives size 0.
    EXPECT_EQ(protocol::ChipImageSize(std::vector<std::uint8_t>{0x80, 0x80}), 0u);
}

TEST(ChipWriteChunkTest, TwentyBytesGoAsEightEightFour) {
    std::vector<std::uint8_t> image(20);
    std::iota(image.begin(), image.end(), 0);
    std::size_t position = 0;
    std::vector<std::size_t> sizes;
    // An empty chunk ends the loop, so the position must advance by the size of each chunk;
    // otherwise the same chunk would come back for ever.
    for (std::span<const std::uint8_t> chunk = protocol::ChipWriteChunk(image, position); !chunk.empty();
         chunk = protocol::ChipWriteChunk(image, position)) {
        // The image was filled with its own offsets, so the first byte of a chunk shows where that
        // chunk was cut.
        EXPECT_EQ(chunk.front(), position);
        sizes.push_back(chunk.size());
        position += chunk.size();
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{8, 8, 4}));
    // A '.' after the last chunk has nothing to send.
    EXPECT_TRUE(protocol::ChipWriteChunk(image, 20).empty());
    EXPECT_TRUE(protocol::ChipWriteChunk({}, 0).empty());
}

}  // namespace
