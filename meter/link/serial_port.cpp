/*
 * Drives a terminal device through a non-blocking descriptor, with poll supplying the waits. The
 * constructor opens and locks the device, saves its settings, switches it to raw mode and applies
 * the defaults; most later changes go through ChangeSettings. A thread begun with StartThread
 * waits in GetEvent on both the device and an eventfd, and SetEventMask and StopThread write to
 * that eventfd to wake it. Write waits for room in the output queue on its own, against a
 * deadline. Failures are stored per thread by Fail.
 */
#include "link/serial_port.h"

// project
#include "link/exact_speed.h"
#include "link/line_settings.h"

// standard
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

// system
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace commlink {

namespace {

constexpr std::uint32_t IMMEDIATE_READ_INTERVAL = 0xFFFFFFFF;

// Rounds up, because Write takes 0 as expired: with 0.3 ms left this gives 1, where truncation
// would end the write early. A deadline already past gives 0, never a negative value, which poll
// would take as no limit.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

CSerialPort::CSerialPort(const char* device) {
    // O_NONBLOCK keeps the open from waiting for a carrier and lets Write see EAGAIN when the
    // queue is full. O_NOCTTY stops the port from becoming the controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    m_hComm = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_hComm < 0) {
        Fail(errno);
        return;
    }
    // Root passes TIOCEXCL, so the lock is what keeps a second program off the port there.
    if (::ioctl(m_hComm, TIOCEXCL) != 0) {
        CloseDevice();
        return;
    }
    if (::flock(m_hComm, LOCK_EX | LOCK_NB) != 0) {
        // Turned into EBUSY so that a held lock reads the same as a port refused by open. The
        // value is kept aside because CloseDevice may change errno.
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        CloseDevice();
        Fail(error);
        return;
    }
    // The settings are saved before raw mode is applied, as the destructor puts these back.
    if (::tcgetattr(m_hComm, &m_OldSettings) != 0) {
        CloseDevice();
        return;
    }
    termios raw = m_OldSettings;
    ApplyRawMode(raw);
    m_hWakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_hWakeUp < 0 || ::tcsetattr(m_hComm, TCSANOW, &raw) != 0) {
        CloseDevice();
        return;
    }

    SetBaudRate(19200);
    SetFraming(0, 8, 0);
    SetHandshake(HS_DTRDSR | HS_RTSCTS, 100, 100, 0x11, 0x13);
    SetQueueSizes(4096, 4096);
    SetReadTimeouts(IMMEDIATE_READ_INTERVAL, 0, 0);
    SetWriteTimeouts(0, 1000);
    SetStatusInsertion(0);
    SetEventMask(EVENT_CHARS_RECEIVED);
    Purge();
}

CSerialPort::~CSerialPort() {
    // Comes before the descriptors are closed, since the receive thread may still be polling or
    // reading them.
    StopThread();
    if (!IsOpen()) return;
    ::tcflush(m_hComm, TCIOFLUSH);
    ::tcsetattr(m_hComm, TCSANOW, &m_OldSettings);
    ::ioctl(m_hComm, TIOCNXCL);
    ::close(m_hWakeUp);
    ::close(m_hComm);
}

std::atomic<std::uint32_t>& CSerialPort::ErrorOfThisThread() const {
    // While no receive thread runs, the stored id is the default one, which matches no running
    // thread, so every caller gets m_dwLastError.
    return std::this_thread::get_id() == m_ReceiveThreadId.load(std::memory_order_acquire) ? m_dwReceiveError
                                                                                           : m_dwLastError;
}

bool CSerialPort::Fail(int error) {
    ErrorOfThisThread().store(static_cast<std::uint32_t>(error), std::memory_order_relaxed);
    return false;
}

void CSerialPort::ClearError() { ErrorOfThisThread().store(0, std::memory_order_relaxed); }

// Leaves the object closed with errno of the step that failed.
void CSerialPort::CloseDevice() {
    // Saved first, because either close may overwrite errno.
    const int error = errno;
    if (m_hWakeUp >= 0) ::close(m_hWakeUp);
    ::close(m_hComm);
    m_hWakeUp = -1;
    m_hComm = -1;
    Fail(error);
}

// Reads the current settings, lets `change` edit that copy and writes it back, so each setter
// alters only its own part. When `change` returns false the copy is dropped, the device stays as
// it was and the error is EINVAL.
bool CSerialPort::ChangeSettings(const std::function<bool(termios&)>& change) {
    ClearError();
    termios settings{};
    if (::tcgetattr(m_hComm, &settings) != 0) return Fail(errno);
    if (!change(settings)) return Fail(EINVAL);
    if (::tcsetattr(m_hComm, TCSANOW, &settings) != 0) return Fail(errno);
    return true;
}

bool CSerialPort::SetBaudRate(std::uint32_t speed) {
    // A blank record shows whether the speed has a B-constant without touching the device.
    termios probe{};
    if (ApplySpeed(probe, speed)) {
        if (!ChangeSettings([speed](termios& settings) { return ApplySpeed(settings, speed); })) return false;
    } else {
        // No B-constant for it (14400, 28800): the kernel takes the number itself. Settings changed later
        // through tcsetattr keep it, as the kernel carries the speed over from the last record.
        ClearError();
        if (const int error = SetExactSpeed(m_hComm, speed)) return Fail(error);
    }
    m_nBaudRate.store(speed, std::memory_order_relaxed);
    return true;
}

std::chrono::microseconds CSerialPort::ByteTime() const {
    // A start bit, eight data bits and a stop bit at the least: the line cannot bring bytes faster.
    constexpr std::int64_t kBitsPerByte = 10;
    const std::uint32_t baud = m_nBaudRate.load(std::memory_order_relaxed);
    if (baud == 0) return std::chrono::microseconds{0};
    // At 19200 baud this is 10,000,000 / 19200, cut to 520 microseconds.
    return std::chrono::microseconds{kBitsPerByte * 1'000'000 / baud};
}

bool CSerialPort::Pause(std::chrono::microseconds time) {
    if (!IsOpen()) return false;
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        if (m_dwEventMask.load(std::memory_order_acquire) == 0 || m_bStopRequested.load(std::memory_order_acquire))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        // Only the wake-up is watched: a stop ends the pause at once.
        pollfd wakeUp{m_hWakeUp, POLLIN, 0};
        const timespec wait{static_cast<time_t>(left.count() / 1'000'000'000),
                            static_cast<long>(left.count() % 1'000'000'000)};
        // A wake-up that only changed the mask to another non-zero value does not end the pause:
        // the loop checks the flags again and waits for the time still left. Draining loses no
        // stop request, as that is held in the atomics.
        if (::ppoll(&wakeUp, 1, &wait, nullptr) > 0) DrainWakeUps();
    }
}

bool CSerialPort::SetFraming(std::uint8_t parity, std::uint8_t dataBits, std::uint8_t stopBits) {
    return ChangeSettings(
        [=](termios& settings) { return ApplyFraming(settings, parity, dataBits, stopBits); });
}

bool CSerialPort::SetHandshake(std::uint32_t flags, std::uint16_t /*xonLimit*/, std::uint16_t /*xoffLimit*/,
                               std::uint8_t xonChar, std::uint8_t xoffChar) {
    const bool changed = ChangeSettings([=](termios& settings) {
        ApplyHandshake(settings, flags, xonChar, xoffChar);
        return true;
    });
    if (!changed) return false;
    // With CRTSCTS the driver takes RTS over; a pseudo-terminal has no modem lines at all.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(m_hComm, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL) return Fail(errno);
    return true;
}

bool CSerialPort::SetQueueSizes(std::uint32_t /*inputBytes*/, std::uint32_t /*outputBytes*/) {
    ClearError();
    return IsOpen() || Fail(EBADF);
}

bool CSerialPort::SetReadTimeouts(std::uint32_t interval, std::uint32_t multiplier, std::uint32_t constant) {
    ClearError();
    if (!IsOpen()) return Fail(EBADF);
    // The receive thread relies on reads that never block; VMIN = VTIME = 0 already gives that.
    return (interval == IMMEDIATE_READ_INTERVAL && multiplier == 0 && constant == 0) || Fail(EINVAL);
}

bool CSerialPort::SetWriteTimeouts(std::uint32_t multiplier, std::uint32_t constant) {
    ClearError();
    if (!IsOpen()) return Fail(EBADF);
    m_nWriteMultiplier = multiplier;
    m_nWriteConstant = constant;
    return true;
}

bool CSerialPort::SetStatusInsertion(std::uint8_t escape) {
    // A non-zero escape makes the callback return false, so ChangeSettings reports EINVAL and
    // never writes the cleared PARMRK to the device.
    return ChangeSettings([escape](termios& settings) {
        settings.c_iflag &= ~PARMRK;
        return escape == 0;
    });
}

bool CSerialPort::SetEventMask(std::uint32_t mask) {
    ClearError();
    // Stored before the eventfd is written, so that a thread woken by it finds the new mask.
    m_dwEventMask.store(mask, std::memory_order_release);
    if (::eventfd_write(m_hWakeUp, 1) != 0) return Fail(errno);
    return true;
}

bool CSerialPort::Purge() {
    ClearError();
    if (::tcflush(m_hComm, TCIOFLUSH) != 0) return Fail(errno);
    return true;
}

std::size_t CSerialPort::Read(std::span<std::uint8_t> buffer, bool waitForAll) {
    if (!IsOpen()) return 0;
    int waiting = 0;
    if (::ioctl(m_hComm, FIONREAD, &waiting) != 0) {
        Fail(errno);
        waiting = 0;
    }
    // With 10 bytes waiting and a buffer of 64, this asks for 10, or for 64 with waitForAll. The
    // larger request still does not wait for the rest, as the descriptor is non-blocking.
    const std::size_t count = waitForAll ? buffer.size() : std::min(buffer.size(), static_cast<std::size_t>(waiting));
    if (count == 0) return 0;
    ssize_t got = 0;
    do {
        got = ::read(m_hComm, buffer.data(), count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        Fail(errno);
        return 0;
    }
    return static_cast<std::size_t>(got);
}

std::size_t CSerialPort::Write(std::span<const std::uint8_t> bytes) {
    if (!IsOpen()) return 0;
    // One budget for the whole call: partial writes do not extend the deadline. A multiplier of 2
    // and a constant of 1000 give 50 bytes 1100 ms.
    const std::uint64_t limit = std::uint64_t{m_nWriteMultiplier} * bytes.size() + m_nWriteConstant;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(m_hComm, bytes.data() + written, bytes.size() - written);
        if (done > 0) {
            written += static_cast<std::size_t>(done);
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && errno != EAGAIN) {
            Fail(errno);
            break;
        }
        // The output queue is full: wait for room, within what is left of the time-out.
        const int timeout = limit == 0 ? -1 : MillisecondsLeft(deadline);
        if (timeout == 0) {
            Fail(ETIMEDOUT);
            break;
        }
        pollfd room{m_hComm, POLLOUT, 0};
        const int ready = ::poll(&room, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            Fail(errno);
            break;
        }
        if (ready == 0) {
            Fail(ETIMEDOUT);
            break;
        }
        // poll reports errors and hang-ups even when not asked for them, so a result without
        // POLLOUT means the device failed rather than made room.
        if (!(room.revents & POLLOUT)) {
            Fail(EIO);
            break;
        }
    }
    return written;
}

bool CSerialPort::WaitEvent() {
    // Clearing the old code here lets the receive thread tell a GetEvent that returned 0 on a stop
    // from one that found the device gone.
    ClearError();
    if (!IsOpen()) return Fail(EBADF);
    m_dwEvents = 0;
    return true;
}

void CSerialPort::DrainWakeUps() {
    eventfd_t count = 0;
    ::eventfd_read(m_hWakeUp, &count);
}

std::uint32_t CSerialPort::GetEvent(bool wait) {
    if (!IsOpen()) {
        Fail(EBADF);
        return 0;
    }
    for (;;) {
        const std::uint32_t mask = m_dwEventMask.load(std::memory_order_acquire);
        if (mask == 0 || m_bStopRequested.load(std::memory_order_acquire)) {
            m_dwEvents = 0;
            return 0;
        }
        const short watched = (mask & EVENT_CHARS_RECEIVED) ? POLLIN : 0;
        pollfd fds[2] = {{m_hComm, watched, 0}, {m_hWakeUp, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait ? -1 : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return 0;
        // The wake-up is handled before the device, so a new mask or a stop takes effect first.
        // Characters that arrived meanwhile are not lost: poll reports them again on the next
        // round.
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            DrainWakeUps();
            continue;
        }
        // A vanished device reports the hang-up at once and for ever: ending the wait here is what
        // keeps the receive thread from spinning on it.
        const short received = ready > 0 ? fds[0].revents : 0;
        if (!(received & POLLIN) || (received & (POLLHUP | POLLERR | POLLNVAL))) {
            m_dwEvents = 0;
            m_bDeviceGone.store(true, std::memory_order_release);
            Fail(ready < 0 ? errno : EIO);
            return 0;
        }
        m_dwEvents = EVENT_CHARS_RECEIVED;
        return m_dwEvents;
    }
}

bool CSerialPort::StartThread(ThreadFunction function, void* parameter) {
    ClearError();
    // A thread whose function has returned still counts as running until StopThread joins it.
    if (m_hThread.joinable()) return Fail(static_cast<int>(ERROR_THREAD_EXISTS));
    m_bStopRequested.store(false, std::memory_order_release);
    void* argument = parameter ? parameter : this;
    try {
        m_hThread = std::thread([this, function, argument] {
            m_ReceiveThreadId.store(std::this_thread::get_id(), std::memory_order_release);
            m_nThreadExitCode = function(argument);
            // Thread ids may be reused after the join; a stale id here could send another thread's
            // errors to the receive code.
            m_ReceiveThreadId.store(std::thread::id{}, std::memory_order_release);
        });
    } catch (const std::system_error& error) {
        return Fail(error.code().value());
    }
    return true;
}

int CSerialPort::StopThread() {
    ClearError();
    if (!m_hThread.joinable()) return 0;
    // The flag covers a thread that has not yet set its own mask: clearing the mask alone would be
    // undone by it, and the thread would then wait for ever.
    m_bStopRequested.store(true, std::memory_order_release);
    // The mask stays 0 after the stop, so a thread started later must have a mask set before
    // GetEvent will wait. The join needs a caller other than the receive thread, which cannot join
    // itself.
    SetEventMask(0);
    m_hThread.join();
    return m_nThreadExitCode;
}

}  // namespace commlink
