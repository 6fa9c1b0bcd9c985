#include "fake_protocol_host.h"
#include "session/protocol_engine.h"
#include "counter/counter_reading.h"
#include "protocol/instrument_side.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace control {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ProtocolEngineTest : public ::testing::Test {
protected:
    ProtocolEngineTest() { host.engine = &engine; }

    void Show(MeterPage page) {
        host.shownPage = page;
        engine.SetPage(page);
    }
    // Connect, answer the hello and the identification; what the page's cycle sends is left on the wire.
    void ConnectAndIdentify() {
        engine.OnConnect();
        ASSERT_EQ(host.TakeWire(), Bytes{0x80});
        host.Receive({0xA0});
        ASSERT_EQ(host.TakeWire(), Bytes{0x81});
        host.Receive({'S', 'I', 'M', ' ', '1', '.', '0', 0});
    }
    void ExpectLinkLost() { ExpectLinkLost(host); }
    static void ExpectLinkLost(testing::FakeProtocolHost& on) {
        EXPECT_EQ(on.status, "No device");
        EXPECT_FALSE(on.portOpen);
        EXPECT_FALSE(on.lamps[Lamp::Connect]);
        EXPECT_FALSE(on.lamps[Lamp::Error]);
        EXPECT_TRUE(on.configEnabled);
        EXPECT_FALSE(on.TimerRunning());
    }
    static Bytes ChipBlock() { return {0x80, 0x10, 0x00, 0x01, 0x20, 0x10, 0x10, 0x08, 0xA0, 0x00, 0x10, 0x00}; }

    testing::FakeProtocolHost host;
    CProtocolEngine engine{host};
};

TEST_F(ProtocolEngineTest, ConnectWithNoPageIdentifiesAndStops) {
    ConnectAndIdentify();
    EXPECT_EQ(host.status, "COM1\r\n115200\r\n8 bit\r\nSIM 1.0");
    EXPECT_EQ(engine.GetState(), State::Idle);
    EXPECT_TRUE(host.lamps[Lamp::Connect]);
    EXPECT_FALSE(host.configEnabled);
    EXPECT_FALSE(host.TimerRunning());
    host.Advance(60000);
    EXPECT_TRUE(host.TakeWire().empty());
    EXPECT_EQ(host.status, "COM1\r\n115200\r\n8 bit\r\nSIM 1.0");
}

// A host that ends the conversation itself (the command line, after its last reading) closes at once only
// when no reply is on its way.
TEST_F(ProtocolEngineTest, AnExchangeIsInFlightFromItsCommandUntilItsReplyOrTheLinkIsLost) {
    EXPECT_FALSE(engine.ExchangeInFlight());
    engine.OnConnect();
    EXPECT_TRUE(engine.ExchangeInFlight());
    host.Receive({0xA0});
    EXPECT_TRUE(engine.ExchangeInFlight());
    host.Receive({'S', 'I', 'M', 0, 0, 0, 0, 0});
    EXPECT_FALSE(engine.ExchangeInFlight());

    Show(PAGE_FREQ);
    engine.OnConnect();
    EXPECT_TRUE(engine.ExchangeInFlight());
    host.Advance(2000);
    // Waiting for the line to fall quiet, nothing is in flight.
    ASSERT_EQ(engine.GetState(), State::HelloAgain);
    EXPECT_FALSE(engine.ExchangeInFlight());
    host.Advance(1200);
    EXPECT_TRUE(engine.ExchangeInFlight());
    host.Advance(2000);
    ASSERT_EQ(host.status, "No device");
    EXPECT_FALSE(engine.ExchangeInFlight());
}

TEST_F(ProtocolEngineTest, FailedConnectStepChangesNothing) {
    host.openSucceeds = false;
    engine.OnConnect();
    EXPECT_EQ(engine.GetState(), State::Idle);
    EXPECT_TRUE(host.TakeWire().empty());
    EXPECT_TRUE(host.configEnabled);
    EXPECT_FALSE(host.TimerRunning());
}

TEST_F(ProtocolEngineTest, IdentificationEndsAtFirstZero) {
    engine.OnConnect();
    host.Receive({0xA0});
    host.Receive({'A', 'B', 'C', 0, 0, 0, 0, 0});
    EXPECT_EQ(host.status, "COM1\r\n115200\r\n8 bit\r\nABC");
}

// Every acknowledged exchange: the right byte leads on, any other byte sends nothing more and drops the
// link 500 ms later.
TEST_F(ProtocolEngineTest, AcknowledgementsLeadOnOrFail) {
    struct Row {
        const char* name;
        State state;
        std::uint8_t good;
        State next;
        std::uint8_t nextCommand;
    } rows[] = {
        {"hello", State::Hello, 0xA0, State::Identify, 0x81},
        {"counter set-up", State::CounterSetup, 0xA2, State::CounterRead, 0x84},
        {"sweep set-up", State::SweepSetup, 0xA6, State::SweepRead, 0x88},
        {"upgrade", State::UpgradeRequest, 0x55, State::UpgradeTransfer, 0x55},
        {"chip read set-up", State::ChipReadSetup, 0xB0, State::ChipReadData, 0x91},
        {"chip write set-up", State::ChipWriteSetup, 0xB0, State::ChipWriteData, 0x92},
    };
    for (const Row& row : rows) {
        for (const bool good : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (good ? " acknowledged" : " refused"));
            testing::FakeProtocolHost fresh;
            CProtocolEngine machine(fresh);
            fresh.engine = &machine;
            fresh.shownPage = PAGE_PROG;
            machine.SetPage(PAGE_PROG);
            fresh.programmer.buffer.assign(16, 0);
            machine.OnConnect();
            machine.EnterState(row.state);
            fresh.TakeWire();
            fresh.Receive({static_cast<std::uint8_t>(good ? row.good : row.good ^ 0x01)});
            if (good) {
                EXPECT_EQ(machine.GetState(), row.next);
                ASSERT_FALSE(fresh.wire.empty());
                EXPECT_EQ(fresh.wire.back(), row.nextCommand);
                continue;
            }
            if (row.state == State::Hello) {
                // HelloThatFailsGoesAgainOnceTheLineIsQuiet follows it on.
                EXPECT_EQ(machine.GetState(), State::HelloAgain);
                continue;
            }
            EXPECT_EQ(machine.GetState(), State::Failed);
            EXPECT_TRUE(fresh.TakeWire().empty());
            fresh.Advance(499);
            EXPECT_TRUE(fresh.portOpen);
            fresh.Advance(1);
            EXPECT_EQ(fresh.status, "No device");
            EXPECT_EQ(fresh.linkLoss, commlink::LinkLoss::WrongAnswer);
            EXPECT_FALSE(fresh.portOpen);
            EXPECT_FALSE(fresh.TimerRunning());
        }
    }
}

// Connect pressed again while a count is on its way: the notice of the count's completion still waits in the
// window's queue when the new hello goes out. It belongs to the replaced exchange and must not be taken as
// the hello's reply, which would fail the hello and, with its timer stopped, leave the link frozen.
TEST_F(ProtocolEngineTest, NoticeOfAReplacedExchangeIsDropped) {
    Show(PAGE_FREQ);
    host.counter.gate = 3;
    ConnectAndIdentify();
    host.Receive({0xA2});
    ASSERT_EQ(engine.GetState(), State::CounterRead);
    host.TakeWire();
    host.queueNotices = true;
    host.Receive({0x10, 0x27, 0x00});
    engine.OnChipRead(ChipBlock());  // replaces the count whose notice waits in the queue
    EXPECT_EQ(host.TakeWire().front(), 0x90);
    host.DeliverQueuedNotices();
    EXPECT_EQ(engine.GetState(), State::ChipReadSetup);
    EXPECT_EQ(host.TimerLeft(), 2000);
    EXPECT_TRUE(host.counter.stored.empty());
    EXPECT_TRUE(host.TakeWire().empty());
}

// Connect while a cycle's exchange is in flight: the hello waits until that exchange has ended, by its
// reply (in pieces, or already complete with its notice still queued) or by its time limit, so that no
// byte of it is taken as the hello's acknowledgement; the reply is not handed to the page. Every way ends
// connected, with the page's cycle running again.
TEST_F(ProtocolEngineTest, ConnectDuringACycleSaysHelloOnceTheExchangeInFlightHasEnded) {
    enum class End { Reply, ReplyQueued, Limit };
    struct Row {
        const char* name;
        MeterPage page;
        State state;
        std::size_t replyBytes;
        int limit;
        std::uint8_t firstByte;
        Bytes cycleStart;
    };
    const Bytes sweepSetup{0x86, 1, 2, 3, 4, 5, 6, 7, 8};
    const Row rows[] = {
        {"counter set-up", PAGE_FREQ, State::CounterSetup, 1, 2000, 0xA2, {0x82, 0x08}},
        {"count", PAGE_FREQ, State::CounterRead, 3, 10500, 0xA0, {0x82, 0x08}},
        {"sweep set-up", PAGE_AFM, State::SweepSetup, 1, 2000, 0xA6, sweepSetup},
        {"sweep block", PAGE_AFM, State::SweepRead, 1024, 2000, 0xA0, sweepSetup},
    };
    for (const Row& row : rows) {
        for (const End end : {End::Reply, End::ReplyQueued, End::Limit}) {
            SCOPED_TRACE(std::string(row.name) + (end == End::Reply ? ", reply" : end == End::ReplyQueued ? ", queued" : ", limit"));
            testing::FakeProtocolHost fresh;
            CProtocolEngine machine(fresh);
            fresh.engine = &machine;
            fresh.shownPage = row.page;
            machine.SetPage(row.page);
            machine.OnConnect();
            fresh.Receive({0xA0});
            fresh.Receive({'S', 'I', 'M', 0, 0, 0, 0, 0});
            if (row.state == State::CounterRead) fresh.Receive({0xA2});
            if (row.state == State::SweepRead) fresh.Receive({0xA6});
            ASSERT_EQ(machine.GetState(), row.state);
            fresh.TakeWire();

            // Part of the reply is on its way when Connect is pressed; the rest follows.
            Bytes reply(row.replyBytes, 0x55);
            reply.front() = row.firstByte;
            const std::size_t before = end == End::ReplyQueued ? reply.size() : reply.size() / 2;
            fresh.queueNotices = end == End::ReplyQueued;
            fresh.Receive(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(before)));
            fresh.Advance(row.limit / 2);
            machine.OnConnect();
            EXPECT_TRUE(fresh.TakeWire().empty()) << "the hello went out while a reply was on its way";
            EXPECT_EQ(fresh.opens, 2);
            if (end == End::Reply) {
                fresh.Receive(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(before), reply.end()));
            } else if (end == End::ReplyQueued) {
                fresh.queueNotices = false;
                fresh.DeliverQueuedNotices();
            } else {
                fresh.Advance(row.limit / 2 - 1);
                EXPECT_TRUE(fresh.TakeWire().empty());
                fresh.Advance(1);
            }
            EXPECT_EQ(fresh.TakeWire(), Bytes{0x80});
            EXPECT_EQ(machine.GetState(), State::Hello);
            EXPECT_EQ(fresh.TimerLeft(), 2000);
            EXPECT_TRUE(fresh.counter.stored.empty());
            EXPECT_TRUE(fresh.sweep.stored.empty());
            fresh.Receive({0xA0});
            EXPECT_EQ(fresh.TakeWire(), Bytes{0x81});
            fresh.Receive({'S', 'I', 'M', 0, 0, 0, 0, 0});
            EXPECT_EQ(fresh.TakeWire(), row.cycleStart);
            EXPECT_EQ(machine.GetState(), row.page == PAGE_FREQ ? State::CounterSetup : State::SweepSetup);
            EXPECT_NE(fresh.status.find("SIM"), std::string::npos);
            EXPECT_TRUE(fresh.lamps[Lamp::Connect]);
            EXPECT_TRUE(fresh.portOpen);
        }
    }
}

// Connect with nothing in flight says hello at once, as before: idle, or waiting out a failed exchange.
TEST_F(ProtocolEngineTest, ConnectWithNothingInFlightSaysHelloAtOnce) {
    ConnectAndIdentify();
    ASSERT_EQ(engine.GetState(), State::Idle);
    engine.OnConnect();
    EXPECT_EQ(host.TakeWire(), Bytes{0x80});

    host.Receive({0x00});  // a wrong acknowledgement
    ASSERT_EQ(engine.GetState(), State::HelloAgain);
    engine.OnConnect();
    EXPECT_EQ(host.TakeWire(), Bytes{0x80});
    EXPECT_EQ(engine.GetState(), State::Hello);

    host.Receive({0x00});
    host.Advance(1200);
    EXPECT_EQ(host.TakeWire(), Bytes{0x80});
    host.Receive({0x00});  // wrong again
    ASSERT_EQ(engine.GetState(), State::Failed);
    engine.OnConnect();
    EXPECT_EQ(host.TakeWire(), Bytes{0x80});
    EXPECT_EQ(engine.GetState(), State::Hello);
}

// A program cut off in the middle of an exchange leaves the instrument busy: still sending the rest of a
// chip's bytes, or waiting for the rest of a chip write or firmware file, which it forgets after a second of
// silence. The hello is then answered wrongly or not at all; it goes once more when the line has been quiet
// for 1200 ms, and only a second failure loses the link, as it did the first time before.
TEST_F(ProtocolEngineTest, HelloThatFailsGoesAgainOnceTheLineIsQuiet) {
    struct Row {
        const char* name;
        // The hello's reply; none: it runs out of time (2000 ms).
        std::optional<std::uint8_t> answer;
        // Bytes that follow every 100 ms, the rest of a chip read.
        int following;
        commlink::LinkLoss secondFailure;
    } rows[] = {
        {"a wrong answer", 0x00, 0, commlink::LinkLoss::WrongAnswer},
        {"the rest of a chip read", 0x5A, 20, commlink::LinkLoss::WrongAnswer},
        {"no answer", std::nullopt, 0, commlink::LinkLoss::NoAnswer},
    };
    for (const Row& row : rows) {
        for (const bool answeredAgain : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (answeredAgain ? ", then the acknowledgement" : ", twice"));
            testing::FakeProtocolHost fresh;
            CProtocolEngine machine(fresh);
            fresh.engine = &machine;
            machine.OnConnect();
            EXPECT_EQ(fresh.TakeWire(), Bytes{0x80});
            if (row.answer) {
                fresh.Receive({*row.answer});
            } else {
                fresh.Advance(2000);
            }
            for (int byte = 0; byte < row.following; ++byte) {
                fresh.Advance(100);
                fresh.Receive({0x5A});
            }
            EXPECT_EQ(machine.GetState(), State::HelloAgain);
            EXPECT_EQ(fresh.log, std::vector<std::string>{"hello waits"});
            fresh.Advance(1199);
            EXPECT_TRUE(fresh.TakeWire().empty()) << "hello before the line was quiet";
            EXPECT_TRUE(fresh.portOpen);
            EXPECT_FALSE(fresh.linkLoss);
            fresh.Advance(1);
            ASSERT_EQ(fresh.TakeWire(), Bytes{0x80});
            if (answeredAgain) {
                fresh.Receive({0xA0});
                EXPECT_EQ(fresh.TakeWire(), Bytes{0x81});
                fresh.Receive({'S', 'I', 'M', 0, 0, 0, 0, 0});
                EXPECT_EQ(fresh.status, "COM1\r\n115200\r\n8 bit\r\nSIM");
                continue;
            }
            if (row.answer) {
                fresh.Receive({*row.answer});
                fresh.Advance(500);
            } else {
                fresh.Advance(2000);
            }
            EXPECT_EQ(fresh.status, "No device");
            EXPECT_EQ(fresh.linkLoss, row.secondFailure);
            EXPECT_FALSE(fresh.portOpen);
        }
    }
}

// A state that waits for no reply still has its timer when a reply comes in anyway: it must not be stopped,
// or nothing would ever end the state.
TEST_F(ProtocolEngineTest, StatesThatWaitForNoReplyKeepTheirTimer) {
    for (const State state : {State::Failed, State::UpgradeDone}) {
        SCOPED_TRACE(static_cast<int>(state));
        testing::FakeProtocolHost fresh;
        CProtocolEngine machine(fresh);
        fresh.engine = &machine;
        machine.OnConnect();  // the hello's reply is still expected
        machine.EnterState(state);
        fresh.Receive({0xA0});
        EXPECT_EQ(machine.GetState(), state);
        EXPECT_EQ(fresh.TimerLeft(), 500);
        fresh.Advance(500);
        EXPECT_EQ(fresh.status, state == State::UpgradeDone ? "No device\r\n\r\n" + std::string(UPGRADE_RESTART_TEXT)
                                                             : std::string("No device"));
        EXPECT_FALSE(fresh.portOpen);
    }
}

// Bytes that keep coming for longer than a read of the largest chip is allowed (65535 bytes at 115200 baud:
// 13.3 s) are no reply that ends: the link is lost as answered wrongly.
TEST_F(ProtocolEngineTest, ALineThatNeverFallsQuietLosesTheLink) {
    engine.OnConnect();
    host.Receive({0x5A});
    ASSERT_EQ(engine.GetState(), State::HelloAgain);
    int waited = 0;
    for (; waited < 20000 && host.portOpen; waited += 100) {
        host.Advance(100);
        host.Receive({0x5A});
    }
    EXPECT_EQ(host.status, "No device");
    EXPECT_EQ(host.linkLoss, commlink::LinkLoss::WrongAnswer);
    const int allowed = static_cast<int>(protocol::ChipReadTimeAllowed(65535, host.ByteTime()).count());
    EXPECT_GE(waited, allowed);
    EXPECT_LE(waited, allowed + 2 * 1200 + 100);
    EXPECT_TRUE(host.TakeWire() == Bytes{0x80}) << "no second hello";
}

// Every exchange that waits for a reply drops the link when its time runs out, and not a moment before.
TEST_F(ProtocolEngineTest, MissingRepliesDropTheLinkAtTheirLimit) {
    const std::pair<State, int> rows[] = {
        {State::Identify, 2000},       {State::CounterSetup, 2000},
        {State::CounterRead, 10500},  {State::SweepSetup, 2000},     {State::SweepRead, 2000},
        {State::UpgradeRequest, 2000}, {State::ChipReadSetup, 2000}, {State::ChipWriteSetup, 2000},
        {State::ChipWriteData, 2000},
    };
    for (const auto& [state, limit] : rows) {
        SCOPED_TRACE(static_cast<int>(state));
        testing::FakeProtocolHost fresh;
        CProtocolEngine machine(fresh);
        fresh.engine = &machine;
        machine.OnConnect();
        machine.EnterState(state);
        fresh.Advance(limit - 1);
        EXPECT_TRUE(fresh.portOpen);
        fresh.Advance(1);
        EXPECT_EQ(fresh.status, "No device");
        // "No device" alone did not say that the instrument had stayed silent, nor what to check.
        EXPECT_EQ(fresh.linkLoss, commlink::LinkLoss::NoAnswer);
        EXPECT_FALSE(fresh.portOpen);
        EXPECT_FALSE(fresh.TimerRunning());
        EXPECT_TRUE(fresh.configEnabled);
    }
}

TEST_F(ProtocolEngineTest, CounterCycleSendsNextSetupBeforeShowing) {
    Show(PAGE_FREQ);
    ConnectAndIdentify();
    EXPECT_EQ(host.TakeWire(), (Bytes{0x82, 0x08}));
    EXPECT_EQ(host.TimerLeft(), 2000);
    host.Receive({0xA2});
    EXPECT_EQ(host.TakeWire(), Bytes{0x84});
    EXPECT_EQ(host.TimerLeft(), 10500);
    host.Advance(10000);  // the 10 s gate
    host.log.push_back("count arrives");
    host.Receive({0x39, 0x30, 0x00});
    EXPECT_EQ(host.counter.stored, (Bytes{0x39, 0x30, 0x00}));
    EXPECT_EQ(host.TakeWire(), (Bytes{0x82, 0x08}));
    EXPECT_EQ(host.log.back(), "ShowFrequency");
    EXPECT_EQ(engine.GetState(), State::CounterSetup);

    // A new choice takes effect at the next set-up.
    host.counter.gate = 3;
    host.counter.input = 1;
    host.Receive({0xA2});
    host.Receive({1, 2, 3});
    EXPECT_EQ(host.TakeWire(), (Bytes{0x84, 0x82, 0x81}));
}

// A gate with no code (a hand-edited settings file) measures with the fastest gate, so the cycle keeps
// running and the user's next choice takes effect at once.
TEST_F(ProtocolEngineTest, GateOutsideTheTableMeasuresWithTheFastestGate) {
    Show(PAGE_FREQ);
    host.counter.gate = 9;
    host.counter.input = 1;
    ConnectAndIdentify();
    EXPECT_EQ(host.TakeWire(), (Bytes{0x82, 0x81}));
    host.Receive({0xA2});
    host.counter.gate = 1;
    host.counter.input = 0;
    host.Receive({1, 2, 3});
    EXPECT_EQ(host.TakeWire(), (Bytes{0x84, 0x82, 0x04}));
}

// Each count goes to the page with the gate and input that its set-up sent, whatever the page shows by the
// time it arrives; choices with no code of their own go as the set-up sent them (the fastest gate, 1:1).
// Reading the choices for a set-up changes nothing on the page.
TEST_F(ProtocolEngineTest, CountComesWithTheGateAndInputItWasSetUpWith) {
    struct Row {
        int gate, input;           // shown when the set-up goes out
        std::uint8_t setupByte;
        std::pair<int, int> measuredWith;
    };
    const Row rows[] = {
        {0, 0, 0x08, {0, 0}},
        {3, 1, 0x81, {3, 1}},
        {1, 0, 0x04, {1, 0}},
        {9, 2, 0x01, {3, 0}},
    };
    Show(PAGE_FREQ);
    host.counter.gate = rows[0].gate;
    host.counter.input = rows[0].input;
    ConnectAndIdentify();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.TakeWire(), (Bytes{0x82, rows[i].setupByte}));
        host.Receive({0xA2});
        EXPECT_EQ(host.TakeWire(), Bytes{0x84});
        // The user picks the next row's choices while this count is measured.
        const Row& next = rows[(i + 1) % std::size(rows)];
        host.counter.gate = next.gate;
        host.counter.input = next.input;
        host.Receive({0x39, 0x30, 0x00});
        EXPECT_EQ(host.counter.measuredWith, rows[i].measuredWith);
    }
}

// The set-up sends the 10:1 input for input choice 1 only, while the counter reads any input but 0 as 10:1
// (as the digit display does): a count must come with the input that the instrument measured through, or
// a page holding input 2 would show ten times the frequency. Each count is what the instrument counts of
// 1 MHz with the set-up that went out.
TEST_F(ProtocolEngineTest, ACountReadsAsTheFrequencyAtTheInputWhateverInputThePageHolds) {
    constexpr double INPUT_HZ = 1'000'000;
    struct Choice {
        int gate, input;
    };
    std::vector<Choice> choices;
    for (const int input : {0, 1, 2, 7, 255})
        for (int gate = 0; gate < 4; ++gate) choices.push_back({gate, input});
    Show(PAGE_FREQ);
    host.counter.gate = choices[0].gate;
    host.counter.input = choices[0].input;
    ConnectAndIdentify();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "gate " << choices[i].gate << " input " << choices[i].input);
        const Bytes setUp = host.TakeWire();
        ASSERT_EQ(setUp.size(), 2u);
        const std::optional<protocol::CounterSetting> measured = protocol::DecodeGateInputByte(setUp[1]);
        ASSERT_TRUE(measured);
        host.Receive({0xA2});
        EXPECT_EQ(host.TakeWire(), Bytes{0x84});
        const auto count = static_cast<std::uint32_t>(INPUT_HZ * static_cast<double>(measured->gateTime.count()) /
                                                      1000 / measured->inputDivisor);
        const Choice& next = choices[(i + 1) % choices.size()];
        host.counter.gate = next.gate;
        host.counter.input = next.input;
        const std::array<std::uint8_t, 3> countBytes = protocol::CountToBytes(count);
        host.Receive({countBytes[0], countBytes[1], countBytes[2]});
        const counter::CounterChoices readWith{static_cast<std::uint8_t>(host.counter.measuredWith.first),
                                               static_cast<std::uint8_t>(host.counter.measuredWith.second)};
        EXPECT_EQ(counter::CountToHz(count, readWith), INPUT_HZ);
    }
}

// A device that goes away drops the link at once, as a missing reply would: whatever the state, the idle
// link included, with no timer running to notice it.
TEST_F(ProtocolEngineTest, DeviceLostDropsTheLinkInEveryState) {
    const State states[] = {State::Idle,        State::Hello,         State::CounterRead, State::SweepSetup,
                            State::Failed,      State::ChipReadSetup, State::ChipReadData};
    for (const State state : states) {
        SCOPED_TRACE(static_cast<int>(state));
        testing::FakeProtocolHost fresh;
        CProtocolEngine machine(fresh);
        fresh.engine = &machine;
        machine.OnConnect();
        fresh.Receive({0xA0});
        fresh.Receive({'S', 'I', 'M', 0, 0, 0, 0, 0});
        ASSERT_EQ(machine.GetState(), State::Idle);
        if (state != State::Idle) machine.EnterState(state);
        machine.OnDeviceLost();
        ExpectLinkLost(fresh);
        EXPECT_EQ(fresh.linkLoss, commlink::LinkLoss::DeviceGone);
        EXPECT_EQ(machine.GetMeasuring(), Measuring::Lost);

        // Told again (the notice of a port already closed): nothing more happens.
        fresh.status = "COM1";
        machine.OnDeviceLost();
        EXPECT_EQ(fresh.status, "COM1");
        machine.OnConnect();
        EXPECT_TRUE(fresh.portOpen);
        EXPECT_EQ(fresh.TakeWire().back(), 0x80);
    }
}

// The device gone while the window closes: the window still ends at its time.
TEST_F(ProtocolEngineTest, DeviceLostWhileClosingLetsTheWindowEnd) {
    ConnectAndIdentify();
    engine.OnCloseRequest();
    engine.OnDeviceLost();
    EXPECT_NE(host.status, "No device");
    host.Advance(200);
    EXPECT_TRUE(host.ended);
}

// Whether the page shown is measured: the pages mark what is not live by it.
TEST_F(ProtocolEngineTest, MeasuringFollowsTheLink) {
    EXPECT_EQ(engine.GetMeasuring(), Measuring::Stopped);
    Show(PAGE_FREQ);
    engine.OnConnect();
    EXPECT_EQ(engine.GetMeasuring(), Measuring::Running);
    host.Receive({0xA0});
    Show(PAGE_PROG);
    host.Receive({'S', 'I', 'M', 0, 0, 0, 0, 0});
    EXPECT_EQ(engine.GetMeasuring(), Measuring::Idle) << "idle with PROG shown";
    Show(PAGE_FREQ);
    EXPECT_EQ(engine.GetMeasuring(), Measuring::Idle) << "a page chosen while idle starts nothing";
    EXPECT_EQ(host.TakeWire(), (Bytes{0x80, 0x81}));  // the hello and the identification, nothing since
    engine.OnConnect();
    EXPECT_EQ(engine.GetMeasuring(), Measuring::Running);
    host.Advance(2000 + 1200 + 2000);  // no answer to the hello, said twice
    EXPECT_EQ(engine.GetMeasuring(), Measuring::Lost);
    EXPECT_EQ(host.measuring, (std::vector<Measuring>{Measuring::Running, Measuring::Idle, Measuring::Running,
                                                      Measuring::Lost}));
}

TEST_F(ProtocolEngineTest, SweepCycleStoresBlockAndDraws) {
    Show(PAGE_AFM);
    ConnectAndIdentify();
    EXPECT_EQ(host.TakeWire(), (Bytes{0x86, 1, 2, 3, 4, 5, 6, 7, 8}));
    host.Receive({0xA6});
    EXPECT_EQ(host.TakeWire(), Bytes{0x88});
    Bytes block(1024);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    host.Receive(block);
    EXPECT_EQ(host.sweep.stored, block);
    EXPECT_EQ(host.TakeWire(), (Bytes{0x86, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(host.log.back(), "DrawResponse");
}

TEST_F(ProtocolEngineTest, PageChangeTakesEffectAtTheNextDataReply) {
    Show(PAGE_FREQ);
    ConnectAndIdentify();
    host.Receive({0xA2});
    host.TakeWire();
    Show(PAGE_AFM);  // while the count is awaited
    host.Receive({1, 2, 3});
    EXPECT_TRUE(host.counter.stored.empty());
    EXPECT_EQ(host.TakeWire(), (Bytes{0x86, 1, 2, 3, 4, 5, 6, 7, 8}));

    host.Receive({0xA6});
    host.TakeWire();
    Show(PAGE_PROG);
    host.Receive(Bytes(1024, 7));
    EXPECT_TRUE(host.sweep.stored.empty());
    EXPECT_EQ(engine.GetState(), State::Idle);
    EXPECT_TRUE(host.TakeWire().empty());
    EXPECT_FALSE(host.TimerRunning());
}

// A host that leaves the page as it stores a result wants no further measurement: the link goes quiet.
TEST_F(ProtocolEngineTest, APageLeftWhileItsResultIsStoredIsNotMeasuredAgain) {
    host.counter.onStored = [this] { Show(PAGE_NONE); };
    Show(PAGE_FREQ);
    ConnectAndIdentify();
    host.Receive({0xA2});
    host.TakeWire();
    host.Receive({1, 2, 3});
    EXPECT_EQ(host.counter.stored, (Bytes{1, 2, 3}));
    EXPECT_EQ(host.log.back(), "ShowFrequency");
    EXPECT_EQ(engine.GetState(), State::Idle);
    EXPECT_TRUE(host.TakeWire().empty());
    EXPECT_FALSE(host.TimerRunning());

    // Turning to another page instead starts that page's cycle at once.
    host.sweep.onStored = [this] { Show(PAGE_FREQ); };
    Show(PAGE_AFM);
    engine.OnConnect();
    host.Receive({0xA0});
    host.Receive({'S', 'I', 'M', 0, 0, 0, 0, 0});
    host.Receive({0xA6});
    host.TakeWire();
    host.Receive(Bytes(1024, 7));
    EXPECT_EQ(host.sweep.stored.size(), 1024U);
    EXPECT_EQ(host.TakeWire(), (Bytes{0x82, 0x08}));
    EXPECT_EQ(engine.GetState(), State::CounterSetup);
}

TEST_F(ProtocolEngineTest, ChipReadDuringCounterCycleTakesNextByteAsAcknowledgement) {
    Show(PAGE_FREQ);
    ConnectAndIdentify();
    host.Receive({0xA2});
    host.TakeWire();
    const Bytes block = ChipBlock();
    engine.OnChipRead(block);
    Bytes setup{0x90};
    setup.insert(setup.end(), block.begin(), block.end());
    setup.push_back(0x0C);
    EXPECT_EQ(host.TakeWire(), setup);
    host.Receive({0x12});  // a count byte still in flight
    EXPECT_EQ(engine.GetState(), State::Failed);
}

// The image gets twice its line time on top of the standard limit: 300 bytes at 86 us are 51.6 ms.
TEST_F(ProtocolEngineTest, ChipReadFillsTheBufferWithinTheImagesTime) {
    Show(PAGE_PROG);
    host.programmer.buffer.assign(300, 0);
    ConnectAndIdentify();
    engine.OnChipRead(ChipBlock());
    host.TakeWire();
    host.Receive({0xB0});
    EXPECT_EQ(host.TakeWire(), Bytes{0x91});
    EXPECT_EQ(host.expected, 300);
    EXPECT_EQ(host.TimerLeft(), 2052);
    host.Advance(2051);
    EXPECT_TRUE(host.portOpen);

    Bytes image(300);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    host.Receive(image);
    EXPECT_EQ(host.programmer.buffer, image);
    EXPECT_EQ(host.log.back(), "OnReadDone");
    EXPECT_EQ(engine.GetState(), State::Idle);
}

// A chip that stops sending (a pulled adapter) ends in "No device" and leaves the buffer as it was; Connect
// then starts over.
TEST_F(ProtocolEngineTest, ChipReadThatStopsLosesTheLinkAndKeepsTheBuffer) {
    Show(PAGE_PROG);
    host.programmer.buffer.assign(300, 0x5A);
    ConnectAndIdentify();
    engine.OnChipRead(ChipBlock());
    host.Receive({0xB0});
    host.Advance(2052);
    ExpectLinkLost();
    EXPECT_EQ(host.programmer.buffer, Bytes(300, 0x5A));
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "OnReadDone"), 0);
    engine.OnConnect();
    EXPECT_EQ(engine.GetState(), State::Hello);
}

// A chip whose bytes come slowly is read to the end: the time allowed counts from the latest byte, for the
// bytes still missing (150 at 86 us, twice: 26 ms on top of 2 s). A reply that stops loses the link that
// long after its last byte, and the programmer is then free for the next request.
TEST_F(ProtocolEngineTest, ChipReadTimeRunsFromTheLatestByte) {
    Show(PAGE_PROG);
    host.programmer.buffer.assign(300, 0x5A);
    ConnectAndIdentify();
    engine.OnChipRead(ChipBlock());
    host.Receive({0xB0});
    host.Advance(1000);
    host.Receive(Bytes(150, 0x11));
    host.Advance(2025);
    EXPECT_TRUE(host.portOpen) << "1 ms before the limit after the last byte";
    EXPECT_TRUE(engine.ProgrammerBusy());
    host.Advance(1);
    ExpectLinkLost();
    EXPECT_EQ(host.programmer.buffer, Bytes(300, 0x5A));
    EXPECT_FALSE(engine.ProgrammerBusy());

    // Bytes that trickle in over far more than the first limit still make a read.
    engine.OnConnect();
    host.Receive({0xA0});
    host.Receive({'S', 'I', 'M', ' ', '1', '.', '0', 0});
    engine.OnChipRead(ChipBlock());
    host.Receive({0xB0});
    for (int part = 0; part < 3; ++part) {
        host.Advance(2000);
        host.Receive(Bytes(100, static_cast<std::uint8_t>(part)));
    }
    EXPECT_TRUE(host.portOpen);
    EXPECT_EQ(host.log.back(), "OnReadDone");
    EXPECT_EQ(host.programmer.buffer[299], 2);
}

// What closing the window now would leave half done.
TEST_F(ProtocolEngineTest, RunningTransferTellsHowFarAWriteHasCome) {
    Show(PAGE_PROG);
    host.programmer.buffer.assign(24, 0x5A);
    ConnectAndIdentify();
    EXPECT_FALSE(engine.RunningTransfer());
    engine.OnChipWrite(ChipBlock());
    host.Receive({0xB0, '.'});
    const std::optional<CProtocolEngine::Transfer> transfer = engine.RunningTransfer();
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->kind, CProtocolEngine::Transfer::Kind::ChipWrite);
    EXPECT_EQ(transfer->done, 8);
    EXPECT_EQ(transfer->total, 24);
    host.Advance(100);  // the instrument stops answering: nothing runs any more
    EXPECT_FALSE(engine.RunningTransfer());
}

// A second click while the programmer's exchange runs must not put a command into the middle of it.
TEST_F(ProtocolEngineTest, RequestsDuringAProgrammerExchangeAreDropped) {
    const struct {
        const char* name;
        std::function<void(CProtocolEngine&)> start;
        std::vector<std::uint8_t> replies;  // what brings the exchange into the state under test
        State busy;
    } cases[] = {
        {"read set-up", [](CProtocolEngine& e) { e.OnChipRead(ChipBlock()); }, {}, State::ChipReadSetup},
        {"read data", [](CProtocolEngine& e) { e.OnChipRead(ChipBlock()); }, {0xB0}, State::ChipReadData},
        {"write set-up", [](CProtocolEngine& e) { e.OnChipWrite(ChipBlock()); }, {}, State::ChipWriteSetup},
        {"write data", [](CProtocolEngine& e) { e.OnChipWrite(ChipBlock()); }, {0xB0, '.'}, State::ChipWriteData},
        {"upgrade request", [](CProtocolEngine& e) { e.OnFwUpgrade(Bytes{':', '0', '\r'}); }, {}, State::UpgradeRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show(PAGE_PROG);
        host.programmer.buffer.assign(64, 0x11);
        ConnectAndIdentify();
        ASSERT_EQ(engine.GetState(), State::Idle);
        c.start(engine);
        for (std::uint8_t reply : c.replies) host.Receive({reply});
        ASSERT_EQ(engine.GetState(), c.busy);
        host.TakeWire();
        const int timerLeft = host.TimerLeft();
        engine.OnChipRead(ChipBlock());
        engine.OnChipWrite(ChipBlock());
        engine.OnFwUpgrade(Bytes{':', '\r'});
        EXPECT_TRUE(host.TakeWire().empty());
        EXPECT_EQ(engine.GetState(), c.busy);
        EXPECT_EQ(host.TimerLeft(), timerLeft);
        // The exchange runs out of time, so that the next case's Connect finds nothing in flight.
        host.Advance(60000);
        ASSERT_FALSE(host.portOpen);
    }
}

TEST_F(ProtocolEngineTest, PageThatAskedGoneEndsTheOperationAndThePageShownTakesOver) {
    Show(PAGE_PROG);
    host.programmer.buffer.assign(16, 0);
    ConnectAndIdentify();
    engine.OnChipWrite(ChipBlock());
    host.TakeWire();
    Show(PAGE_FREQ);
    host.Receive({0xB0});
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(host.TakeWire(), (Bytes{0x82, 0x08}));
}

TEST_F(ProtocolEngineTest, ChipWriteOfSixteenBytes) {
    Show(PAGE_PROG);
    for (int i = 0; i < 16; ++i) host.programmer.buffer.push_back(static_cast<std::uint8_t>(0x40 + i));
    ConnectAndIdentify();
    engine.OnChipWrite(ChipBlock());
    host.Receive({0xB0});
    EXPECT_EQ(host.TakeWire().back(), 0x92);
    EXPECT_TRUE(host.progressOpen);
    EXPECT_EQ(host.progressLabel, "WRITE TO CHIP");
    EXPECT_EQ(host.progressLimits, (std::pair<int, int>{0, 16}));

    host.Receive({'.'});
    EXPECT_EQ(host.TakeWire(), Bytes(host.programmer.buffer.begin(), host.programmer.buffer.begin() + 8));
    EXPECT_EQ(host.TimerLeft(), 100);
    host.Receive({'.'});
    EXPECT_EQ(host.TakeWire(), Bytes(host.programmer.buffer.begin() + 8, host.programmer.buffer.end()));
    EXPECT_EQ(host.progressPositions, (std::vector<int>{8, 16}));

    // The page's verify asks for a read from within OnVerify; the request is taken up once the write has
    // ended, so its set-up replaces the 100 ms that end the write.
    host.programmer.onVerify = [&] {
        EXPECT_EQ(engine.GetState(), State::ChipWriteData);
        engine.OnChipRead(ChipBlock());
        EXPECT_EQ(engine.GetState(), State::ChipWriteData) << "the request must wait for the write to end";
    };
    host.Receive({'S'});
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(engine.GetState(), State::ChipReadSetup);
    EXPECT_EQ(host.TakeWire().front(), 0x90);
    EXPECT_EQ(host.TimerLeft(), 2000);
    host.Advance(150);
    EXPECT_TRUE(host.portOpen);
}

TEST_F(ProtocolEngineTest, ChipWriteAnsweredWithAThirdDotDropsTheLink) {
    Show(PAGE_PROG);
    host.programmer.buffer.assign(16, 0x5A);
    ConnectAndIdentify();
    engine.OnChipWrite(ChipBlock());
    host.Receive({0xB0});
    host.Receive({'.'});
    host.Receive({'.'});
    host.TakeWire();
    host.Receive({'.'});
    EXPECT_TRUE(host.TakeWire().empty());
    host.Advance(100);
    ExpectLinkLost();
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "OnVerify"), 0);
    // The main window is usable again, so that Connect can be pressed.
    EXPECT_FALSE(host.progressOpen);
}

TEST_F(ProtocolEngineTest, ChipWriteEndedByAnyOtherByteClosesProgressAndDropsTheLink) {
    Show(PAGE_PROG);
    host.programmer.buffer.assign(20, 1);
    ConnectAndIdentify();
    engine.OnChipWrite(ChipBlock());
    host.Receive({0xB0});
    host.Receive({'.'});
    host.Receive({'E'});
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(engine.GetState(), State::Idle);
    host.Advance(99);
    EXPECT_TRUE(host.portOpen);
    host.Advance(1);
    ExpectLinkLost();
}

// The reply comes in as its time runs out, and its notice is handled after the timer's: the link is lost
// by then, and the reply must not start the chip write over the closed port behind a progress window.
TEST_F(ProtocolEngineTest, ReplyNoticeQueuedWhenTheLinkIsLostIsDropped) {
    Show(PAGE_PROG);
    host.programmer.buffer.assign(16, 0x5A);
    ConnectAndIdentify();
    engine.OnChipWrite(ChipBlock());
    host.TakeWire();
    host.queueNotices = true;
    host.Receive({0xB0});
    host.Advance(2000);
    ExpectLinkLost();
    host.DeliverQueuedNotices();
    EXPECT_EQ(engine.GetState(), State::ChipWriteSetup);
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(host.failedBytes, 0);
    ExpectLinkLost();
}

TEST_F(ProtocolEngineTest, CloseRequestEndsAfterTheLastReplyOrAfter200ms) {
    Show(PAGE_AFM);
    ConnectAndIdentify();
    host.Receive({0xA6});
    engine.OnCloseRequest();
    EXPECT_EQ(engine.GetState(), State::Closing);
    host.Advance(150);
    host.Receive(Bytes(1024, 0));  // the block that was on its way
    host.Advance(99);
    EXPECT_FALSE(host.ended);
    host.Advance(1);
    EXPECT_TRUE(host.ended);
    EXPECT_FALSE(host.portOpen);

    testing::FakeProtocolHost quiet;
    CProtocolEngine machine(quiet);
    quiet.engine = &machine;
    machine.OnCloseRequest();
    quiet.Advance(199);
    EXPECT_FALSE(quiet.ended);
    quiet.Advance(1);
    EXPECT_TRUE(quiet.ended);
}

TEST_F(ProtocolEngineTest, RequestWithNoPortOpenFailsEveryByteThenDropsTheLink) {
    Show(PAGE_PROG);
    engine.OnChipRead(ChipBlock());
    EXPECT_EQ(host.failedBytes, 14);
    EXPECT_FALSE(host.lamps[Lamp::Error]);
    host.Advance(2000);
    EXPECT_EQ(host.status, "No device");
}

// ---- firmware upgrade

class UpgradeTest : public ProtocolEngineTest {
protected:
    static Bytes Image(const std::string& text) { return Bytes(text.begin(), text.end()); }
    void StartTransfer(const Bytes& image) {
        Show(PAGE_PROG);
        ConnectAndIdentify();
        engine.OnFwUpgrade(image);
        EXPECT_EQ(host.TakeWire(), Bytes{0xAA});
        host.Receive({0x55});
        EXPECT_EQ(host.TakeWire(), (Bytes{0x55, 0x55, 0x55, 0x55}));
        EXPECT_TRUE(host.progressOpen);
        EXPECT_EQ(host.progressLabel, "UPGRADE");
    }
};

TEST_F(UpgradeTest, LinesGoOutCutAtCarriageReturnsUntilTheLoaderSaysDone) {
    const Bytes image = Image(":10AA\r\n:20BB\r\n:00FF\r\n");
    StartTransfer(image);
    host.Receive({'.'});
    EXPECT_EQ(host.TakeWire(), Image(":10AA"));
    EXPECT_EQ(host.progressLabel, "UPGRADE TRANSMITED LINE 2");
    EXPECT_EQ(host.pauses, 5);
    host.Receive({0xAA});
    EXPECT_EQ(host.TakeWire(), Image("\n:20BB"));
    host.Receive({'.'});
    EXPECT_EQ(host.TakeWire(), Image("\n:00FF"));
    EXPECT_EQ(host.progressPositions, (std::vector<int>{6, 13, 20}));
    EXPECT_EQ(host.TimerLeft(), 2000);

    host.Receive({'S'});
    EXPECT_EQ(engine.GetState(), State::UpgradeDone);
    host.Advance(499);
    EXPECT_TRUE(host.messages.empty());
    host.Advance(1);
    // The restarting instrument is expected to fall silent: no fault is explained, but the way on is.
    EXPECT_EQ(host.status, "No device\r\n\r\nThe device restarts with its new firmware. Press Connect to take it "
                           "up again.");
    EXPECT_EQ(host.linkLoss, std::nullopt);
    EXPECT_FALSE(host.portOpen);
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Upgrade completed"});
    EXPECT_EQ(engine.GetState(), State::Idle);
    EXPECT_FALSE(host.TimerRunning());
}

TEST_F(UpgradeTest, RunningTransferCountsTheLinesThatHoldRecords) {
    StartTransfer(Image(":10AA\r\n:20BB\r\n\r\n:00FF\r\n"));
    host.Receive({'.', '.'});
    const std::optional<CProtocolEngine::Transfer> transfer = engine.RunningTransfer();
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->kind, CProtocolEngine::Transfer::Kind::Upgrade);
    EXPECT_EQ(transfer->done, 2);
    EXPECT_EQ(transfer->total, 3);
}

// The window manager's close box reaches the main window while the progress window disables it: the
// progress window goes at once, and the window ends as after any close request.
TEST_F(UpgradeTest, CloseRequestDuringTheTransferClosesTheProgressWindow) {
    StartTransfer(Image(":10AA\r\n:20BB\r\n"));
    engine.OnCloseRequest();
    EXPECT_EQ(engine.GetState(), State::Closing);
    EXPECT_FALSE(host.progressOpen);
    host.Advance(200);
    EXPECT_TRUE(host.ended);
}

TEST_F(UpgradeTest, LastLineWithoutCarriageReturnStopsAtTheEndOfTheImage) {
    StartTransfer(Image(":00\r\n:01"));
    host.Receive({'.'});
    host.Receive({'.'});
    EXPECT_EQ(host.TakeWire(), Image(":00\n:01"));
    host.Receive({'.'});  // a request after the whole image has gone
    EXPECT_TRUE(host.TakeWire().empty());
    EXPECT_EQ(host.progressPositions.back(), 8);
}

// The loader saying "done" after the first of three lines has not taken the firmware.
TEST_F(UpgradeTest, DoneBeforeTheImageHasGoneOutIsAnError) {
    StartTransfer(Image(":10AA\r\n:20BB\r\n:00FF\r\n"));
    host.Receive({'.'});
    host.Receive({'S'});
    EXPECT_EQ(engine.GetState(), State::UpgradeFailed);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Error Upgrade line 2"}));
    EXPECT_FALSE(host.progressOpen);
}

TEST_F(UpgradeTest, ErrorReplyReportsTheLine) {
    StartTransfer(Image(":00\r\n:01\r\n"));
    host.Receive({'.'});
    host.Receive({'E'});
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Error Upgrade line 2"});
    EXPECT_EQ(engine.GetState(), State::UpgradeFailed);
    EXPECT_TRUE(host.portOpen);  // the port stays open
    EXPECT_FALSE(host.TimerRunning());
}

TEST_F(UpgradeTest, TimeOutGivesNoDeviceThenTheLineMessage) {
    StartTransfer(Image(":00\r\n"));
    host.Advance(2000);
    EXPECT_EQ(host.status, "No device");
    EXPECT_FALSE(host.portOpen);
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Error Upgrade line 1"});
}

TEST_F(UpgradeTest, HoldReplyEndsThroughTheTimeLimit) {
    StartTransfer(Image(":00\r\n:01\r\n"));
    host.Receive({'.'});
    host.TakeWire();
    host.Receive({'F'});
    EXPECT_TRUE(host.TakeWire().empty());
    EXPECT_TRUE(host.progressOpen);
    host.Advance(2000);
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Error Upgrade line 2"});
}

TEST_F(UpgradeTest, ImageIsKeptWhenThePageGoesAwayBeforeTheTransfer) {
    Show(PAGE_PROG);
    ConnectAndIdentify();
    Bytes pageImage = Image(":AB\r\n");
    engine.OnFwUpgrade(pageImage);
    std::fill(pageImage.begin(), pageImage.end(), 0xEE);  // the page freed or reused its bytes
    Show(PAGE_FREQ);
    host.Receive({0x55});
    host.TakeWire();
    host.Receive({'.'});
    EXPECT_EQ(host.TakeWire(), Image(":AB"));
}

TEST_F(UpgradeTest, ReplyArrivingWhileTheProgressBarMovesIsHandledAfterwards) {
    StartTransfer(Image(":00\r\n:01\r\n"));
    int depth = 0;
    int deepest = 0;
    // The progress window lets the window thread run; the loader's next request and its final 'S' come
    // in meanwhile.
    host.onProgressPosition = [&](int) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (host.progressPositions.size() == 1) {
            host.Receive({'.'});
        } else {
            host.Receive({'S'});
            host.Advance(2000);  // nothing expires: the handler stopped the timer before the bar moved
        }
        --depth;
    };
    host.Receive({'.'});
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(host.TakeWire(), Image(":00\n:01"));
    EXPECT_EQ(engine.GetState(), State::UpgradeDone);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "position set on a closed progress window"), 0);
    host.Advance(500);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Upgrade completed"});
}

}  // namespace
}  // namespace control
