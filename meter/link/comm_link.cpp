#include "link/comm_link.h"

// project
#include "link/serial_port.h"

// standard
#include <array>

namespace commlink {

CCommLink::CCommLink(CCommEvents& events) : m_events(events), m_RxBuffer(MAX_REPLY_LENGTH) {}

void CCommLink::ExpectReply(std::uint16_t length) {
    m_nRxPos.store(0, std::memory_order_relaxed);
    m_nExpected.store(length, std::memory_order_release);
}

bool CCommLink::SendByte(std::uint8_t byte) {
    m_events.ShowLamp(Lamp::DataTx, LampColour::Green);
    if (m_pPort != nullptr && m_pPort->Write(std::span(&byte, 1)) == 1) {
        m_events.ShowLamp(Lamp::DataTx, LampColour::Red);
        return true;
    }
    m_events.Beep();
    m_events.ShowLamp(Lamp::DataTx, LampColour::Red);
    m_events.ShowLamp(Lamp::Error, LampColour::Red);
    return false;
}

std::span<const std::uint8_t> CCommLink::Reply() const {
    const std::int32_t length = m_nRxPos.load(std::memory_order_acquire);
    return std::span(m_RxBuffer).first(static_cast<std::size_t>(length));
}

void CCommLink::ReceiveWaitingBytes(CSerialPort& port) {
    m_events.ShowLamp(Lamp::DataRx, LampColour::Green);
    std::array<std::uint8_t, READ_CHUNK> chunk{};
    const std::size_t count = port.Read(chunk, false);
    TakeReceivedBytes(std::span(chunk).first(count));
}

void CCommLink::TakeReceivedBytes(std::span<const std::uint8_t> bytes) {
    std::uint16_t expected = m_nExpected.load(std::memory_order_acquire);
    if (expected == 0) return;
    // ExpectReply starts at 0 with at most MAX_REPLY_LENGTH to come, so the position stays inside.
    std::int32_t position = m_nRxPos.load(std::memory_order_relaxed);
    for (const std::uint8_t byte : bytes) {
        m_RxBuffer[static_cast<std::size_t>(position)] = byte;
        ++position;
        if (--expected == 0) break;
    }
    m_nRxPos.store(position, std::memory_order_release);
    m_nExpected.store(expected, std::memory_order_release);
    if (expected == 0) {
        m_events.PostCommResponse();
        m_events.ShowLamp(Lamp::DataRx, LampColour::Red);
    }
}

}  // namespace commlink
