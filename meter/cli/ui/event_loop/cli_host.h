#pragma once

// The instrument session's host without a window: it owns the job's session, runs the one timer and the
// link's reading on a QtCore event loop, and hands what the state machine tells to the job as events.
//
// With no window to keep responsive, the replies are read on the loop itself: the loop waits on the port,
// and a complete reply goes to the state machine at once. A receive thread would add a hand-over between
// two threads to every exchange, which is most of what a command line adds to the bare exchange.

// Project
#include "link/port_settings.h"
#include "session/instrument_session.h"
#include "session/protocol_host.h"
#include "settings/profile.h"

// Qt
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Standard
#include <functional>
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
    // The device went away and is waited for: the link is taken up again once it is back (the job said it
    // follows the device); `advice` says so.
    virtual void DeviceAwaited(const std::string& advice) = 0;
    // What the main window would show in a message box ("Upgrade completed", "Error Upgrade line 3").
    virtual void Message(const std::string& text) = 0;
    virtual void Progress(const std::string& label, int position, int upper) = 0;
    virtual void ProgressEnded() = 0;
    // The state machine has ended the conversation and closed the port.
    virtual void Ended() = 0;
};

class CCliHost final : public QObject,
                       private control::IProtocolTimer,
                       private control::IProtocolView {
public:
    CCliHost(commlink::CPortSettings portSettings, settings::CProfile profile, IHostEvents& events);
    ~CCliHost() override;
    CCliHost(const CCliHost&) = delete;
    CCliHost& operator=(const CCliHost&) = delete;

    // The job's session: the state machine, the link, the programmer's requests (they reach the state
    // machine after the event in progress has been handled) and the models; the job shows the view it
    // works with.
    [[nodiscard]] session::CInstrumentSession& Session() { return m_session; }

private:
    // control::IProtocolTimer
    void StartTimer(int milliseconds) override;
    void StopTimer() override;
    // control::IProtocolView
    void ShowIdentification(const std::string& text) override { m_events.Identified(text); }
    void ExplainLinkLost(commlink::LinkLoss why) override;
    void ShowMessage(const std::string& text) override { m_events.Message(text); }
    void ShowHelloWaits() override;
    void EndDialog() override { m_events.Ended(); }
    void ProgressOpen() override;
    void ProgressClose() override { m_events.ProgressEnded(); }
    void ProgressSetLimits(int lower, int upper) override;
    void ProgressSetLabel(const std::string& text) override { m_strProgressLabel = text; }
    void ProgressSetPosition(int position) override;

    void Post(std::function<void()> event);
    // Watches a newly opened port.
    void WatchPort();
    void StopWatching();
    // The port has something to say: bytes, or that its device has gone.
    void ReadPort();

    IHostEvents& m_events;
    session::CInstrumentSession m_session;
    QTimer m_timer;
    // Watches the open port; null while none is open.
    QSocketNotifier* m_pReceive = nullptr;
    // A line that brings its bytes at its own pace is read in gathers, as the receive thread does: the
    // watch rests meanwhile.
    QTimer m_gatherPause;
    std::string m_strProgressLabel;
    int m_nProgressLower = 0;
    int m_nProgressUpper = 0;
};

}  // namespace metercli
