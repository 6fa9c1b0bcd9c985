#pragma once

// One serial port held exclusively, on a POSIX terminal device.
//
// The window thread configures the port and writes to it; the receive thread waits for incoming
// characters and reads them. Each direction blocks on its own, so a receive thread blocked in GetEvent
// never holds up a Write. Besides the descriptor the two threads share the event mask with its wake-up, the
// stop flag and the line speed (all atomic); the error code is kept per thread, so that the receive thread,
// which clears it for every chunk, never hides a failure that the window thread is about to report.

// standard
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

// system
#include <termios.h>

namespace commlink {

// Handshake flags of SetHandshake; other bits have no effect.
inline constexpr std::uint32_t HS_DTRDSR = 0x01;  // accepted, but DTR stays on and DSR is ignored
inline constexpr std::uint32_t HS_RTSCTS = 0x02;
inline constexpr std::uint32_t HS_XONXOFF = 0x10;

// The one port event: characters have arrived.
inline constexpr std::uint32_t EVENT_CHARS_RECEIVED = 0x0001;

// Stored in LastError() when StartThread finds a receive thread already running.
inline constexpr std::uint32_t ERROR_THREAD_EXISTS = 183;

// A receive thread's function; its result is the exit code that StopThread returns.
using ThreadFunction = int (*)(void* parameter);

class CSerialPort {
public:
    // Opens the device (a path such as "/dev/ttyUSB0") and applies the default configuration: 19200
    // baud, 8 data bits, no parity, one stop bit, RTS/CTS handshake, reads that return at once, writes
    // bounded to 1000 ms, the characters-received event, both queues empty. When opening fails the
    // object is left closed with the reason in LastError(); a port that another program holds gives
    // EBUSY.
    explicit CSerialPort(const char* device);
    // Stops the receive thread, discards both queues and gives the device back with the terminal
    // settings it had before.
    ~CSerialPort();

    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // The port may be used when it is open and LastError() is 0 after construction.
    [[nodiscard]] bool IsOpen() const { return m_hComm >= 0; }
    // The errno of the calling thread's last failed operation (or ERROR_THREAD_EXISTS); 0 after a
    // successful one. Read, Write and GetEvent only ever set it. The receive thread has a code of its own;
    // every other thread sees the one that the window thread's operations leave.
    [[nodiscard]] std::uint32_t LastError() const { return ErrorOfThisThread().load(std::memory_order_relaxed); }

    // Configuration, window thread. Each returns false with the reason in LastError(); a value the
    // device cannot take (a speed of 0, 9 data bits) gives EINVAL.
    // Any speed is set exactly: one without a B-constant (14400) goes to the kernel as a number, and a
    // driver that can only come near it gives EINVAL and keeps the speed it had.
    bool SetBaudRate(std::uint32_t speed);
    // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space; dataBits 5 to 8; stopBits: 0 one, 1 one and a
    // half (the device's nearest), 2 two.
    bool SetFraming(std::uint8_t parity, std::uint8_t dataBits, std::uint8_t stopBits);
    // DTR and RTS are held on wherever the device has those lines. The two limits have no counterpart
    // on a terminal device, whose driver sets its own thresholds.
    bool SetHandshake(std::uint32_t flags, std::uint16_t xonLimit, std::uint16_t xoffLimit, std::uint8_t xonChar,
                      std::uint8_t xoffChar);
    // The terminal driver sizes its own queues; this only checks that the port is open.
    bool SetQueueSizes(std::uint32_t inputBytes, std::uint32_t outputBytes);
    // Only reads that return at once are offered: interval 0xFFFFFFFF with the other two 0. Anything
    // else gives EINVAL.
    bool SetReadTimeouts(std::uint32_t interval, std::uint32_t multiplier, std::uint32_t constant);
    // A write may take multiplier × bytes + constant milliseconds in all; both 0 means no limit.
    bool SetWriteTimeouts(std::uint32_t multiplier, std::uint32_t constant);
    // 0 keeps line status out of the received data; no other escape character is offered (EINVAL).
    bool SetStatusInsertion(std::uint8_t escape);
    // Selects the events that end a wait. Any thread may call it; a mask of 0 ends a pending wait at
    // once with an empty mask.
    bool SetEventMask(std::uint32_t mask);

    // Reads what is waiting, at most buffer.size() bytes, without blocking. Without waitForAll nothing
    // is read at all when nothing waits.
    [[nodiscard]] std::size_t Read(std::span<std::uint8_t> buffer, bool waitForAll);
    // Returns the bytes the driver took; fewer than asked when the write time-out ran out (LastError()
    // then holds ETIMEDOUT) or the device failed.
    std::size_t Write(std::span<const std::uint8_t> bytes);

    // Receive thread: starts an event wait (clears the last event mask).
    bool WaitEvent();
    // The open device, for an owner that reads replies on its own event loop: it waits for the descriptor
    // to become readable, then calls GetEvent(false). -1 when no device is open.
    [[nodiscard]] int Descriptor() const { return m_hComm; }
    // Receive thread: completes the event wait and returns its event mask. With wait set it blocks
    // until an event in the mask happens or the mask is cleared; without, it returns 0 when nothing has
    // happened yet. A device that has gone (a USB adapter pulled, the other side of a pseudo-terminal
    // closed) ends the wait with 0 and EIO in LastError(), every time, so a loop on it ends.
    std::uint32_t GetEvent(bool wait);
    // Any thread: an event wait has found the device gone. It does not come back: a new port object is
    // needed for a device that reappears.
    [[nodiscard]] bool DeviceGone() const { return m_bDeviceGone.load(std::memory_order_acquire); }

    // The shortest time one byte takes on the line at the speed set (ten bit times); zero before a speed
    // is set.
    [[nodiscard]] std::chrono::microseconds ByteTime() const;
    // Receive thread: sleeps for `time`, or less when a stop is asked for meanwhile. False once a stop is
    // asked for.
    bool Pause(std::chrono::microseconds time);

    // Starts the one receive thread, running function(parameter), or function(this) when parameter is
    // null. Returns false with ERROR_THREAD_EXISTS when a thread already runs.
    bool StartThread(ThreadFunction function, void* parameter);
    // Releases the thread's event wait, waits for the thread to end and returns its exit code; 0 when
    // no thread runs. The thread ends even when it has not reached its first wait yet.
    int StopThread();

private:
    [[nodiscard]] std::atomic<std::uint32_t>& ErrorOfThisThread() const;
    bool Fail(int error);
    void ClearError();
    bool ChangeSettings(const std::function<bool(termios&)>& change);
    bool Purge();
    void CloseDevice();
    void DrainWakeUps();

    int m_hComm = -1;
    std::thread m_hThread;
    // The error codes of the window thread (and any thread but the receive thread) and of the receive
    // thread, told apart by the receive thread's id, which the thread itself sets before it runs its function.
    mutable std::atomic<std::uint32_t> m_dwLastError{0};
    mutable std::atomic<std::uint32_t> m_dwReceiveError{0};
    std::atomic<std::thread::id> m_ReceiveThreadId{};
    std::uint32_t m_dwEvents = 0;

    // Written by SetEventMask on any thread; a write to the eventfd wakes a GetEvent that is blocked in
    // poll so that it reads the new mask.
    int m_hWakeUp = -1;
    std::atomic<std::uint32_t> m_dwEventMask{0};
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bDeviceGone{false};
    std::atomic<std::uint32_t> m_nBaudRate{0};
    int m_nThreadExitCode = 0;

    std::uint32_t m_nWriteMultiplier = 0;
    std::uint32_t m_nWriteConstant = 0;

    termios m_OldSettings{};
};

}  // namespace commlink
