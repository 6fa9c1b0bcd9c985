#include "cli/event_loop/cli_host.h"

// Project
#include "link/connect_step.h"
#include "link/gather_pause.h"
#include "link/port_advice.h"

// Qt
#include <QSocketNotifier>

// Standard
#include <thread>
#include <utility>
#include <vector>

namespace metercli {

CCliHost::CCliHost(commlink::CPortSettings portSettings, settings::CProfile profile, IHostEvents& events)
    : m_portSettings(std::move(portSettings)),
      m_profile(std::move(profile)),
      m_events(events),
      m_link(*this),
      m_engine(*this) {
    // The time limits are part of the protocol: a coarse timer may fire early and drop a link whose reply
    // was on time.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_engine.OnTimer(); });
    m_gatherPause.setTimerType(Qt::PreciseTimer);
    m_gatherPause.setSingleShot(true);
    connect(&m_gatherPause, &QTimer::timeout, this, [this] {
        if (m_pReceive) m_pReceive->setEnabled(true);
    });
}

CCliHost::~CCliHost() {
    // The receive thread must end before the link it fills goes away.
    ClosePort();
}

void CCliHost::SetPages(control::ICounterPageData* counter, control::ISweepPageData* sweep,
                        control::IProgrammerPageData* programmer) {
    m_pCounter = counter;
    m_pSweep = sweep;
    m_pProgrammer = programmer;
}

void CCliHost::Post(std::function<void()> request) {
    QMetaObject::invokeMethod(this, std::move(request), Qt::QueuedConnection);
}

void CCliHost::PostChipRead(std::span<const std::uint8_t> block) {
    Post([this, bytes = std::vector(block.begin(), block.end())] { m_engine.OnChipRead(bytes); });
}

void CCliHost::PostChipWrite(std::span<const std::uint8_t> block) {
    Post([this, bytes = std::vector(block.begin(), block.end())] { m_engine.OnChipWrite(bytes); });
}

void CCliHost::PostFwUpgrade(std::span<const std::uint8_t> image) {
    Post([this, bytes = std::vector(image.begin(), image.end())] { m_engine.OnFwUpgrade(bytes); });
}

// ---- link ---------------------------------------------------------------------------------------------

bool CCliHost::OpenPort() {
    const std::string device = commlink::DevicePathForPort(m_portSettings.m_strPort, m_profile);
    const bool opened = !m_pPort;
    const commlink::ConnectResult result =
        commlink::OpenPort(m_portSettings, device, m_pPort, m_threadParam, m_link, commlink::ReceiveBy::Owner);
    if (!result.ok) {
        m_events.PortFailed(commlink::AdviceForCommandLine(result.error));
        return false;
    }
    if (opened) {
        m_pPort->SetEventMask(commlink::EVENT_CHARS_RECEIVED);
        m_lastRead = std::chrono::steady_clock::now();
        m_pReceive = new QSocketNotifier(m_pPort->Descriptor(), QSocketNotifier::Read, this);
        connect(m_pReceive, &QSocketNotifier::activated, this, [this] { ReadPort(); });
    }
    return true;
}

void CCliHost::ClosePort() {
    // The port may be closed from within the watch's own handler: the watch goes once that has returned.
    if (m_pReceive) {
        m_pReceive->setEnabled(false);
        m_pReceive->deleteLater();
        m_pReceive = nullptr;
    }
    m_gatherPause.stop();
    commlink::ClosePort(m_pPort, m_link);
}

void CCliHost::ReadPort() {
    commlink::CSerialPort& port = *m_pPort;
    const commlink::CCommLink::Received received = m_link.ReceiveWaitingBytes(port);
    if (received.bytes == 0) {
        // Readable without a byte: a hang-up, which the event wait tells. A vanished device stays readable
        // for ever, so the watch stops before the link is given up.
        if (port.GetEvent(false) != 0 || !port.DeviceGone()) return;
        m_pReceive->setEnabled(false);
        m_engine.OnDeviceLost();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::microseconds pause =
        commlink::GatherPause(received.bytes, std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastRead),
                              received.missing, port.ByteTime());
    m_lastRead = now;
    if (pause.count() > 0) {
        m_pReceive->setEnabled(false);
        m_gatherPause.start(static_cast<int>((pause.count() + 999) / 1000));
    }
    // Last: the state machine may close the port.
    if (const std::optional<std::uint32_t> exchange = std::exchange(m_completedExchange, std::nullopt))
        m_engine.OnCommResponse(*exchange);
}

std::uint32_t CCliHost::ExpectReply(std::uint16_t count) { return m_link.ExpectReply(count); }

void CCliHost::SendByte(std::uint8_t byte) { (void)m_link.SendByte(byte); }

std::span<const std::uint8_t> CCliHost::Reply() const { return m_link.Reply(); }

std::chrono::milliseconds CCliHost::SinceLastReplyByte() const { return m_link.SinceLastByte(); }

void CCliHost::PauseAfterLineByte() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

std::chrono::microseconds CCliHost::ByteTime() const {
    return m_pPort ? m_pPort->ByteTime() : std::chrono::microseconds{0};
}

void CCliHost::StartTimer(int milliseconds) { m_timer.start(milliseconds); }

void CCliHost::StopTimer() { m_timer.stop(); }

void CCliHost::ExplainLinkLost(commlink::LinkLoss why) {
    m_events.LinkLost(commlink::AdviceForCommandLine(commlink::LinkLostAdvice(why, m_portSettings.m_strPort)));
}

void CCliHost::PostCommResponse(std::uint32_t exchange) { m_completedExchange = exchange; }

// The loop itself sees the device go (ReadPort).
void CCliHost::PostDeviceLost() {}

// ---- progress -----------------------------------------------------------------------------------------

void CCliHost::ProgressSetLimits(int lower, int upper) {
    m_nProgressLower = lower;
    m_nProgressUpper = upper;
}

void CCliHost::ProgressSetPosition(int position) {
    m_events.Progress(m_strProgressLabel, position - m_nProgressLower, m_nProgressUpper - m_nProgressLower);
}

}  // namespace metercli
