/*
 * Checks how fault rules written as text, such as "hello:silent,skip=1,times=2", change what the
 * simulated instrument replies. WithFaults parses the rules into a config, and a driver plays
 * commands on a virtual clock against an instrument built from it. The tests then compare the
 * reply bytes, the time taken and whether the device has vanished. The last test exercises the
 * parser alone.
 */
#include "instrument-sim/fault_plan.h"
#include "instrument-sim/instrument.h"
#include "instrument_driver.h"
#include "instrument-sim/sim_options.h"

#include "protocol/command_bytes.h"
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::chrono_literals;
using simtest::CInstrumentDriver;
using Bytes = std::vector<std::uint8_t>;

sim::InstrumentConfig WithFaults(std::initializer_list<std::string_view> rules) {
    sim::InstrumentConfig config;
    for (const std::string_view rule : rules) {
        const std::optional<sim::FaultRule> parsed = sim::ParseFaultRule(rule);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A rule that does not parse fails the test and is left out of the config.
        EXPECT_TRUE(parsed.has_value()) << rule;
        if (parsed) config.faults.push_back(*parsed);
    }
    return config;
}

struct FaultCase {
    std::string_view rule;
    Bytes command;
    Bytes reply;
    // Time from sending the command to the last byte received, compared exactly; it is zero when
    // nothing arrives.
    std::chrono::nanoseconds replyTime;
    bool vanishes;
};

TEST(FaultTest, EachKindSpoilsTheReply) {
    // The amount after '=' is optional. Without one, wrong-ack inverts the bits of the reply (0xA0
    // becomes 0x5F) and late waits 2500 ms.
    const FaultCase cases[] = {
        {"hello:silent", {0x80}, {}, 0ms, false},
        {"hello:wrong-ack", {0x80}, {0x5F}, 0ms, false},
        {"hello:wrong-ack=0x41", {0x80}, {0x41}, 0ms, false},
        {"counter-setup:wrong-ack", {0x82, 0x08}, {0x5D}, 0ms, false},
        {"hello:garbage=2", {0x80}, {0xA0, sim::GARBAGE_BYTE, sim::GARBAGE_BYTE}, 0ms, false},
        {"hello:late=3000", {0x80}, {0xA0}, 3000ms, false},
        {"hello:late", {0x80}, {0xA0}, 2500ms, false},
        {"identify:short=3", {0x81}, {'S', 'I', 'M'}, 0ms, false},
        {"identify:short", {0x81}, {'S', 'I', 'M', ' ', '1', '.', '0'}, 0ms, false},
        {"identify:vanish=2", {0x81}, {'S', 'I'}, 0ms, true},
        {"identify:vanish", {0x81}, {'S', 'I', 'M', ' '}, 0ms, true},
        {"hello:vanish=0", {0x80}, {}, 0ms, true},
        // Faults on another command leave this one alone.
        {"identify:silent", {0x80}, {0xA0}, 0ms, false},
    };
    for (const FaultCase& test : cases) {
        // A fresh instrument for each case, so that a vanished device or a used-up rule does not
        // carry over.
        CInstrumentDriver instrument(WithFaults({test.rule}));
        EXPECT_EQ(instrument.Exchange(test.command), test.reply) << test.rule;
        EXPECT_EQ(instrument.ReplyTime(), test.replyTime) << test.rule;
        EXPECT_EQ(instrument.Instrument().HasVanished(), test.vanishes) << test.rule;
    }
}

TEST(FaultTest, SkipAndTimesPickTheReplies) {
    CInstrumentDriver instrument(WithFaults({"hello:silent,skip=1,times=2"}));
    Bytes replies;
    for (int exchange = 0; exchange < 5; ++exchange) {
        const Bytes reply = instrument.Exchange({protocol::CMD_HELLO});
        // Silence is recorded as 0 to keep its place in the sequence: one normal reply is skipped,
        // two are silenced, and the last two are normal again.
        replies.push_back(reply.empty() ? 0 : reply.front());
    }
    EXPECT_EQ(replies, (Bytes{0xA0, 0, 0, 0xA0, 0xA0}));
}

TEST(FaultTest, ChipWriteChunksCountAsItsReplies) {
    CInstrumentDriver instrument(WithFaults({"chip-write:wrong-ack,skip=1,times=1"}));
    // The chip holds 16 bytes, so after the first 8 the instrument would normally ask for more
    // with '.'.
    ASSERT_EQ(instrument.Exchange(*protocol::ChipSetupCommand(Bytes{0x80, 16, 0})), Bytes{protocol::REPLY_CHIP_SETUP});
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_WRITE}), Bytes{'.'});
    // The '.' to the command was the skipped reply, so the one to the first chunk is spoiled: 0x2E
    // becomes 0xD1. The cast is needed because ~ yields an int.
    EXPECT_EQ(instrument.Exchange(Bytes(8, 0x11)), Bytes{static_cast<std::uint8_t>(~'.')});
}

TEST(FaultTest, VanishedDeviceHearsNothingUntilItIsBack) {
    CInstrumentDriver instrument(WithFaults({"sweep-read:vanish=10,times=1"}));
    // The reply breaks off after 10 bytes, and the device is gone from then on.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_SWEEP_READ}).size(), 10u);
    ASSERT_TRUE(instrument.Instrument().HasVanished());
    EXPECT_EQ(instrument.Exchange({protocol::CMD_HELLO}), Bytes{});

    instrument.Instrument().Reconnect();
    EXPECT_FALSE(instrument.Instrument().HasVanished());
    EXPECT_EQ(instrument.Exchange({protocol::CMD_HELLO}), Bytes{protocol::REPLY_HELLO});
    // The fault was for one reply only, and the count survives the reconnection.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_SWEEP_READ}).size(), protocol::SWEEP_REPLY_BYTES);
}

TEST(FaultTest, MalformedRulesAreRefused) {
    for (const std::string_view rule :
         {"", "hello", "hello:", "nosuch:silent", "hello:nosuch", "hello:late=abc", "hello:late=", "hello:silent,skip",
          "hello:silent,", "hello:silent,bogus=1", "cmd-hello:silent", "HELLO:silent"}) {
        // Names must match exactly, including case, and an empty amount or a trailing comma is
        // refused too.
        EXPECT_EQ(sim::ParseFaultRule(rule), std::nullopt) << rule;
    }
    // Amounts may be hexadecimal, 0x10 being 16, and times may come before skip.
    const std::optional<sim::FaultRule> rule = sim::ParseFaultRule("upgrade-sync:garbage=0x10,times=2,skip=3");
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->command, protocol::Command::UpgradeSync);
    EXPECT_EQ(rule->kind, sim::FaultKind::Garbage);
    EXPECT_EQ(rule->amount, 16u);
    EXPECT_EQ(rule->skip, 3u);
    EXPECT_EQ(rule->times, 2u);
}

}  // namespace
