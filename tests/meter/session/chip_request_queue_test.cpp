// The programmer's requests reach the state machine only once the handler in progress has returned, with
// the bytes they were made with, and count as a running chip exchange until then.

#include "session/chip_request_queue.h"

#include "session/protocol_engine.h"
#include "meter/control/fake_protocol_host.h"
#include "protocol/command_bytes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace session {
namespace {

using control::State;
using Bytes = std::vector<std::uint8_t>;

class ChipRequestQueueTest : public ::testing::Test {
protected:
    ChipRequestQueueTest() {
        host.engine = &engine;
        host.shownPage = control::PAGE_PROG;
        host.portOpen = true;
    }

    void RunPosted() {
        while (!posted.empty()) {
            const std::function<void()> event = std::move(posted.front());
            posted.pop_front();
            event();
        }
    }

    control::testing::FakeProtocolHost host;
    control::CProtocolEngine engine{host};
    std::deque<std::function<void()>> posted;
    // ChipExchangeRunning as each change was told.
    std::vector<bool> told;
    CChipRequestQueue queue{engine, [this](std::function<void()> event) { posted.push_back(std::move(event)); },
                            [this] { told.push_back(queue.ChipExchangeRunning()); }};
};

TEST_F(ChipRequestQueueTest, ARequestWaitsForTheLoopWithACopyOfItsBytes) {
    Bytes block{0x80, 0x10, 0x00, 0x01, 0x20, 0x10, 0x10, 0x08, 0xA0, 0x00, 0x10, 0x00};
    const Bytes sent = *protocol::ChipSetupCommand(block);
    queue.RequestChipRead(block);
    block.assign(block.size(), 0);

    EXPECT_TRUE(queue.ChipExchangeRunning());
    EXPECT_EQ(engine.GetState(), State::Idle);
    EXPECT_TRUE(host.TakeWire().empty());

    RunPosted();
    EXPECT_EQ(engine.GetState(), State::ChipReadSetup);
    EXPECT_EQ(host.TakeWire(), sent);
    // Running from the request on, and still while the state machine waits for the chip.
    EXPECT_EQ(told, (std::vector<bool>{true, true}));
}

TEST_F(ChipRequestQueueTest, EachKindReachesItsOwnOperation) {
    const Bytes block{0x80, 0x10, 0x00, 0x01, 0x20, 0x10, 0x10, 0x08, 0xA0, 0x00, 0x10, 0x00};
    struct Case {
        const char* name;
        std::function<void()> request;
        State state;
    };
    const Case cases[] = {
        {"read", [&] { queue.RequestChipRead(block); }, State::ChipReadSetup},
        {"write", [&] { queue.RequestChipWrite(block); }, State::ChipWriteSetup},
        {"upgrade", [&] { queue.RequestFwUpgrade(Bytes{':', '0', '\r'}); }, State::UpgradeRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.EnterState(State::Idle);
        c.request();
        RunPosted();
        EXPECT_EQ(engine.GetState(), c.state);
    }
}

TEST_F(ChipRequestQueueTest, ARequestNoLongerCountsOnceItHasArrived) {
    queue.RequestChipRead(Bytes(12, 0));
    RunPosted();
    engine.EnterState(State::Idle);
    EXPECT_FALSE(queue.ChipExchangeRunning());
}

}  // namespace
}  // namespace session
