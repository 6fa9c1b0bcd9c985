#include "link/comm_link.h"

// Project
#include "link/serial_port.h"

// Standard
#include <algorithm>

namespace commlink {

namespace {

struct ReplyProgress {
    std::uint32_t exchange;
    std::uint16_t expected;
    std::uint16_t position;
};

// A reply is at most 65535 bytes, so its write position fits 16 bits even once it is complete.
std::uint64_t Pack(ReplyProgress progress) {
    return (std::uint64_t{progress.exchange} << 32) | (std::uint64_t{progress.expected} << 16) | progress.position;
}

ReplyProgress Unpack(std::uint64_t word) {
    return {static_cast<std::uint32_t>(word >> 32), static_cast<std::uint16_t>(word >> 16),
            static_cast<std::uint16_t>(word)};
}

}  // namespace

CCommLink::CCommLink(CCommEvents& events) : m_events(events), m_RxBuffer(MAX_REPLY_LENGTH) {
    // As the main window starts: everything red but "Error", which is green until something fails.
    for (auto& shown : m_LampShown) shown.store(LampColour::Red, std::memory_order_relaxed);
    m_LampShown[static_cast<int>(Lamp::Error)].store(LampColour::Green, std::memory_order_relaxed);
}

namespace {
std::chrono::steady_clock::rep Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
}  // namespace

std::uint32_t CCommLink::ExpectReply(std::uint16_t length) {
    ++m_nExchange;
    m_LastByteTime.store(Now(), std::memory_order_relaxed);
    m_Progress.store(Pack({m_nExchange, length, 0}), std::memory_order_release);
    return m_nExchange;
}

bool CCommLink::SendByte(std::uint8_t byte) {
    if (m_bHoldOutput && m_pPort != nullptr) {
        m_Output.push_back(byte);
        return true;
    }
    ShowLamp(Lamp::DataTx, LampColour::Green);
    if (m_pPort != nullptr && m_pPort->Write(std::span(&byte, 1)) == 1) {
        ShowLamp(Lamp::DataTx, LampColour::Red);
        return true;
    }
    m_events.Beep();
    ShowLamp(Lamp::DataTx, LampColour::Red);
    ShowLamp(Lamp::Error, LampColour::Red);
    return false;
}

bool CCommLink::FlushOutput() {
    if (m_Output.empty()) return true;
    ShowLamp(Lamp::DataTx, LampColour::Green);
    const bool sent = m_pPort != nullptr && m_pPort->Write(m_Output) == m_Output.size();
    m_Output.clear();
    ShowLamp(Lamp::DataTx, LampColour::Red);
    if (sent) return true;
    m_events.Beep();
    ShowLamp(Lamp::Error, LampColour::Red);
    return false;
}

std::span<const std::uint8_t> CCommLink::Reply() const {
    const ReplyProgress progress = Unpack(m_Progress.load(std::memory_order_acquire));
    return std::span(m_RxBuffer).first(progress.position);
}

std::chrono::milliseconds CCommLink::SinceLastByte() const {
    const std::chrono::steady_clock::duration since(Now() - m_LastByteTime.load(std::memory_order_relaxed));
    return std::chrono::duration_cast<std::chrono::milliseconds>(since);
}

std::uint16_t CCommLink::Expected() const { return Unpack(m_Progress.load(std::memory_order_acquire)).expected; }

std::int32_t CCommLink::RxPos() const { return Unpack(m_Progress.load(std::memory_order_acquire)).position; }

void CCommLink::ShowLamp(Lamp lamp, LampColour colour) {
    if (m_LampShown[static_cast<int>(lamp)].exchange(colour, std::memory_order_relaxed) != colour)
        m_events.ShowLamp(lamp, colour);
}

CCommLink::Received CCommLink::ReceiveWaitingBytes(CSerialPort& port) {
    std::array<std::uint8_t, READ_CHUNK> chunk{};
    const std::size_t count = port.Read(chunk, false);
    const std::uint16_t missing = TakeReceivedBytes(std::span(chunk).first(count));
    return {count, missing};
}

std::uint16_t CCommLink::TakeReceivedBytes(std::span<const std::uint8_t> bytes) {
    ShowLamp(Lamp::DataRx, LampColour::Green);
    std::uint64_t word = m_Progress.load(std::memory_order_acquire);
    for (;;) {
        const ReplyProgress progress = Unpack(word);
        if (progress.expected == 0) {
            // Dropped, but a connect that waits for a quiet line hears them.
            if (!bytes.empty()) m_LastByteTime.store(Now(), std::memory_order_relaxed);
            return 0;
        }
        // ExpectReply starts at 0 with at most MAX_REPLY_LENGTH to come, so the bytes stay inside.
        const std::size_t taken = std::min<std::size_t>(bytes.size(), progress.expected);
        std::copy_n(bytes.begin(), taken, m_RxBuffer.begin() + progress.position);
        const ReplyProgress next{progress.exchange, static_cast<std::uint16_t>(progress.expected - taken),
                                 static_cast<std::uint16_t>(progress.position + taken)};
        // Should the window thread have set up a new exchange meanwhile, these bytes are that exchange's
        // first: they are taken again for it, and the old exchange's progress is not written over the new.
        if (!m_Progress.compare_exchange_weak(word, Pack(next), std::memory_order_acq_rel,
                                              std::memory_order_acquire))
            continue;
        if (taken > 0) m_LastByteTime.store(Now(), std::memory_order_relaxed);
        if (next.expected == 0) {
            m_events.PostCommResponse(next.exchange);
            ShowLamp(Lamp::DataRx, LampColour::Red);
        }
        return next.expected;
    }
}

}  // namespace commlink
