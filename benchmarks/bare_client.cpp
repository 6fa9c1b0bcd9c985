/*
 * Drives a serial device directly from the calling thread and measures how many sweep cycles, or
 * how fast a verified chip write, the line allows. Both entry points open the device, switch it to
 * raw mode and then alternate strictly between sending a command and waiting for its answer. The
 * descriptor is non-blocking, so waiting happens in poll, against a deadline that the byte-level
 * helpers receive from their caller. Helpers return an empty optional on success and an error text
 * otherwise; the first error ends the run and lands in the result's error field.
 */
#include "benchmarks/bare_client.h"

// project
#include "protocol/command_bytes.h"
#include "protocol/protocol.h"

// system
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// standard
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
using protocol::Command;

// Owns the descriptor for one run, so every early return closes it. Copying is deleted because two
// owners would close the same descriptor twice.
class CDevice {
public:
    // O_NONBLOCK makes read and write fail with EAGAIN instead of blocking, which leaves the
    // deadlines to poll. O_NOCTTY keeps the device from becoming the process's controlling
    // terminal. A failed open leaves -1 here, which callers must test before use.
    explicit CDevice(const std::string& path)
        : m_descriptor(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~CDevice() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    [[nodiscard]] int Descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Reads errno, so it has to be called straight after the failing call, before anything else can
// change it.
std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Rounds down and never goes negative, since poll takes a negative timeout as waiting forever.
// With 0.6 ms left it gives 0, and poll then only checks the present state.
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` until `deadline`; the error when it does not come.
std::optional<std::string> AwaitReady(int descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd ready{descriptor, events, 0};
        const int count = ::poll(&ready, 1, MillisecondsUntil(deadline));
        // A signal cut the wait short; the next round works out the timeout again from the fixed
        // deadline, so interruptions do not lengthen the total wait.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return SystemError("poll");
        if (count == 0) return "no reply in time";
        // The wanted event is tested before the failure case, so bytes that arrived ahead of a
        // hang-up can still be read. Poll reports errors and hang-ups unasked, and those alone
        // fall through to the next line.
        if (ready.revents & events) return std::nullopt;
        return "the device has gone";
    }
}

// Tries the write first and polls only when the device cannot take the byte, so a ready line costs
// one system call per byte.
std::optional<std::string> WriteByte(int descriptor, std::uint8_t byte, Clock::time_point deadline) {
    for (;;) {
        const ssize_t written = ::write(descriptor, &byte, 1);
        if (written == 1) return std::nullopt;
        if (written < 0 && errno != EAGAIN && errno != EINTR) return SystemError("write");
        if (std::optional<std::string> error = AwaitReady(descriptor, POLLOUT, deadline)) return error;
    }
}

// Fills the whole span, however the bytes are split up. The deadline covers the complete reply and
// is not renewed by partial reads: for 10 bytes arriving as 4 and 6, `got` goes 0, 4, 10 and the
// second read is limited to the 6 still missing.
std::optional<std::string> ReadReply(int descriptor, std::span<std::uint8_t> reply, Clock::time_point deadline) {
    std::size_t got = 0;
    while (got < reply.size()) {
        if (std::optional<std::string> error = AwaitReady(descriptor, POLLIN, deadline)) return error;
        const ssize_t count = ::read(descriptor, reply.data() + got, reply.size() - got);
        if (count > 0) {
            // EAGAIN or EINTR after a successful poll matches neither branch, so the loop just
            // waits again.
            got += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            return count == 0 ? "the device has gone" : SystemError("read");
        }
    }
    return std::nullopt;
}

// Raw 8-bit bytes both ways: a terminal's defaults would echo the replies back and edit lines.
std::optional<std::string> MakeRaw(int descriptor) {
    termios settings{};
    // The present settings are read first because cfmakeraw changes only some of the flags and
    // leaves the rest as they were.
    if (::tcgetattr(descriptor, &settings) != 0) return SystemError("tcgetattr");
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B115200);
    if (::tcsetattr(descriptor, TCSANOW, &settings) != 0) return SystemError("tcsetattr");
    return std::nullopt;
}

}  // namespace

BareSweepResult RunBareSweeps(const std::string& device,
                              std::span<const std::uint8_t, protocol::SWEEP_PARAMETER_BYTES> parameters,
                              Clock::duration duration) {
    BareSweepResult result;
    const CDevice line(device);
    if (line.Descriptor() < 0) return {0, SystemError(device.c_str())};
    if (std::optional<std::string> error = MakeRaw(line.Descriptor())) return {0, *error};

    std::array<std::uint8_t, 1 + protocol::SWEEP_PARAMETER_BYTES> setup{};
    setup[0] = protocol::CMD_SWEEP_SETUP;
    std::copy(parameters.begin(), parameters.end(), setup.begin() + 1);
    std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> samples{};
    std::array<std::uint8_t, 1> acknowledgement{};
    const auto setupTime = *protocol::Describe(Command::SweepSetup).timeAllowed;
    const auto readTime = *protocol::Describe(Command::SweepRead).timeAllowed;

    // The end time is tested only between cycles. A cycle begun just before it runs to completion
    // and is counted, so a run can last slightly longer than asked.
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end) {
        // Keeps the count of completed cycles in the result, so a failure late in the run still
        // shows how far it got.
        const auto fail = [&](const std::string& what) {
            result.error = what + " (after " + std::to_string(result.cycles) + " sweep cycles)";
            return result;
        };
        // One deadline spans the set-up bytes and their acknowledgement; the read command and its
        // samples get a fresh one below.
        Clock::time_point deadline = Clock::now() + setupTime;
        for (const std::uint8_t byte : setup) {
            if (std::optional<std::string> error = WriteByte(line.Descriptor(), byte, deadline)) return fail(*error);
        }
        if (std::optional<std::string> error = ReadReply(line.Descriptor(), acknowledgement, deadline))
            return fail("sweep set-up: " + *error);
        if (acknowledgement[0] != protocol::REPLY_SWEEP_SETUP) return fail("sweep set-up: wrong acknowledgement");
        deadline = Clock::now() + readTime;
        if (std::optional<std::string> error = WriteByte(line.Descriptor(), protocol::CMD_SWEEP_READ, deadline))
            return fail(*error);
        if (std::optional<std::string> error = ReadReply(line.Descriptor(), samples, deadline))
            return fail("sweep read: " + *error);
        // Reached only after the full sample block has arrived, so a cycle that fails halfway is
        // not counted.
        ++result.cycles;
    }
    return result;
}

BareChipResult RunBareChipWrite(const std::string& device, std::span<const std::uint8_t> block,
                                std::span<const std::uint8_t> image) {
    const CDevice line(device);
    if (line.Descriptor() < 0) return {0, SystemError(device.c_str())};
    if (std::optional<std::string> error = MakeRaw(line.Descriptor())) return {0, *error};
    // Built before the clock starts, so a block that yields no command is refused without a byte
    // being sent.
    const std::optional<std::vector<std::uint8_t>> setup = protocol::ChipSetupCommand(block);
    if (!setup) return {0, "no chip set-up command for this block"};
    const auto patience = std::chrono::seconds(2);
    const int descriptor = line.Descriptor();
    std::array<std::uint8_t, 1> reply{};

    const auto send = [&](std::span<const std::uint8_t> bytes) -> std::optional<std::string> {
        const Clock::time_point deadline = Clock::now() + patience;
        for (const std::uint8_t byte : bytes) {
            if (std::optional<std::string> error = WriteByte(descriptor, byte, deadline)) return error;
        }
        return std::nullopt;
    };
    // Sends one command and requires a single-byte answer equal to `expected`. Sending and waiting
    // each get the full two seconds. The shared `reply` buffer is overwritten by each call.
    const auto exchange = [&](std::span<const std::uint8_t> bytes, std::uint8_t expected,
                              const char* what) -> std::optional<std::string> {
        if (std::optional<std::string> error = send(bytes)) return std::string(what) + ": " + *error;
        if (std::optional<std::string> error = ReadReply(descriptor, reply, Clock::now() + patience))
            return std::string(what) + ": " + *error;
        if (reply[0] != expected) return std::string(what) + ": unexpected reply";
        return std::nullopt;
    };

    // The time covers both set-ups, the write and the read back, but not opening the device or
    // switching it to raw mode.
    const Clock::time_point start = Clock::now();
    if (auto error = exchange(*setup, protocol::REPLY_CHIP_SETUP, "chip set-up")) return {0, *error};
    const std::uint8_t write = protocol::CMD_CHIP_WRITE;
    if (auto error = exchange(std::span(&write, 1), protocol::REPLY_NEXT, "chip write")) return {0, *error};
    for (std::size_t at = 0; at < image.size(); at += protocol::CHIP_WRITE_CHUNK_BYTES) {
        // The final chunk is answered with a different byte from the others. For an image of two
        // chunks, the first pass has `at` plus one chunk equal to half the image and expects
        // REPLY_NEXT; the second reaches the image size and expects REPLY_DONE.
        const bool last = at + protocol::CHIP_WRITE_CHUNK_BYTES >= image.size();
        if (auto error = exchange(protocol::ChipWriteChunk(image, at), last ? protocol::REPLY_DONE : protocol::REPLY_NEXT,
                                  "chip write chunk"))
            return {0, *error};
    }
    if (auto error = exchange(*setup, protocol::REPLY_CHIP_SETUP, "chip set-up")) return {0, *error};
    const std::uint8_t read = protocol::CMD_CHIP_READ;
    // Uses `send` and not `exchange`, because the answer is the chip's contents, as many bytes as
    // the image, with no status byte taken first.
    if (auto error = send(std::span(&read, 1))) return {0, "chip read: " + *error};
    std::vector<std::uint8_t> back(image.size());
    if (auto error = ReadReply(descriptor, back, Clock::now() + std::chrono::seconds(30))) return {0, "chip read: " + *error};
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The clock has already stopped, so the comparison is not timed. A mismatch still reports the
    // measured seconds, unlike the earlier failures, which report 0.
    if (!std::equal(back.begin(), back.end(), image.begin())) return {seconds, "the chip does not hold the image"};
    return {seconds, {}};
}

}  // namespace bench
