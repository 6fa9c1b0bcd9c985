#pragma once

// The window thread's side of the conversation with the instrument: it announces the length of the
// next reply, writes bytes one at a time and reads the reply once it is complete. The receive thread
// gathers the reply here.
//
// The reply fields are shared without a lock. The window thread writes m_nRxPos and m_nExpected only
// in ExpectReply, before the command's last byte goes out; the receive thread writes them and
// m_RxBuffer only while m_nExpected is not 0, and publishes each chunk with a release store of
// m_nExpected; the window thread reads the reply only after PostCommResponse.

// project
#include "link/comm_events.h"

// standard
#include <atomic>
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
    // Window thread: the next `length` bytes received form the reply; 0 expects nothing. Call it before
    // the command's last byte goes out, so that no byte of the reply can come first.
    void ExpectReply(std::uint16_t length);
    // Window thread: writes one byte and drives the "Data TX" lamp. When the byte cannot go out (no
    // port, or the write time-out) it beeps, turns "Error" red and returns false.
    bool SendByte(std::uint8_t byte);
    // Window thread, after PostCommResponse: the reply, from its first byte.
    [[nodiscard]] std::span<const std::uint8_t> Reply() const;

    // Receive thread: reads what the port has waiting, at most READ_CHUNK bytes, and takes it.
    void ReceiveWaitingBytes(CSerialPort& port);
    // Receive thread: stores bytes of the reply in progress and posts the response when the last one
    // arrives. Bytes while nothing is expected, and those after the last, are dropped.
    void TakeReceivedBytes(std::span<const std::uint8_t> bytes);

private:
    CCommEvents& m_events;
    CSerialPort* m_pPort = nullptr;
    std::vector<std::uint8_t> m_RxBuffer;
    std::atomic<std::int32_t> m_nRxPos{0};
    std::atomic<std::uint16_t> m_nExpected{0};
};

}  // namespace commlink
