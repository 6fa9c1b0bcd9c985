#include "cli/ui/event_loop/cli_host.h"

// Project
#include "link/port_advice.h"

// Qt
#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

// Standard
#include <cstdio>
#include <utility>

namespace metercli {

CCliHost::CCliHost(commlink::CPortSettings portSettings, settings::CProfile profile, IHostEvents& events)
    : m_events(events),
      m_session(std::move(portSettings), std::move(profile), commlink::ReceiveBy::Owner, {*this, *this},
                {.post = [this](std::function<void()> event) { Post(std::move(event)); },
                 .portFailed =
                     [this](const std::string& error) { m_events.PortFailed(commlink::AdviceForCommandLine(error)); },
                 .portReady =
                     [this](bool opened) {
                         if (opened) WatchPort();
                     },
                 .portClosing = [this] { StopWatching(); }}) {
    // The time limits are part of the protocol: a coarse timer may fire early and drop a link whose reply
    // was on time.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_session.Engine().OnTimer();
        m_session.Link().FlushOutput();
    });
    m_gatherPause.setTimerType(Qt::PreciseTimer);
    m_gatherPause.setSingleShot(true);
    connect(&m_gatherPause, &QTimer::timeout, this, [this] {
        if (m_pReceive) m_pReceive->setEnabled(true);
    });
    // A command's bytes go out with one write: eight instruments on one loop would otherwise cost a write
    // call a byte each. The timer and the port's handlers flush as they end; whatever else made the state
    // machine send (a job's request, a posted event) is flushed before the loop waits.
    m_session.Link().HoldOutput();
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { m_session.Link().FlushOutput(); });
    // Told only while a job that follows the device waits for it (CLinkSession::FollowDevice).
    if (const int watch = m_session.Link().DeviceWatchDescriptor(); watch >= 0) {
        auto* deviceEvents = new QSocketNotifier(watch, QSocketNotifier::Read, this);
        connect(deviceEvents, &QSocketNotifier::activated, this, [this] {
            m_session.Link().TakeDeviceEvents();
            m_session.Link().FlushOutput();
        });
    }
}

CCliHost::~CCliHost() { m_session.Link().ClosePort(); }

void CCliHost::Post(std::function<void()> event) {
    QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
}

// ---- link ---------------------------------------------------------------------------------------------

void CCliHost::WatchPort() {
    m_pReceive = new QSocketNotifier(m_session.Link().Descriptor(), QSocketNotifier::Read, this);
    connect(m_pReceive, &QSocketNotifier::activated, this, [this] { ReadPort(); });
}

void CCliHost::StopWatching() {
    // The port may be closed from within the watch's own handler: the watch goes once that has returned.
    if (m_pReceive) {
        m_pReceive->setEnabled(false);
        m_pReceive->deleteLater();
        m_pReceive = nullptr;
    }
    m_gatherPause.stop();
}

void CCliHost::ReadPort() {
    // The state machine, handed a reply or the loss of the device, may have closed the port meanwhile.
    const session::CLinkSession::Read read = m_session.Link().ReadWaiting();
    m_session.Link().FlushOutput();
    if (!m_pReceive) return;
    if (read.deviceGone) {
        // A vanished device stays readable for ever.
        m_pReceive->setEnabled(false);
    } else if (read.pause.count() > 0) {
        m_pReceive->setEnabled(false);
        m_gatherPause.start(static_cast<int>((read.pause.count() + 999) / 1000));
    }
}

void CCliHost::ShowHelloWaits() {
    // Before the job has begun nothing else is on the terminal; the wait takes a second or more.
    std::fprintf(stderr, "meter-cli: the instrument did not answer as expected, perhaps still busy with a run "
                         "that was stopped: trying again once the line is quiet\n");
}

void CCliHost::ExplainLinkLost(commlink::LinkLoss why) {
    std::string advice =
        commlink::AdviceForCommandLine(commlink::LinkLostAdvice(why, m_session.Link().PortSettings().m_strPort));
    if (why == commlink::LinkLoss::DeviceAwaited)
        m_events.DeviceAwaited(advice);
    else
        m_events.LinkLost(advice);
}

// ---- timer --------------------------------------------------------------------------------------------

void CCliHost::StartTimer(int milliseconds) { m_timer.start(milliseconds); }

void CCliHost::StopTimer() { m_timer.stop(); }

// ---- progress -----------------------------------------------------------------------------------------

void CCliHost::ProgressOpen() {
    // A new transfer: nothing of the last one's label and limits carries over.
    m_strProgressLabel.clear();
    m_nProgressLower = 0;
    m_nProgressUpper = 0;
}

void CCliHost::ProgressSetLimits(int lower, int upper) {
    m_nProgressLower = lower;
    m_nProgressUpper = upper;
}

void CCliHost::ProgressSetPosition(int position) {
    m_events.Progress(m_strProgressLabel, position - m_nProgressLower, m_nProgressUpper - m_nProgressLower);
}

}  // namespace metercli
