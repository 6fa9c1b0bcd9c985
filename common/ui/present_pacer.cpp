#include "common/ui/present_pacer.h"

// Qt
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace dialogs {

CPresentPacer::CPresentPacer(QWidget* window)
    : QObject(window), m_window(window), m_pacer([this] { Present(); }, this) {
    window->installEventFilter(this);
}

bool CPresentPacer::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks a top-level widget for one UpdateRequest and gathers every update() of its controls until
    // that request is handled; a request held back here thus stands for all the changes that follow it.
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_presenting) return false;
    if (m_pacer.TakeFrame()) return false;
    m_pacer.Request();
    return true;
}

void CPresentPacer::Present() {
    m_presenting = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_presenting = false;
}

}  // namespace dialogs
