#pragma once

// The state machine's host without a window: the serial link and the one timer on a QtCore event loop, and
// everything the main window would show handed to the job as events.
//
// With no window to keep responsive, the replies are read on the loop itself: the loop waits on the port,
// and a complete reply goes to the state machine at once. A receive thread would add a hand-over between
// two threads to every exchange, which is most of what a command line adds to the bare exchange.

// Project
#include "control/protocol_engine.h"
#include "control/protocol_host.h"
#include "link/comm_events.h"
#include "link/comm_link.h"
#include "link/comm_thread.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "settings/profile.h"

// Qt
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Standard
#include <memory>
#include <optional>
#include <string>

namespace metercli {

// What a job hears of the conversation.
class IHostEvents {
public:
    virtual ~IHostEvents() = default;
    virtual void Identified(const std::string& identification) = 0;
    // The port could not be opened; `error` says why.
    virtual void PortFailed(const std::string& error) = 0;
    // The link is lost; `advice` says what became of the exchange and what to check.
    virtual void LinkLost(const std::string& advice) = 0;
    // What the main window would show in a message box ("Upgrade completed", "Error Upgrade line 3").
    virtual void Message(const std::string& text) = 0;
    virtual void Progress(const std::string& label, int position, int upper) = 0;
    virtual void ProgressEnded() = 0;
    // The state machine has ended the conversation and closed the port.
    virtual void Ended() = 0;
};

class CCliHost final : public QObject, public control::IProtocolHost, private commlink::CCommEvents {
public:
    CCliHost(commlink::CPortSettings portSettings, settings::CProfile profile, IHostEvents& events);
    ~CCliHost() override;
    CCliHost(const CCliHost&) = delete;
    CCliHost& operator=(const CCliHost&) = delete;

    [[nodiscard]] control::CProtocolEngine& Engine() { return m_engine; }
    [[nodiscard]] const commlink::CPortSettings& PortSettings() const { return m_portSettings; }
    void SetPages(control::ICounterPageData* counter, control::ISweepPageData* sweep,
                  control::IProgrammerPageData* programmer);
    // Requests of the programmer, queued like a page's: they reach the state machine after the event in
    // progress has been handled.
    void PostChipRead(std::span<const std::uint8_t> block);
    void PostChipWrite(std::span<const std::uint8_t> block);
    void PostFwUpgrade(std::span<const std::uint8_t> image);
    // Bytes of the reply in progress that have come.
    [[nodiscard]] std::size_t ReplyBytesSoFar() const { return m_link.Reply().size(); }

    // control::IProtocolHost
    bool OpenPort() override;
    void ClosePort() override;
    std::uint32_t ExpectReply(std::uint16_t count) override;
    void SendByte(std::uint8_t byte) override;
    [[nodiscard]] std::span<const std::uint8_t> Reply() const override;
    [[nodiscard]] std::chrono::milliseconds SinceLastReplyByte() const override;
    void PauseAfterLineByte() override;
    [[nodiscard]] std::chrono::microseconds ByteTime() const override;
    void StartTimer(int milliseconds) override;
    void StopTimer() override;
    void SetLamp(control::Lamp, bool) override {}
    void EnableConfig(bool) override {}
    void SetStatusText(const std::string&) override {}
    void ShowIdentification(const std::string& text) override { m_events.Identified(text); }
    void ExplainLinkLost(commlink::LinkLoss why) override;
    void ShowMessage(const std::string& text) override { m_events.Message(text); }
    void ShowMeasuring(control::Measuring) override {}
    void EndDialog() override { m_events.Ended(); }
    void ProgressOpen() override {}
    void ProgressClose() override { m_events.ProgressEnded(); }
    void ProgressSetLimits(int lower, int upper) override;
    void ProgressSetLabel(const std::string& text) override { m_strProgressLabel = text; }
    void ProgressSetPosition(int position) override;
    [[nodiscard]] control::ICounterPageData* CounterPage() override { return m_pCounter; }
    [[nodiscard]] control::ISweepPageData* SweepPage() override { return m_pSweep; }
    [[nodiscard]] control::IProgrammerPageData* ProgrammerPage() override { return m_pProgrammer; }

private:
    // commlink::CCommEvents, called while the loop reads the port
    void PostCommResponse(std::uint32_t exchange) override;
    void ShowLamp(commlink::Lamp, commlink::LampColour) override {}
    void Beep() override {}
    void PostDeviceLost() override;

    void Post(std::function<void()> request);
    // The port has something to say: bytes, or that its device has gone.
    void ReadPort();


    commlink::CPortSettings m_portSettings;
    settings::CProfile m_profile;
    IHostEvents& m_events;
    commlink::CCommLink m_link;
    std::unique_ptr<commlink::CSerialPort> m_pPort;
    commlink::CommThreadParam m_threadParam;
    control::CProtocolEngine m_engine;
    QTimer m_timer;
    // Watches the open port; null while none is open.
    QSocketNotifier* m_pReceive = nullptr;
    // A line that brings its bytes at its own pace is read in gathers, as the receive thread does: the
    // watch rests meanwhile.
    QTimer m_gatherPause;
    std::chrono::steady_clock::time_point m_lastRead;
    // The exchange whose reply the last read completed.
    std::optional<std::uint32_t> m_completedExchange;
    control::ICounterPageData* m_pCounter = nullptr;
    control::ISweepPageData* m_pSweep = nullptr;
    control::IProgrammerPageData* m_pProgrammer = nullptr;
    std::string m_strProgressLabel;
    int m_nProgressLower = 0;
    int m_nProgressUpper = 0;
};

}  // namespace metercli
