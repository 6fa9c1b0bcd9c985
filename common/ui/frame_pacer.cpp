/*
 * Requests arm one single-shot timer, and a clock restarted at each showing tells how much of the
 * frame is left.
 */
#include "common/ui/frame_pacer.h"

namespace dialogs {

CFramePacer::CFramePacer(std::function<void()> show, QObject* parent) : QObject(parent), m_show(std::move(show)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_sinceShown.start();
        m_show();
    });
}

std::chrono::nanoseconds CFramePacer::SinceShown() const {
    // Before the first showing the clock is invalid; a full frame is reported, so nothing waits.
    return m_sinceShown.isValid() ? std::chrono::nanoseconds(m_sinceShown.nsecsElapsed()) : std::chrono::nanoseconds(FRAME);
}

void CFramePacer::Request() {
    if (m_timer.isActive()) return;
    const std::chrono::nanoseconds since = SinceShown();
    // Rounded up so the timer isn't set short: 5.3 ms after a showing, 10.7 ms remain and it waits
    // 11.
    m_timer.start(since >= FRAME ? std::chrono::milliseconds(0) : std::chrono::ceil<std::chrono::milliseconds>(FRAME - since));
}

bool CFramePacer::TakeFrame() {
    if (m_timer.isActive() || SinceShown() < FRAME) return false;
    m_sinceShown.start();
    return true;
}

}  // namespace dialogs
