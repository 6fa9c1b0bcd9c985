// The instrument session's link between the state machine and a pseudo-terminal that plays the
// instrument: the connect step, and a reply reaching the state machine by either way of reading.

#include "session/link_session.h"

#include "session/protocol_engine.h"
#include "meter/control/fake_protocol_host.h"
#include "protocol/protocol.h"
#include "support/pseudo_terminal.h"
#include "support/settings_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace session {
namespace {

using control::State;
using Clock = std::chrono::steady_clock;

const std::uint8_t HELLO = protocol::Describe(protocol::Command::Hello).code;
const std::uint8_t HELLO_ACK = *protocol::Describe(protocol::Command::Hello).acknowledgement;
const std::uint8_t IDENTIFY = protocol::Describe(protocol::Command::Identify).code;

class LinkSessionTest : public ::testing::Test {
protected:
    // The receive thread ends before what it posts to goes away.
    ~LinkSessionTest() override {
        if (m_session) m_session->ClosePort();
    }

    // A session on the pseudo-terminal, reading as `receiveBy` says, driving a state machine whose other parts
    // are the test host's.
    void Make(commlink::ReceiveBy receiveBy, const std::string& port) {
        const settings::CProfile profile = m_settings.Profile("[COM Setting]\nPort=" + port + "\nBaudRate=115200\n");
        m_session = std::make_unique<CLinkSession>(
            commlink::CPortSettings::Read(profile), profile, receiveBy,
            LinkCallbacks{.post =
                              [this](std::function<void()> event) {
                                  {
                                      const std::lock_guard lock(m_mutex);
                                      m_posted.push_back(std::move(event));
                                  }
                                  m_postedChanged.notify_one();
                              },
                          .portFailed = [this](const std::string& error) { failures.push_back(error); },
                          .portReady = [this](bool opened) { ready.push_back(opened); },
                          .portClosing = [this] { ++closings; },
                          .afterEvent = [this] { ++afterEvents; }});
        m_engine = std::make_unique<control::CProtocolEngine>(
            control::ProtocolHost{host, *m_session, host, host, &host});
        m_session->Drive(*m_engine);
    }

    // Reads on the test's thread, as an owner's event loop would, until the state machine leaves `state`.
    CLinkSession::Read ReadWhileIn(State state) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(3);
        CLinkSession::Read read;
        while (m_engine->GetState() == state && !read.deviceGone && Clock::now() < end) {
            read = m_session->ReadWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return read;
    }

    // The first event posted from the receive thread, without running it.
    std::function<void()> TakePosted() {
        std::unique_lock lock(m_mutex);
        if (!m_postedChanged.wait_for(lock, std::chrono::seconds(3), [this] { return !m_posted.empty(); })) return {};
        std::function<void()> event = std::move(m_posted.front());
        m_posted.pop_front();
        return event;
    }

    testing_support::PseudoTerminal m_line;
    testsupport::SettingsFile m_settings;
    control::testing::FakeProtocolHost host;
    std::unique_ptr<CLinkSession> m_session;
    std::unique_ptr<control::CProtocolEngine> m_engine;
    std::vector<std::string> failures;
    std::vector<bool> ready;
    int closings = 0;
    int afterEvents = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_postedChanged;
    std::deque<std::function<void()>> m_posted;
};

TEST_F(LinkSessionTest, OwnerReadingHandsTheReplyToTheStateMachineAtOnce) {
    Make(commlink::ReceiveBy::Owner, m_line.Device());
    m_engine->OnConnect();
    EXPECT_EQ(ready, std::vector<bool>{true});
    EXPECT_EQ(m_session->PortSettings().m_CommConfig.BaudRate, 115200u);
    ASSERT_EQ(m_line.Receive(1), std::vector<std::uint8_t>{HELLO});
    m_line.Send({HELLO_ACK});
    (void)ReadWhileIn(State::Hello);
    EXPECT_EQ(m_engine->GetState(), State::Identify);
    EXPECT_EQ(m_line.Receive(1), std::vector<std::uint8_t>{IDENTIFY});
    EXPECT_EQ(afterEvents, 1);

    // Connect again applies the settings to the open port; it is not opened a second time.
    m_engine->OnConnect();
    EXPECT_EQ(ready, (std::vector<bool>{true, false}));
}

TEST_F(LinkSessionTest, HeldBytesWaitForTheFlush) {
    Make(commlink::ReceiveBy::Owner, m_line.Device());
    m_session->HoldOutput();
    m_engine->OnConnect();
    EXPECT_TRUE(m_line.Receive(1, 100).empty());
    m_session->FlushOutput();
    ASSERT_EQ(m_line.Receive(1), std::vector<std::uint8_t>{HELLO});
    m_line.Send({HELLO_ACK});
    (void)ReadWhileIn(State::Hello);
    ASSERT_EQ(m_engine->GetState(), State::Identify);
    m_session->FlushOutput();
    EXPECT_EQ(m_line.Receive(1), std::vector<std::uint8_t>{IDENTIFY});
}

TEST_F(LinkSessionTest, OwnerReadingTellsADeviceThatHasGone) {
    Make(commlink::ReceiveBy::Owner, m_line.Device());
    m_engine->OnConnect();
    ASSERT_EQ(m_line.Receive(1), std::vector<std::uint8_t>{HELLO});
    m_line.Close();
    EXPECT_TRUE(ReadWhileIn(State::Hello).deviceGone);
    EXPECT_EQ(host.linkLoss, commlink::LinkLoss::DeviceGone);
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(m_session->Descriptor(), -1);
}

TEST_F(LinkSessionTest, ThreadReadingPostsTheReplyToTheOwnersThread) {
    Make(commlink::ReceiveBy::Thread, m_line.Device());
    m_engine->OnConnect();
    ASSERT_EQ(m_line.Receive(1), std::vector<std::uint8_t>{HELLO});
    m_line.Send({HELLO_ACK});
    const std::function<void()> notice = TakePosted();
    ASSERT_TRUE(notice);
    // Only the posted event, run on this thread, carries the conversation on.
    EXPECT_EQ(m_engine->GetState(), State::Hello);
    notice();
    EXPECT_EQ(m_engine->GetState(), State::Identify);
    EXPECT_EQ(afterEvents, 1);
}

TEST_F(LinkSessionTest, AFailedConnectTellsWhyAndOpensNothing) {
    Make(commlink::ReceiveBy::Owner, "COM0");
    m_engine->OnConnect();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures.front().empty());
    EXPECT_TRUE(ready.empty());
    EXPECT_EQ(m_session->Descriptor(), -1);
    EXPECT_EQ(m_engine->GetState(), State::Idle);
}

}  // namespace
}  // namespace session
