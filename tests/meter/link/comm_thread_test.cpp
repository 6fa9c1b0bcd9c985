// project
#include "link/comm_link.h"
#include "link/comm_thread.h"
#include "support/pseudo_terminal.h"
#include "recording_events.h"
#include "link/serial_port.h"

// standard
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using commlink::CCommLink;
using commlink::CommThreadParam;
using commlink::CSerialPort;
using testing::ElementsAre;
using testing_support::PseudoTerminal;
using testing_support::RecordingEvents;

// Members are built in the order written, and that order matters: m_port opens the device
// m_terminal created, m_link takes m_events, and m_param points at both. On teardown the order
// reverses, so the port is destroyed before the terminal it has open.
class ReceiveThread : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_port.LastError(), 0U);
        m_link.AttachPort(&m_port);
    }

    PseudoTerminal m_terminal;
    CSerialPort m_port{m_terminal.Device().c_str()};
    RecordingEvents m_events;
    CCommLink m_link{m_events};
    CommThreadParam m_param{&m_port, &m_link};
};

TEST_F(ReceiveThread, RepliesFromTheInstrumentArePostedOnceEach) {
    ASSERT_TRUE(m_port.StartThread(commlink::CommThread, &m_param));

    // The reply length is set before the command goes out, so an answer that comes at once already
    // finds the link waiting for it.
    m_link.ExpectReply(1);
    EXPECT_TRUE(m_link.SendByte(0x80));
    EXPECT_THAT(m_terminal.Receive(1), ElementsAre(0x80));
    m_terminal.Send({0xA0});
    ASSERT_TRUE(m_events.WaitForResponses(1));
    EXPECT_THAT(m_link.Reply(), ElementsAre(0xA0));

    m_link.ExpectReply(4);
    EXPECT_TRUE(m_link.SendByte(0x81));
    EXPECT_THAT(m_terminal.Receive(1), ElementsAre(0x81));
    // The four-byte reply comes in two writes, and the second carries two bytes too many. One
    // response must still come out, holding exactly the four bytes asked for.
    m_terminal.Send({'M', 'E'});
    m_terminal.Send({'T', 'R', 0xEE, 0xEE});
    ASSERT_TRUE(m_events.WaitForResponses(2));
    EXPECT_THAT(m_link.Reply(), ElementsAre('M', 'E', 'T', 'R'));

    // Had the two extra bytes been kept, this reply would be one of them or a third response would show.
    m_link.ExpectReply(1);
    m_terminal.Send({0xA2});
    ASSERT_TRUE(m_events.WaitForResponses(3));
    EXPECT_THAT(m_link.Reply(), ElementsAre(0xA2));

    EXPECT_EQ(m_port.StopThread(), 0);
    EXPECT_EQ(m_events.Count("response"), 3);
    EXPECT_EQ(m_events.Count("beep"), 0);
    // Red RX is logged once for each of the three replies. Red TX is logged only twice, because
    // the third reply came without a SendByte before it.
    EXPECT_EQ(m_events.Count("Data RX red"), 3);
    EXPECT_EQ(m_events.Count("Data TX red"), 2);
}

TEST_F(ReceiveThread, StopThreadEndsAThreadThatHasNotReachedItsFirstWait) {
    // Stopping right after starting is a race with the new thread, so it is repeated. Each round
    // also starts a thread on a port whose last one was stopped.
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(m_port.StartThread(commlink::CommThread, &m_param));
        ASSERT_EQ(m_port.StopThread(), 0) << "round " << round;
    }
}

// StartThread succeeds even though the open failed; the failure only shows in the thread's exit
// code, which StopThread hands back.
TEST(CommThread, PortThatFailedToOpenEndsTheThreadWithMinusOne) {
    RecordingEvents events;
    CCommLink link(events);
    CSerialPort port("/nonexistent/ttyMeter");
    CommThreadParam param{&port, &link};
    ASSERT_TRUE(port.StartThread(commlink::CommThread, &param));
    EXPECT_EQ(port.StopThread(), -1);
}

struct WatchedThread {
    CommThreadParam param;
    std::promise<int> ended;
    // The port's error code as the receive thread sees it when the thread function has returned.
    std::uint32_t lastError = 0;
};

int RunAndReportTheEnd(void* parameter) {
    auto& watched = *static_cast<WatchedThread*>(parameter);
    const int exitCode = commlink::CommThread(&watched.param);
    // The error is stored before set_value. The test reads it after ended.get(), which makes this
    // plain field visible to it without a lock.
    watched.lastError = watched.param.port->LastError();
    watched.ended.set_value(exitCode);
    return exitCode;
}

TEST(CommThread, VanishedDeviceEndsTheThreadInsteadOfSpinning) {
    for (const bool bytesPending : {false, true}) {
        SCOPED_TRACE(bytesPending ? "with bytes pending" : "quiet line");
        PseudoTerminal terminal;
        CSerialPort port(terminal.Device().c_str());
        ASSERT_EQ(port.LastError(), 0U);
        RecordingEvents events;
        CCommLink link(events);
        WatchedThread watched{{&port, &link}, {}};
        // The future is taken before the thread starts, so the thread's set_value always has
        // somewhere to report.
        std::future<int> ended = watched.ended.get_future();
        ASSERT_TRUE(port.StartThread(RunAndReportTheEnd, &watched));

        // Three bytes are expected but at most two are sent, so the reply can never be complete
        // and the response count must stay at zero.
        link.ExpectReply(3);
        if (bytesPending) terminal.Send({0xA0, 0xA1});
        terminal.Close();

        // A thread that spun on the hang-up would never end; each pass would also show on "Data RX".
        ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(ended.get(), 0);
        EXPECT_LE(events.Count("Data RX green"), 1);
        EXPECT_EQ(events.Count("response"), 0);
        EXPECT_EQ(watched.lastError, static_cast<std::uint32_t>(EIO));
        EXPECT_TRUE(port.DeviceGone());
        EXPECT_EQ(events.Count("device lost"), 1);
        // The thread has already ended by itself, yet StopThread must still return its exit code.
        EXPECT_EQ(port.StopThread(), 0);
    }
}

}  // namespace
