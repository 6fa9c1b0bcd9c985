#include "common/ui/present_pacer.h"

// Qt
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace dialogs {

CPresentPacer::CPresentPacer(QWidget* window) : QObject(window), m_window(window) {
    m_frameEnd.setSingleShot(true);
    m_frameEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_frameEnd, &QTimer::timeout, this, &CPresentPacer::Present);
    window->installEventFilter(this);
}

bool CPresentPacer::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks a top-level widget for one UpdateRequest and gathers every update() of its controls until
    // that request is handled; a request held back here thus stands for all the changes that follow it.
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_presenting) return false;
    const std::chrono::nanoseconds since(m_sincePresent.isValid() ? m_sincePresent.nsecsElapsed() : 0);
    if (!m_sincePresent.isValid() || since >= FRAME) {
        m_sincePresent.start();
        return false;
    }
    if (!m_frameEnd.isActive()) {
        m_frameEnd.start(std::chrono::ceil<std::chrono::milliseconds>(FRAME - since));
    }
    return true;
}

void CPresentPacer::Present() {
    m_sincePresent.start();
    m_presenting = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_presenting = false;
}

}  // namespace dialogs
