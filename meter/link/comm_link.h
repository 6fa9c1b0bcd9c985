#pragma once

// The window thread's side of the conversation with the instrument: it announces the length of the
// next reply, writes bytes one at a time and reads the reply once it is complete. The receive thread
// gathers the reply here.
//
// The reply fields are shared without a lock. The window thread sets up each exchange in ExpectReply,
// before the command's last byte goes out; the receive thread stores reply bytes and its progress only
// while bytes are still missing, and publishes each chunk with a release compare-exchange of the progress
// word; the window thread reads the reply only after PostCommResponse for that same exchange.

// Project
#include "link/comm_events.h"

// Standard
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace commlink {

class CSerialPort;

class CCommLink {
public:
    // The longest reply the 16-bit expected count can announce (a chip image).
    static constexpr std::size_t MAX_REPLY_LENGTH = 65535;
    // What the receive thread reads at most at a time.
    static constexpr std::size_t READ_CHUNK = 1024;

    explicit CCommLink(CCommEvents& events);

    CCommLink(const CCommLink&) = delete;
    CCommLink& operator=(const CCommLink&) = delete;

    // Window thread. The port that SendByte writes to; null while none is open. The owner detaches the
    // port before deleting it.
    void AttachPort(CSerialPort* port) { m_pPort = port; }
    // Window thread: the next `length` bytes received form the reply of a new exchange, whose number is
    // returned (PostCommResponse names it); 0 expects nothing. Call it before the command's last byte goes
    // out, so that no byte of the reply can come first.
    std::uint32_t ExpectReply(std::uint16_t length);
    // Window thread: writes one byte and drives the "Data TX" lamp. When the byte cannot go out (no
    // port, or the write time-out) it beeps, turns "Error" red and returns false.
    bool SendByte(std::uint8_t byte);
    // Window thread: from now on SendByte only queues its byte, and FlushOutput writes what is queued with
    // one call. The line carries the same bytes either way; but a program that drives several instruments
    // from one thread would spend more of its time in a write call for every byte than in the exchanges.
    void HoldOutput() { m_bHoldOutput = true; }
    // Window thread: writes the queued bytes; false, with the beep and the red "Error" of SendByte, when
    // they cannot all go out. Nothing queued: true.
    bool FlushOutput();
    // Window thread, after PostCommResponse: the reply, from its first byte. Before it, its size tells how
    // much of the reply has come.
    [[nodiscard]] std::span<const std::uint8_t> Reply() const;
    // Window thread: how long ago the receive thread last took bytes of the reply in progress (or dropped
    // bytes while none was expected), or before the first, how long ago ExpectReply set it up.
    [[nodiscard]] std::chrono::milliseconds SinceLastByte() const;

    // Either thread, one writer per lamp: passes a lamp change on unless the lamp already shows that
    // colour. A paced line wakes the receive thread for every byte, and a queued repaint per byte would
    // cost more than the exchange itself.
    void ShowLamp(Lamp lamp, LampColour colour);

    struct Received {
        std::size_t bytes = 0;
        // What the reply these bytes went to still misses (see TakeReceivedBytes).
        std::uint16_t missing = 0;
    };
    // Receive thread (or an owner that reads on its own loop): reads what the port has waiting, at most
    // READ_CHUNK bytes, and takes it.
    Received ReceiveWaitingBytes(CSerialPort& port);
    // Receive thread: the device has gone; its owner is told.
    void DeviceLost() { m_events.PostDeviceLost(); }
    // Receive thread: bytes have come in. Turns "Data RX" green, stores the bytes of the reply in progress
    // and posts the response when the last one arrives. Bytes while nothing is expected, and those after the
    // last, are dropped. Returns how many bytes the reply they went to still misses: 0 once they complete it
    // or when nothing is expected. Not Expected() afterwards: by then the window thread may have answered
    // the completed reply and set up the next exchange, whose reply has not begun.
    std::uint16_t TakeReceivedBytes(std::span<const std::uint8_t> bytes);

    // The reply in progress, for tests and diagnostics.
    [[nodiscard]] std::uint16_t Expected() const;
    [[nodiscard]] std::int32_t RxPos() const;

private:
    CCommEvents& m_events;
    CSerialPort* m_pPort = nullptr;
    bool m_bHoldOutput = false;
    std::vector<std::uint8_t> m_Output;
    std::vector<std::uint8_t> m_RxBuffer;
    // m_nExpected (bytes still missing) and m_nRxPos (where the next byte goes) live in one word with the
    // number of their exchange, so that the receive thread stores its progress back only when the window
    // thread has not set up another exchange while it was reading.
    std::atomic<std::uint64_t> m_Progress{0};
    // When the reply in progress last grew, in the steady clock's ticks.
    std::atomic<std::chrono::steady_clock::rep> m_LastByteTime{0};
    // Window thread only: the number of the latest exchange.
    std::uint32_t m_nExchange = 0;
    std::array<std::atomic<LampColour>, LAMP_COUNT> m_LampShown;
};

}  // namespace commlink
