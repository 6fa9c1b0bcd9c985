#pragma once

// The instrument session's link: the line settings and the device they name, the port, the link that
// frames the replies, and the connect step. The state machine works the link through it; the program whose
// instrument session holds it only says how events reach its thread and what it shows of the link.
//
// Replies are read in one of two ways, chosen by the owner. The main window keeps its thread free for the
// user: a receive thread reads, and each completed reply is posted to the window's thread. A program
// without a window reads on its own event loop instead (ReceiveBy::Owner): it watches Descriptor() and
// calls ReadWaiting when the port is readable, which hands a completed reply to the state machine at once.
// Both read with the same gathering step.
//
// An owner that follows the device (FollowDevice) has the link taken up again by itself when a device that
// went away comes back: the session waits for it with the system's device events, which the owner's loop
// watches on DeviceWatchDescriptor, and then connects as Connect does, so the page shown is measured on.

// Project
#include "session/protocol_host.h"
#include "link/comm_events.h"
#include "link/comm_link.h"
#include "link/comm_thread.h"
#include "link/connect_step.h"
#include "link/device_watch.h"
#include "link/gather_pause.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "settings/profile.h"

// Standard
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace control {
class CProtocolEngine;
}

namespace session {

// Runs `event` on the owner's thread once the handler in progress has returned. Callable from any thread.
using PostEvent = std::function<void(std::function<void()> event)>;

// What the owner hears of the link. Only `post` and `portFailed` are needed; the rest is what a window
// shows, and a program without one leaves them unset.
struct LinkCallbacks {
    PostEvent post{};
    // The connect step failed; `error` is the system's text or a fixed message.
    std::function<void(const std::string& error)> portFailed{};
    // The connect step succeeded; `opened` when it opened the port rather than applying the settings again.
    std::function<void(bool opened)> portReady{};
    // The port is about to close.
    std::function<void()> portClosing{};
    // A lamp shows another colour. From the receive thread too: queue what cannot wait.
    std::function<void(commlink::Lamp, commlink::LampColour)> lamp{};
    // A byte could not go out.
    std::function<void()> beep{};
    // After each event that the session has handed to the state machine.
    std::function<void()> afterEvent{};
    // The device went away and is waited for (FollowDevice); told before the state machine hears of it.
    std::function<void()> deviceAwaited{};
};

class CLinkSession final : public control::IProtocolLink, private commlink::CCommEvents {
public:
    CLinkSession(commlink::CPortSettings portSettings, settings::CProfile profile, commlink::ReceiveBy receiveBy,
                 LinkCallbacks callbacks);
    // Closes the port: the receive thread ends before the link it fills goes away.
    ~CLinkSession() override;
    CLinkSession(const CLinkSession&) = delete;
    CLinkSession& operator=(const CLinkSession&) = delete;

    // Where replies and the loss of the device go; set before the first Connect.
    void Drive(control::CProtocolEngine& engine) { m_pEngine = &engine; }

    // From now on a device that goes away is waited for and the link taken up again once it is back.
    void FollowDevice(bool follow) { m_bFollow = follow; }
    // Readable when the system tells of devices while one is waited for; the same for the session's life.
    [[nodiscard]] int DeviceWatchDescriptor() const { return m_deviceWatch.Descriptor(); }
    // The owner's loop found DeviceWatchDescriptor readable.
    void TakeDeviceEvents();
    // The device that went away is waited for.
    [[nodiscard]] bool AwaitingDevice() const { return m_deviceWatch.Waiting(); }

    // The settings the next connect step applies; the port may be changed for the next Connect.
    [[nodiscard]] commlink::CPortSettings& PortSettings() { return m_portSettings; }
    [[nodiscard]] const commlink::CPortSettings& PortSettings() const { return m_portSettings; }
    // Bytes of the reply in progress that have come.
    [[nodiscard]] std::size_t ReplyBytesSoFar() const { return m_link.Reply().size(); }

    // Owner reading: the open device to watch; -1 while none is open.
    [[nodiscard]] int Descriptor() const { return m_pPort ? m_pPort->Descriptor() : -1; }
    struct Read {
        // How long to rest the watch so that the reply gathers; zero: watch on at once.
        std::chrono::microseconds pause{0};
        // The device has gone; it stays readable for ever, so the watch must stop.
        bool deviceGone = false;
    };
    // Owner reading: the port is readable. Reads what waits and hands a reply it completes to the state
    // machine, last, since the state machine may close the port; a gone device too.
    Read ReadWaiting();
    // From now on the state machine's bytes wait until FlushOutput, which writes them with one call (see
    // commlink::CCommLink::HoldOutput); an owner that holds them flushes before its loop waits. Closing
    // the port, opening it again and a line's pause flush first, so the bytes keep their order and pace.
    void HoldOutput() { m_link.HoldOutput(); }
    void FlushOutput() { (void)m_link.FlushOutput(); }

    // control::IProtocolLink
    bool OpenPort() override;
    void ClosePort() override;
    std::uint32_t ExpectReply(std::uint16_t count) override { return m_link.ExpectReply(count); }
    void SendByte(std::uint8_t byte) override { (void)m_link.SendByte(byte); }
    [[nodiscard]] std::span<const std::uint8_t> Reply() const override { return m_link.Reply(); }
    [[nodiscard]] std::chrono::milliseconds SinceLastReplyByte() const override { return m_link.SinceLastByte(); }
    void PauseAfterLineByte() override;
    [[nodiscard]] std::chrono::microseconds ByteTime() const override;
    void SetLamp(control::Lamp lamp, bool green) override;

private:
    // commlink::CCommEvents
    void PostCommResponse(std::uint32_t exchange) override;
    void ShowLamp(commlink::Lamp lamp, commlink::LampColour colour) override;
    void Beep() override;
    void PostDeviceLost() override;

    // Runs `event` on the state machine now, then tells the owner.
    void Deliver(const std::function<void(control::CProtocolEngine&)>& event);
    // The device is gone: the state machine loses the link, and a device followed is waited for.
    void DeliverDeviceLost();

    commlink::CPortSettings m_portSettings;
    settings::CProfile m_profile;
    commlink::ReceiveBy m_receiveBy;
    LinkCallbacks m_callbacks;
    control::CProtocolEngine* m_pEngine = nullptr;
    commlink::CCommLink m_link;
    std::unique_ptr<commlink::CSerialPort> m_pPort;
    commlink::CommThreadParam m_threadParam;
    commlink::CReplyGathering m_gathering;
    // Owner reading: the exchange whose reply the read in progress completed.
    std::optional<std::uint32_t> m_completedExchange;
    bool m_bFollow = false;
    commlink::CDeviceWatch m_deviceWatch;
    // The connect in progress is the session's own, for a device that has come back.
    bool m_bTakingUpAgain = false;
};

}  // namespace session
