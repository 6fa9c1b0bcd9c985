/*
 * Carries the protocol engine on a Qt object: the engine and the link both hold a reference to it,
 * and it passes the engine's calls on to the link, the timer and the events interface. Requests
 * and link notices go through Post, so they reach the engine from this object's event loop, as the
 * timer's ticks do. That loop must be running for an exchange to advance.
 */
#include "cli_host.h"

// Project
#include "link/connect_step.h"
#include "link/port_advice.h"

// Standard
#include <thread>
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
    // Ticks repeat at the started interval until StopTimer, or until StartTimer sets a new one.
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_engine.OnTimer(); });
}

CCliHost::~CCliHost() {
    // The receive thread must end before the link it fills goes away.
    ClosePort();
}

void CCliHost::SetPages(control::ICounterPageData* counter, control::ISweepPageData* sweep,
                        control::IProgrammerPageData* programmer) {
    // The pages are kept as plain pointers and not deleted here, so they must live as long as they
    // are in use.
    m_pCounter = counter;
    m_pSweep = sweep;
    m_pProgrammer = programmer;
}

// Queued even when called on this object's own thread: the request runs after the caller returns,
// in the order posted. Qt drops requests still waiting when the object is destroyed.
void CCliHost::Post(std::function<void()> request) {
    QMetaObject::invokeMethod(this, std::move(request), Qt::QueuedConnection);
}

// The bytes are copied because the request runs later, when the memory behind the span may be
// gone.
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
    const commlink::ConnectResult result = commlink::OpenPort(m_portSettings, device, m_pPort, m_threadParam, m_link);
    if (!result.ok) {
        m_events.PortFailed(commlink::AdviceForCommandLine(result.error));
        return false;
    }
    return true;
}

void CCliHost::ClosePort() { commlink::ClosePort(m_pPort, m_link); }

std::uint32_t CCliHost::ExpectReply(std::uint16_t count) { return m_link.ExpectReply(count); }

void CCliHost::SendByte(std::uint8_t byte) { (void)m_link.SendByte(byte); }

std::span<const std::uint8_t> CCliHost::Reply() const { return m_link.Reply(); }

std::chrono::milliseconds CCliHost::SinceLastReplyByte() const { return m_link.SinceLastByte(); }

// Blocks this thread for at least a millisecond; ticks and posted requests wait meanwhile.
void CCliHost::PauseAfterLineByte() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

std::chrono::microseconds CCliHost::ByteTime() const {
    return m_pPort ? m_pPort->ByteTime() : std::chrono::microseconds{0};
}

void CCliHost::StartTimer(int milliseconds) { m_timer.start(milliseconds); }

void CCliHost::StopTimer() { m_timer.stop(); }

void CCliHost::ExplainLinkLost(commlink::LinkLoss why) {
    m_events.LinkLost(commlink::AdviceForCommandLine(commlink::LinkLostAdvice(why, m_portSettings.m_strPort)));
}

void CCliHost::PostCommResponse(std::uint32_t exchange) {
    Post([this, exchange] { m_engine.OnCommResponse(exchange); });
}

void CCliHost::PostDeviceLost() {
    Post([this] {
        // The port may have been closed since: only the one that is gone is lost.
        if (m_pPort && m_pPort->DeviceGone()) m_engine.OnDeviceLost();
    });
}

// ---- progress -----------------------------------------------------------------------------------------

void CCliHost::ProgressSetLimits(int lower, int upper) {
    m_nProgressLower = lower;
    m_nProgressUpper = upper;
}

// Shifts the range to start at zero: limits 100 and 300 with position 150 report 50 of 200.
void CCliHost::ProgressSetPosition(int position) {
    m_events.Progress(m_strProgressLabel, position - m_nProgressLower, m_nProgressUpper - m_nProgressLower);
}

}  // namespace metercli
