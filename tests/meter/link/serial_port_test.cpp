// project
#include "support/pseudo_terminal.h"
#include "link/serial_port.h"

// standard
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using commlink::CSerialPort;
using testing::ElementsAre;
using testing_support::PseudoTerminal;

// The iterator holds a descriptor of its own while it counts, so the result is one too high in the
// same way at each call. Only the difference between two calls means anything.
std::size_t OpenDescriptors() {
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

TEST(SerialPort, FailedOpenLeavesAClosedObjectThatHoldsNothing) {
    struct Case {
        const char* device;
        int error;
    };
    // The first path fails in the open itself. /dev/null does open and is only then found not to
    // be a terminal, so in that row there is a descriptor that the failed constructor has to give
    // back.
    const Case cases[] = {{"/nonexistent/ttyMeter", ENOENT}, {"/dev/null", ENOTTY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const std::size_t before = OpenDescriptors();
        {
            const CSerialPort port(c.device);
            EXPECT_FALSE(port.IsOpen());
            EXPECT_EQ(port.LastError(), static_cast<std::uint32_t>(c.error));
        }
        // Counted after the inner block, so anything the port's destructor releases is already
        // gone.
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

TEST(SerialPort, HeldDeviceIsBusyUntilItsHolderCloses) {
    const PseudoTerminal terminal;
    {
        const CSerialPort holder(terminal.Device().c_str());
        ASSERT_TRUE(holder.IsOpen());
        ASSERT_EQ(holder.LastError(), 0U);
        // The holder is still alive here, so the second open of the same device must fail with
        // EBUSY rather than share the line.
        const CSerialPort second(terminal.Device().c_str());
        EXPECT_FALSE(second.IsOpen());
        EXPECT_EQ(second.LastError(), static_cast<std::uint32_t>(EBUSY));
    }
    // Both ports were destroyed at the end of the block. The device must be free again, and the
    // refused second port must have left no claim on it.
    const CSerialPort afterwards(terminal.Device().c_str());
    EXPECT_TRUE(afterwards.IsOpen());
    EXPECT_EQ(afterwards.LastError(), 0U);
}

TEST(SerialPort, OpenAppliesTheDefaultLineAndCloseRestoresTheOldSettings) {
    PseudoTerminal terminal;
    // The observer reads the terminal's settings before, during and after the port's life,
    // independently of the port's own descriptor.
    terminal.OpenObserver();
    const termios before = terminal.ObservedSettings();
    // The old settings must differ from those the port applies. If canonical mode were already
    // off, the comparison at the end could pass without anything having been restored.
    ASSERT_TRUE(before.c_lflag & ICANON);
    {
        const CSerialPort port(terminal.Device().c_str());
        ASSERT_EQ(port.LastError(), 0U);
        const termios line = terminal.ObservedSettings();
        EXPECT_EQ(cfgetospeed(&line), speed_t{B19200});
        // The mask also covers bits that must be clear: CS8 without PARENB and CSTOPB is 8N1.
        // Testing only for the wanted bits would miss a parity or second stop bit left on.
        EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD),
                  tcflag_t{CS8 | CRTSCTS | CLOCAL | CREAD});
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ISTRIP | ICRNL | PARMRK | INPCK), tcflag_t{INPCK});
        // With these off, the terminal passes bytes on as they come: it waits for no line end,
        // echoes nothing and turns no byte into a signal.
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0U);
        EXPECT_EQ(line.c_oflag & OPOST, 0U);
        // VMIN and VTIME both 0 mean that a read does not wait for a first byte or for a gap
        // between bytes.
        EXPECT_EQ(line.c_cc[VMIN], 0);
        EXPECT_EQ(line.c_cc[VTIME], 0);
    }
    const termios after = terminal.ObservedSettings();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    // On Linux c_cflag also carries the speed bits, so this covers the return from 19200 baud to
    // the old speed.
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(SerialPort, SettingsReachTheDeviceAndWhatTheLineCannotDoIsRefused) {
    // A row compares only the bits its masks select; a mask of 0 with an expected 0 always passes.
    // In the refused rows the expected bits are the defaults, which shows that a failed call left
    // the line alone: after SetBaudRate(0) the speed is still B19200.
    struct Case {
        const char* name;
        std::function<bool(CSerialPort&)> apply;
        int error;  // 0 when the change succeeds
        tcflag_t cflagMask;
        tcflag_t cflag;
        tcflag_t iflagMask;
        tcflag_t iflag;
    };
    const tcflag_t speedBits = CBAUD | CBAUDEX;
    const tcflag_t speedAsNumber = 0010000;  // BOTHER of <asm/termbits.h>, which cannot be included here
    const tcflag_t xonXoff = IXON | IXOFF;
    // The port starts with the defaults: 19200 baud, 8N1, RTS/CTS.
    const Case cases[] = {
        {"115200 baud", [](CSerialPort& p) { return p.SetBaudRate(115200); }, 0, speedBits, B115200, 0, 0},
        // A speed without a B-constant is set as a number; it used to be refused and the line kept 19200.
        {"14400 baud", [](CSerialPort& p) { return p.SetBaudRate(14400); }, 0, speedBits, speedAsNumber, 0, 0},
        {"no speed", [](CSerialPort& p) { return p.SetBaudRate(0); }, EINVAL, speedBits, B19200, 0, 0},
        // A pseudo-terminal keeps only the stop bits of the framing.
        {"even 7 2", [](CSerialPort& p) { return p.SetFraming(2, 7, 2); }, 0, CSTOPB, CSTOPB, 0, 0},
        {"9 data bits", [](CSerialPort& p) { return p.SetFraming(0, 9, 0); }, EINVAL, CSTOPB, 0, 0, 0},
        {"no handshake", [](CSerialPort& p) { return p.SetHandshake(0, 100, 100, 0x11, 0x13); }, 0, CRTSCTS, 0, xonXoff, 0},
        {"RTS/CTS", [](CSerialPort& p) { return p.SetHandshake(commlink::HS_RTSCTS, 100, 100, 0x11, 0x13); }, 0, CRTSCTS, CRTSCTS, xonXoff, 0},
        {"XON/XOFF", [](CSerialPort& p) { return p.SetHandshake(commlink::HS_XONXOFF, 100, 100, 0x11, 0x13); }, 0, CRTSCTS, 0, xonXoff, xonXoff},
        {"DTR/DSR", [](CSerialPort& p) { return p.SetHandshake(commlink::HS_DTRDSR, 100, 100, 0x11, 0x13); }, 0, CRTSCTS, 0, xonXoff, 0},
        {"status insertion", [](CSerialPort& p) { return p.SetStatusInsertion(0xFF); }, EINVAL, 0, 0, PARMRK, 0},
        {"timed reads", [](CSerialPort& p) { return p.SetReadTimeouts(10, 0, 0); }, EINVAL, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new terminal and port for each row, so that a row starts from the defaults and not
        // from what the row before it set.
        PseudoTerminal terminal;
        terminal.OpenObserver();
        CSerialPort port(terminal.Device().c_str());
        ASSERT_EQ(port.LastError(), 0U);
        // The return value and LastError() must agree: true goes with 0, false with the row's
        // error code.
        EXPECT_EQ(c.apply(port), c.error == 0);
        EXPECT_EQ(port.LastError(), static_cast<std::uint32_t>(c.error));
        const termios line = terminal.ObservedSettings();
        EXPECT_EQ(line.c_cflag & c.cflagMask, c.cflag);
        EXPECT_EQ(line.c_iflag & c.iflagMask, c.iflag);
    }
}

TEST(SerialPort, ReadTakesWhatIsWaitingAndStartsNoReadWhenNothingIs) {
    PseudoTerminal terminal;
    CSerialPort port(terminal.Device().c_str());
    ASSERT_EQ(port.LastError(), 0U);
    std::array<std::uint8_t, 1024> buffer{};

    // A read on an empty non-blocking terminal would fail with EAGAIN and leave it in LastError().
    EXPECT_EQ(port.Read(buffer, false), 0U);
    EXPECT_EQ(port.LastError(), 0U);

    terminal.Send({1, 2, 3, 4, 5});
    // Waits until the bytes are reported. Reading straight after Send could run before they have
    // arrived and return 0.
    ASSERT_EQ(port.GetEvent(true), commlink::EVENT_CHARS_RECEIVED);
    // The buffer has room for 1024 bytes, yet the read returns with the 5 that are waiting instead
    // of trying to fill it.
    ASSERT_EQ(port.Read(buffer, false), 5U);
    EXPECT_THAT(std::span(buffer).first(5), ElementsAre(1, 2, 3, 4, 5));
    EXPECT_EQ(port.Read(buffer, false), 0U);
    EXPECT_EQ(port.LastError(), 0U);
    // Once the bytes have been read, the event must not be reported again.
    EXPECT_EQ(port.GetEvent(false), 0U);
}

TEST(SerialPort, WriteSendsAndStopsShortWhenTheWriteTimeOutRunsOut) {
    PseudoTerminal terminal;
    CSerialPort port(terminal.Device().c_str());
    ASSERT_EQ(port.LastError(), 0U);
    const std::uint8_t command = 0x80;
    EXPECT_EQ(port.Write(std::span(&command, 1)), 1U);
    EXPECT_THAT(terminal.Receive(1), ElementsAre(0x80));

    // Nobody reads the other side, so the terminal's queue fills up.
    ASSERT_TRUE(port.SetWriteTimeouts(0, 50));
    // 1 MiB is far more than a terminal's queue holds, so the write cannot finish while nobody
    // reads.
    const std::vector<std::uint8_t> flood(1 << 20, 0x55);
    // The count returned on a time-out is what was accepted so far. The caller needs LastError()
    // to learn why it is short.
    const std::size_t written = port.Write(flood);
    EXPECT_LT(written, flood.size());
    EXPECT_EQ(port.LastError(), static_cast<std::uint32_t>(ETIMEDOUT));
}

// Set by the receive thread and awaited by the test, hence atomic. It is cleared before each
// round; otherwise the second round would take the first round's value for its own thread's.
std::atomic<bool> g_threadWaiting{false};

// Stays in GetEvent until that returns 0, which is how StopThread ends the wait. The tests pass
// nullptr to StartThread, yet the parameter is used as a port here, so this relies on StartThread
// handing over the port itself in that case. The exit code 7 can't be mistaken for the 0 of a port
// without a thread.
int WaitUntilReleased(void* parameter) {
    auto& port = *static_cast<CSerialPort*>(parameter);
    port.WaitEvent();
    g_threadWaiting = true;
    while (port.GetEvent(true) != 0) {
    }
    return 7;
}

TEST(SerialPort, OneThreadAtATimeAndStopThreadEndsItsWaitAndReturnsItsExitCode) {
    PseudoTerminal terminal;
    CSerialPort port(terminal.Device().c_str());
    ASSERT_EQ(port.LastError(), 0U);
    // Stopping when no thread runs is allowed and gives 0.
    EXPECT_EQ(port.StopThread(), 0);

    // The second round shows that a stopped port can start a thread again and that the earlier
    // stop does not linger.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        g_threadWaiting = false;
        ASSERT_TRUE(port.StartThread(WaitUntilReleased, nullptr));
        // The refused start must leave the running thread alone; the 7 from StopThread below still
        // comes from the first one.
        EXPECT_FALSE(port.StartThread(WaitUntilReleased, nullptr));
        EXPECT_EQ(port.LastError(), commlink::ERROR_THREAD_EXISTS);
        while (!g_threadWaiting) std::this_thread::yield();
        // Give it time to block in poll; the outcome does not depend on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(port.StopThread(), 7);
    }
    // The exit code is handed out once. A further stop gives 0 again, not the old 7.
    EXPECT_EQ(port.StopThread(), 0);
}

// A settings failure on the window thread is reported from LastError() after the call; the receive thread
// clears its code for every chunk it reads, and must not clear the window thread's meanwhile.
TEST(SerialPort, EachThreadKeepsItsOwnErrorCode) {
    PseudoTerminal terminal;
    CSerialPort port(terminal.Device().c_str());
    ASSERT_EQ(port.LastError(), 0U);

    // Static, so that the lambda can use them without a capture. The steps order the two threads:
    // 1 after the receive thread's failure, 2 after this thread's failure, 3 after the receive
    // thread has cleared its own code.
    static std::atomic<int> step;
    static std::atomic<std::uint32_t> receiveError;
    // A static keeps its value when the test is repeated in one process, so it is set back before
    // the thread starts.
    step = 0;
    ASSERT_TRUE(port.StartThread(
        [](void* parameter) {
            auto& self = *static_cast<CSerialPort*>(parameter);
            // Its own failure first, then the clearing that every chunk brings.
            (void)self.SetReadTimeouts(0, 0, 0);
            // Stored before step changes, so that the test thread, once it sees the new step, also
            // sees this value.
            receiveError = self.LastError();
            step = 1;
            while (step != 2) std::this_thread::yield();
            (void)self.WaitEvent();
            receiveError = self.LastError();
            step = 3;
            return 0;
        },
        nullptr));
    while (step != 1) std::this_thread::yield();
    EXPECT_EQ(receiveError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(port.LastError(), 0U) << "the receive thread's failure is not the window thread's";

    // This failure is made while the receive thread waits for step 2, so the clearing that follows
    // in WaitEvent is certain to come after it.
    EXPECT_FALSE(port.SetBaudRate(0));
    step = 2;
    while (step != 3) std::this_thread::yield();
    EXPECT_EQ(receiveError, 0U);
    // With one shared code, the receive thread's WaitEvent would have turned this into 0.
    EXPECT_EQ(port.LastError(), static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(port.StopThread(), 0);
}

// The receive thread's pause lets bytes gather; a stop must still end it at once, or closing the port would
// wait out the pause.
TEST(SerialPort, PauseLastsItsTimeAndEndsAtAStop) {
    PseudoTerminal terminal;
    CSerialPort port(terminal.Device().c_str());
    ASSERT_EQ(port.LastError(), 0U);
    ASSERT_TRUE(port.SetBaudRate(9600));
    // A byte of 8N1 takes 10 bits with its start and stop bit: 10 / 9600 s is 1041.67
    // microseconds, cut to 1041.
    EXPECT_EQ(port.ByteTime(), std::chrono::microseconds{1041});
    ASSERT_TRUE(port.SetEventMask(commlink::EVENT_CHARS_RECEIVED));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(port.Pause(std::chrono::milliseconds{20}));
    // Only the lower bound is checked, since a busy machine may wake the thread later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds{20});

    static std::atomic<bool> pausing;
    static std::atomic<bool> paused;
    pausing = false;
    // Starts as true, so the false expected at the end can only come from the interrupted Pause.
    paused = true;
    ASSERT_TRUE(port.StartThread(
        [](void* parameter) {
            auto& self = *static_cast<CSerialPort*>(parameter);
            self.SetEventMask(commlink::EVENT_CHARS_RECEIVED);
            pausing = true;
            // Far longer than the test should take. True would mean that the pause ran its full
            // time, false that a stop ended it.
            paused = self.Pause(std::chrono::seconds{60});
            return 3;
        },
        nullptr));
    while (!pausing) std::this_thread::yield();
    // pausing is set just before Pause is called, so this gives the thread time to be inside it
    // when the stop comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The exit code shows that the thread function has returned, so paused holds its final value
    // when it is checked next.
    EXPECT_EQ(port.StopThread(), 3);
    EXPECT_FALSE(paused);
}

}  // namespace
