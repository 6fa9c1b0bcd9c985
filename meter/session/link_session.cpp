#include "session/link_session.h"

// Project
#include "session/protocol_engine.h"

// Standard
#include <thread>
#include <utility>

namespace session {

CLinkSession::CLinkSession(commlink::CPortSettings portSettings, settings::CProfile profile,
                           commlink::ReceiveBy receiveBy, LinkCallbacks callbacks)
    : m_portSettings(std::move(portSettings)),
      m_profile(std::move(profile)),
      m_receiveBy(receiveBy),
      m_callbacks(std::move(callbacks)),
      m_link(*this) {}

CLinkSession::~CLinkSession() { commlink::ClosePort(m_pPort, m_link); }

bool CLinkSession::OpenPort() {
    FlushOutput();
    const std::string device = commlink::DevicePathForPort(m_portSettings.m_strPort, m_profile);
    const bool opening = !m_pPort;
    // Whoever connects now takes the device up: the wait ends, unless this connect finds it still away.
    const bool awaited = m_deviceWatch.Waiting();
    m_deviceWatch.Stop();
    const commlink::ConnectResult result =
        commlink::OpenPort(m_portSettings, device, m_pPort, m_threadParam, m_link, m_receiveBy);
    if (!result.ok) {
        if (awaited || m_bTakingUpAgain) (void)m_deviceWatch.Await(device);
        // A device that is back but not yet ready to open (udev still setting its mode) is waited for
        // further, without a word: the user asked for nothing.
        if (!m_bTakingUpAgain) m_callbacks.portFailed(result.error);
        return false;
    }
    if (opening && m_receiveBy == commlink::ReceiveBy::Owner) {
        m_pPort->SetEventMask(commlink::EVENT_CHARS_RECEIVED);
        m_gathering.Restart();
    }
    if (m_callbacks.portReady) m_callbacks.portReady(opening);
    return true;
}

void CLinkSession::ClosePort() {
    FlushOutput();
    if (m_pPort && m_callbacks.portClosing) m_callbacks.portClosing();
    m_completedExchange.reset();
    commlink::ClosePort(m_pPort, m_link);
}

CLinkSession::Read CLinkSession::ReadWaiting() {
    if (!m_pPort) return {};
    commlink::CSerialPort& port = *m_pPort;
    const commlink::CReplyGathering::Step step = m_gathering.ReadWaiting(m_link, port);
    if (step.bytes == 0) {
        // Readable without a byte: a hang-up, which the event wait tells.
        if (port.GetEvent(false) != 0 || !port.DeviceGone()) return {};
        DeliverDeviceLost();
        return {std::chrono::microseconds{0}, true};
    }
    if (const std::optional<std::uint32_t> exchange = std::exchange(m_completedExchange, std::nullopt))
        Deliver([exchange = *exchange](control::CProtocolEngine& engine) { engine.OnCommResponse(exchange); });
    return {step.pause, false};
}

void CLinkSession::PauseAfterLineByte() {
    FlushOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::chrono::microseconds CLinkSession::ByteTime() const {
    return m_pPort ? m_pPort->ByteTime() : std::chrono::microseconds{0};
}

void CLinkSession::SetLamp(control::Lamp lamp, bool green) {
    // Through the link, which knows what each lamp shows and passes on only a change.
    m_link.ShowLamp(lamp, green ? commlink::LampColour::Green : commlink::LampColour::Red);
}

void CLinkSession::Deliver(const std::function<void(control::CProtocolEngine&)>& event) {
    event(*m_pEngine);
    if (m_callbacks.afterEvent) m_callbacks.afterEvent();
}

void CLinkSession::DeliverDeviceLost() {
    // The wait is set up first, so that the state machine says what is true: that the device is awaited.
    const bool awaited = m_bFollow && m_pEngine->GetMeasuring() != control::Measuring::Lost &&
                         m_deviceWatch.Await(commlink::DevicePathForPort(m_portSettings.m_strPort, m_profile));
    if (awaited && m_callbacks.deviceAwaited) m_callbacks.deviceAwaited();
    Deliver([awaited](control::CProtocolEngine& engine) {
        engine.OnDeviceLost(awaited ? commlink::LinkLoss::DeviceAwaited : commlink::LinkLoss::DeviceGone);
    });
    // A loss that the state machine did not take (the window closing) leaves nothing to take up again.
    if (m_pEngine->GetMeasuring() != control::Measuring::Lost) m_deviceWatch.Stop();
}

void CLinkSession::TakeDeviceEvents() {
    if (!m_deviceWatch.TakeEvents()) return;
    m_bTakingUpAgain = true;
    Deliver([](control::CProtocolEngine& engine) { engine.OnConnect(); });
    m_bTakingUpAgain = false;
}

void CLinkSession::PostCommResponse(std::uint32_t exchange) {
    // Read on the owner's loop, the reply goes to the state machine once the read has done its part.
    if (m_receiveBy == commlink::ReceiveBy::Owner) {
        m_completedExchange = exchange;
        return;
    }
    m_callbacks.post([this, exchange] {
        Deliver([exchange](control::CProtocolEngine& engine) { engine.OnCommResponse(exchange); });
    });
}

void CLinkSession::PostDeviceLost() {
    // Only the receive thread tells this; an owner that reads sees the device go in ReadWaiting.
    m_callbacks.post([this] {
        // The port may have been closed since, and another opened: only the one that is gone is lost.
        if (m_pPort && m_pPort->DeviceGone())
            DeliverDeviceLost();
        else if (m_callbacks.afterEvent)
            m_callbacks.afterEvent();
    });
}

void CLinkSession::ShowLamp(commlink::Lamp lamp, commlink::LampColour colour) {
    if (m_callbacks.lamp) m_callbacks.lamp(lamp, colour);
}

void CLinkSession::Beep() {
    if (m_callbacks.beep) m_callbacks.beep();
}

}  // namespace session
