// The state machine with the real serial port and receive thread against the simulated instrument, in
// real time. The host here is a plain event loop on the test's thread: replies arrive from the receive
// thread as queued notices, and the one timer is a deadline on the steady clock.

#include "common/atomic_file.h"
#include "fake_protocol_host.h"
#include "session/protocol_engine.h"
#include "session/link_session.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace control {
namespace {

using Clock = std::chrono::steady_clock;

// Queued notices and the timer are both handled inside RunUntil, so engine code runs on the test's
// thread and needs no locking of its own. Only the queue and the timer fields are guarded by
// m_mutex, since post may be called from the receive thread.
class CLoopHost final : private IProtocolTimer, private IProtocolView, private IShownPages, private IWindowView {
public:
    explicit CLoopHost(const settings::CProfile& profile)
        : m_session(commlink::CPortSettings::Read(profile), profile, commlink::ReceiveBy::Thread,
                    {.post =
                         [this](std::function<void()> event) {
                             {
                                 const std::lock_guard lock(m_mutex);
                                 m_events.push_back(std::move(event));
                             }
                             // Notified after the lock's scope has ended, so the woken thread does
                             // not at once block on a mutex still held here.
                             m_changed.notify_one();
                         },
                     .portFailed = [](const std::string&) {},
                     .portReady =
                         [this](bool) {
                             portOpen = true;
                             status = m_session.PortSettings().StatusText();
                         },
                     .portClosing = [this] { portOpen = false; }}) {
        m_session.Drive(engine);
    }
    // The port is closed in the body, before any member goes: the queue and its mutex are declared
    // after m_session and so are destroyed before it, yet its post callback uses them.
    ~CLoopHost() override { m_session.ClosePort(); }

    std::string status;
    std::vector<std::string> log;
    testing::FakeCounterPage counter;
    testing::FakeSweepPage sweep;
    testing::FakeProgrammerPage programmer;
    MeterPage shownPage = PAGE_NONE;
    bool portOpen = false;

private:
    session::CLinkSession m_session;

public:
    // Has to stay below m_session, which it is given as its link: members are built in the order
    // of declaration.
    CProtocolEngine engine{{*this, m_session, *this, *this, this}};

    void Show(MeterPage page) {
        // Set before the engine is told, so that a page lookup made from within SetPage already
        // finds the new page.
        shownPage = page;
        engine.SetPage(page);
    }

    // Handles replies and timer expiries until `done` holds or `limit` has passed.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const Clock::time_point end = Clock::now() + limit;
        // The condition is tested before the limit and again after each handler, so one that
        // already holds returns true at once, and no further event is handled once it does.
        while (!done()) {
            if (Clock::now() >= end) return false;
            std::unique_lock lock(m_mutex);
            // Sleeps to the timer's expiry or the limit, whichever is sooner: with 2 s left on the
            // timer and 5 s on the limit, it wakes after 2 s.
            const Clock::time_point wake = m_timerDue ? std::min(*m_timerDue, end) : end;
            m_changed.wait_until(lock, wake, [&] { return !m_events.empty(); });
            // A queued reply goes before an expiry that is due at the same moment, so a slow test
            // thread does not mistake a reply already here for a missing one.
            if (!m_events.empty()) {
                const std::function<void()> event = std::move(m_events.front());
                m_events.pop_front();
                // Handlers may call StartTimer or StopTimer, which take the same non-recursive
                // mutex; holding it here would deadlock.
                lock.unlock();
                event();
            } else if (m_timerDue && Clock::now() >= *m_timerDue) {
                // Armed again before OnTimer runs, so that a StopTimer or StartTimer made inside
                // it has the last word. The next period counts from now, so expiries missed during
                // a delay do not pile up.
                m_timerDue = Clock::now() + m_timerPeriod;
                lock.unlock();
                engine.OnTimer();
            }
        }
        return true;
    }

private:
    void StartTimer(int milliseconds) override {
        const std::lock_guard lock(m_mutex);
        m_timerPeriod = std::chrono::milliseconds(milliseconds);
        // Replaces a timer already running; the first expiry is a full period away.
        m_timerDue = Clock::now() + m_timerPeriod;
    }
    void StopTimer() override {
        const std::lock_guard lock(m_mutex);
        // An empty due time means no timer, and RunUntil then wakes only for events or its limit.
        m_timerDue.reset();
    }
    void EnableConfig(bool) override {}
    void SetStatusText(const std::string& text) override { status = text; }
    void ShowMeasuring(Measuring) override {}
    // Appended, where SetStatusText replaces: the identification becomes the last line below the
    // port's own status text.
    void ShowIdentification(const std::string& text) override { status += "\r\n" + text; }
    void ExplainLinkLost(commlink::LinkLoss) override {}
    void ShowMessage(const std::string& text) override { log.push_back(text); }
    void ShowHelloWaits() override {}
    void EndDialog() override {}
    void ProgressOpen() override {}
    void ProgressClose() override {}
    void ProgressSetLimits(int, int) override {}
    void ProgressSetLabel(const std::string&) override {}
    void ProgressSetPosition(int) override {}
    // Null unless this page is the one shown, as for the two lookups below.
    [[nodiscard]] ICounterPageData* CounterPage() override { return shownPage == PAGE_FREQ ? &counter : nullptr; }
    [[nodiscard]] ISweepPageData* SweepPage() override { return shownPage == PAGE_AFM ? &sweep : nullptr; }
    [[nodiscard]] IProgrammerPageData* ProgrammerPage() override {
        return shownPage == PAGE_PROG ? &programmer : nullptr;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_events;
    std::optional<Clock::time_point> m_timerDue;
    std::chrono::milliseconds m_timerPeriod{0};
};

class EngineE2eTest : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros leave the function by a plain return.
    void Start(std::vector<std::string> options) {
        m_simulator = std::make_unique<testsupport::CSimulatorProcess>(std::move(options));
        ASSERT_TRUE(m_simulator->Started());
        // The simulator's first line of output names the device to open, which goes into the
        // settings file as the port.
        const std::optional<std::string> device = m_simulator->ReadLine();
        ASSERT_TRUE(device);
        m_device = *device;
        const auto file = m_folder / "meter.ini";
        ASSERT_FALSE(fileio::WriteFileAtomically(file, "[COM Setting]\nPort=" + *device + "\n"));
        m_host = std::make_unique<CLoopHost>(settings::CProfile(file));
        // The fake pages write through these pointers without a check, so they are set before the
        // engine can call a page.
        m_host->counter.log = m_host->sweep.log = m_host->programmer.log = &m_host->log;
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<testsupport::CSimulatorProcess> m_simulator;
    // Declared after the simulator and the folder so that it is destroyed first: the port closes
    // while the other end still runs.
    std::unique_ptr<CLoopHost> m_host;
    std::string m_device;
};

TEST_F(EngineE2eTest, ConnectIdentifiesThenRunsACounterCycle) {
    Start({"--input-hz", "123450", "--time-scale", "0.01"});
    CLoopHost& host = *m_host;
    host.Show(PAGE_FREQ);
    host.counter.gate = 1;  // 1 s, scaled to 10 ms
    host.engine.OnConnect();
    ASSERT_TRUE(host.RunUntil([&] { return !host.counter.stored.empty(); }, std::chrono::seconds(5))) << host.status;
    EXPECT_EQ(host.status, m_device + "\r\n115200\r\n8 bit\r\nSIM 1.0");
    // Low byte first: 0x3A + 0xE2 * 256 + 0x01 * 65536 = 58 + 57856 + 65536.
    EXPECT_EQ(host.counter.stored, (std::vector<std::uint8_t>{0x3A, 0xE2, 0x01}));  // 123450
    // The reply's handler has returned by now, and the engine is already setting up the next
    // count.
    EXPECT_EQ(host.engine.GetState(), State::CounterSetup);
}

TEST_F(EngineE2eTest, SweepCycleThenChipReadOnTheProgrammerPage) {
    const auto image = m_folder / "chip.bin";
    ASSERT_FALSE(fileio::WriteFileAtomically(image, "0123456789abcdef"));
    Start({"--chip-image", image.string()});
    CLoopHost& host = *m_host;
    host.Show(PAGE_AFM);
    host.sweep.bytes = {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
    host.engine.OnConnect();
    ASSERT_TRUE(host.RunUntil([&] { return host.sweep.stored.size() == 1024; }, std::chrono::seconds(5)));

    // Showing the programmer page ends the sweep cycle at its next block; then the user reads the chip.
    host.Show(PAGE_PROG);
    ASSERT_TRUE(host.RunUntil([&] { return host.engine.GetState() == State::Idle; }, std::chrono::seconds(5)));
    // Sized before the request, since the engine gets a span over this buffer; 16 bytes match the
    // 16 characters of the image.
    host.programmer.buffer.assign(16, 0);
    host.engine.OnChipRead(std::vector<std::uint8_t>{0x80, 16, 0, 0x01, 0x20, 0x10, 0x10, 0x08, 0xA0, 0, 0x10, 0});
    // The sweep page writes to the same log, so the last entry is what counts, not merely that
    // there is one.
    ASSERT_TRUE(host.RunUntil([&] { return !host.log.empty() && host.log.back() == "OnReadDone"; }, std::chrono::seconds(5)));
    EXPECT_EQ(std::string(host.programmer.buffer.begin(), host.programmer.buffer.end()), "0123456789abcdef");
    EXPECT_EQ(host.engine.GetState(), State::Idle);
}

TEST_F(EngineE2eTest, ReplyThatNeverComesDropsTheLink) {
    Start({"--fault", "identify:silent"});
    CLoopHost& host = *m_host;
    host.engine.OnConnect();
    // Read after OnConnect, which may have started the timer already, so the wait measured can
    // fall slightly short of 2 s; the bound below leaves 10 ms for that.
    const auto start = Clock::now();
    ASSERT_TRUE(host.RunUntil([&] { return host.status == "No device"; }, std::chrono::seconds(5)));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1990));
    EXPECT_FALSE(host.portOpen);
    // A lost link shows in the status and the closed port; the state stays at the step that got no
    // answer.
    EXPECT_EQ(host.engine.GetState(), State::Identify);
}

}  // namespace
}  // namespace control
