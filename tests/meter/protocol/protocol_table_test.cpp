// The command table is the one source of every reply length and time limit, for the state machine and the
// simulated instrument alike; here it is held against the instrument's documented numbers, row by row.

#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using protocol::Command;

struct Row {
    Command command;
    std::uint8_t code;
    std::optional<std::size_t> parameterBytes;
    std::optional<std::uint8_t> acknowledgement;
    std::optional<std::size_t> replyLength;
    std::optional<std::chrono::milliseconds> timeAllowed;
};

TEST(ProtocolTable, EveryCommandHasTheInstrumentsNumbers) {
    const Row rows[] = {
        {Command::Hello, 0x80, 0, 0xA0, 1, 2000ms},
        {Command::Identify, 0x81, 0, std::nullopt, 8, 2000ms},
        {Command::CounterSetup, 0x82, 1, 0xA2, 1, 2000ms},
        {Command::CounterRead, 0x84, 0, std::nullopt, 3, 10500ms},
        {Command::SweepSetup, 0x86, 8, 0xA6, 1, 2000ms},
        {Command::SweepRead, 0x88, 0, std::nullopt, 1024, 2000ms},
        // The block of any length, then one byte holding its length.
        {Command::ChipSetup, 0x90, std::nullopt, 0xB0, 1, 2000ms},
        // As many bytes as the chip holds, and no limit.
        {Command::ChipRead, 0x91, 0, std::nullopt, std::nullopt, std::nullopt},
        {Command::ChipWrite, 0x92, 0, '.', 1, 2000ms},
        {Command::Upgrade, 0xAA, 0, 0x55, 1, 2000ms},
        {Command::UpgradeSync, 0x55, 3, std::nullopt, 1, 2000ms},
    };
    ASSERT_EQ(std::size(rows), protocol::COMMANDS.size());
    for (const Row& row : rows) {
        const protocol::CommandDescription& description = protocol::Describe(row.command);
        SCOPED_TRACE(std::string(description.name));
        EXPECT_EQ(description.code, row.code);
        EXPECT_EQ(description.parameterBytes, row.parameterBytes);
        EXPECT_EQ(description.acknowledgement, row.acknowledgement);
        EXPECT_EQ(description.replyLength, row.replyLength);
        EXPECT_EQ(description.timeAllowed, row.timeAllowed);
    }
    EXPECT_EQ(protocol::CHIP_CHUNK_TIME_ALLOWED, 100ms);
    EXPECT_EQ(protocol::UPGRADE_LINE_TIME_ALLOWED, 2000ms);
}

}  // namespace
