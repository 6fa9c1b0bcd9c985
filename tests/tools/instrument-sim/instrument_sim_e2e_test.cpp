// The instrument-sim program on a real pseudo-terminal, talked to over the slave device with plain
// termios, in real time.

#include "protocol/protocol.h"
#include "support/simulator_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::CSimulatorProcess;
using Bytes = std::vector<std::uint8_t>;

// Bounds the wait for one whole reply. A complete reply ends the wait at once, so a generous value
// costs time in failing tests rather than passing ones.
constexpr auto kPatience = 5s;

// Time left for poll, held at 0 because poll takes a negative timeout as no limit and would then
// wait for ever. Parts of a millisecond are cut off: 0.9 ms left gives 0.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// The meter's side of the cable, opened as the meter opens it.
class CSerialEnd {
public:
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // makes reads return at once, so that all waiting happens in poll. Raw mode turns off echo,
    // line editing and newline translation, any of which would alter a binary exchange.
    explicit CSerialEnd(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        termios settings{};
        if (m_fd < 0 || ::tcgetattr(m_fd, &settings) != 0) return;
        ::cfmakeraw(&settings);
        ::cfsetspeed(&settings, B115200);
        ::tcsetattr(m_fd, TCSANOW, &settings);
    }
    ~CSerialEnd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // The object owns the descriptor; a copy would close it a second time.
    CSerialEnd(const CSerialEnd&) = delete;
    CSerialEnd& operator=(const CSerialEnd&) = delete;

    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }

    // Writes `command` one byte per write, as the meter does, and gathers `length` reply bytes.
    Bytes Exchange(const Bytes& command, std::size_t length) {
        // A write that does not take its byte gives an empty reply, which the callers' comparisons
        // then report as a mismatch.
        for (const std::uint8_t byte : command) {
            if (::write(m_fd, &byte, 1) != 1) return {};
        }
        Bytes reply;
        // One deadline covers the whole reply, so bytes trickling in do not extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (reply.size() < length) {
            pollfd descriptor{m_fd, POLLIN, 0};
            // A timeout or a hang-up without data ends the loop, and the bytes gathered so far are
            // returned. The vanishing test relies on this: it asks for 8 bytes and gets 3.
            if (::poll(&descriptor, 1, MillisecondsLeft(deadline)) <= 0 || !(descriptor.revents & POLLIN)) break;
            std::uint8_t chunk[1024];
            // Takes no more than is still missing; surplus bytes stay queued for the next read.
            const ssize_t got = ::read(m_fd, chunk, std::min(sizeof chunk, length - reply.size()));
            if (got <= 0) break;
            reply.insert(reply.end(), chunk, chunk + got);
        }
        return reply;
    }

    // What poll reports within a second.
    short Events() {
        // poll reports POLLHUP without being asked for it, so requesting POLLIN is enough to see a
        // hang-up. A timeout leaves revents at 0.
        pollfd descriptor{m_fd, POLLIN, 0};
        ::poll(&descriptor, 1, 1000);
        return descriptor.revents;
    }

private:
    int m_fd;
};

class InstrumentSimE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs running side by side, and tests
        // within one program, out of each other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("instrument_sim_e2e_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
};

TEST_F(InstrumentSimE2eTest, AnswersAcrossReconnectsAndCleansUp) {
    const std::filesystem::path link = m_folder / "meter-port";
    const std::filesystem::path transcript = m_folder / "transcript.txt";
    CSimulatorProcess simulator({"--link", link.string(), "--transcript", transcript.string()});
    ASSERT_TRUE(simulator.Started());
    // Waiting for the printed device name also waits for the link: the next check needs the link
    // to be in place by the time the line appears.
    const std::optional<std::string> device = simulator.ReadLine();
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(std::filesystem::read_symlink(link), *device);

    {
        // The inner scope closes this end before the next one opens, so that each pass of the loop
        // below is a true reconnect.
        CSerialEnd meter(link.string());
        ASSERT_TRUE(meter.IsOpen());
        EXPECT_EQ(meter.Exchange({protocol::CMD_HELLO}, 1), Bytes{protocol::REPLY_HELLO});
    }
    for (int reconnect = 0; reconnect < 2; ++reconnect) {
        CSerialEnd meter(*device);
        ASSERT_TRUE(meter.IsOpen());
        EXPECT_EQ(meter.Exchange({protocol::CMD_HELLO}, 1), Bytes{protocol::REPLY_HELLO});
        // The outer parentheses are needed because the preprocessor splits macro arguments at
        // commas inside braces.
        EXPECT_EQ(meter.Exchange({protocol::CMD_IDENTIFY}, 8), (Bytes{'S', 'I', 'M', ' ', '1', '.', '0', 0}));
    }

    // Stopping comes first: the removed link and the finished transcript can be checked only once
    // the program has ended.
    EXPECT_EQ(simulator.Stop(SIGTERM), 0);
    // symlink_status looks at the link itself. Following it would report a dangling link as absent
    // once the device is gone, and a link left behind would go unnoticed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::string log;
    if (FILE* file = std::fopen(transcript.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) log.append(chunk, got);
        std::fclose(file);
    }
    EXPECT_NE(log.find("PC>SIM 81"), std::string::npos) << log;
    // The same eight identification bytes as above, in hex.
    EXPECT_NE(log.find("SIM>PC 53 49 4D 20 31 2E 30 00"), std::string::npos) << log;
}

TEST_F(InstrumentSimE2eTest, VanishedDeviceHangsUpAndComesBack) {
    const std::filesystem::path link = m_folder / "meter-port";
    // The first identify reply breaks off after 3 bytes and the device goes away; times=1 leaves
    // the second reply whole. The device is to return after 100 ms.
    CSimulatorProcess simulator(
        {"--link", link.string(), "--fault", "identify:vanish=3,times=1", "--reappear-after", "100"});
    ASSERT_TRUE(simulator.Started());
    const std::optional<std::string> device = simulator.ReadLine();
    ASSERT_TRUE(device.has_value());
    {
        CSerialEnd meter(link.string());
        ASSERT_TRUE(meter.IsOpen());
        EXPECT_EQ(meter.Exchange({protocol::CMD_IDENTIFY}, 8), (Bytes{'S', 'I', 'M'}));
        EXPECT_TRUE(meter.Events() & POLLHUP);
    }
    // The second printed line announces the new device. Opening the link before it arrives could
    // still meet the old target.
    const std::optional<std::string> again = simulator.ReadLine();
    ASSERT_TRUE(again.has_value());
    CSerialEnd meter(link.string());
    ASSERT_TRUE(meter.IsOpen());
    EXPECT_EQ(meter.Exchange({protocol::CMD_IDENTIFY}, 8), (Bytes{'S', 'I', 'M', ' ', '1', '.', '0', 0}));
    EXPECT_EQ(simulator.Stop(SIGINT), 0);
}

TEST_F(InstrumentSimE2eTest, HelpAndBadOptions) {
    CSimulatorProcess help({"--help"});
    ASSERT_TRUE(help.Started());
    EXPECT_EQ(help.ReadLine(), "Usage: instrument-sim [OPTION]...");
    // Help is expected to end the program by itself with status 0, so no signal is named; the bad
    // option below must give status 2 instead.
    EXPECT_EQ(help.Stop(0), 0);
    CSimulatorProcess wrong({"--baud", "fast"});
    ASSERT_TRUE(wrong.Started());
    EXPECT_EQ(wrong.Stop(0), 2);
}

}  // namespace
