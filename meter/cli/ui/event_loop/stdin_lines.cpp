/*
 * Hands one typed line at a time to whoever asked, without blocking the event loop. AskForLine
 * keeps the callback and either queues a look at text already read or switches the notifier on;
 * ReadWaiting gathers bytes until a line or the end of input is there, and Answer delivers it. The
 * notifier is on only while a question is open.
 */
#include "cli/ui/event_loop/stdin_lines.h"

// Qt
#include <QSocketNotifier>

// System
#include <cerrno>
#include <unistd.h>

namespace metercli {

CStdinLines::CStdinLines() {
    m_pNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    m_pNotifier->setEnabled(false);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { ReadWaiting(); });
}

CStdinLines::~CStdinLines() { delete m_pNotifier; }

void CStdinLines::AskForLine(std::function<void(std::optional<std::string>)> answer) {
    m_answer = std::move(answer);
    // A line typed ahead is the answer.
    const std::size_t end = m_strPending.find('\n');
    if (end != std::string::npos || m_bEnded) {
        QMetaObject::invokeMethod(this, [this] { ReadWaiting(); }, Qt::QueuedConnection);
        return;
    }
    m_pNotifier->setEnabled(true);
}

void CStdinLines::ReadWaiting() {
    // With the notifier off, the call was queued for a line typed ahead, and a read here could
    // block the loop.
    if (!m_bEnded && m_pNotifier->isEnabled()) {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count > 0)
            m_strPending.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || (errno != EAGAIN && errno != EINTR))
            m_bEnded = true;
    }
    const std::size_t end = m_strPending.find('\n');
    if (end != std::string::npos) {
        std::string line = m_strPending.substr(0, end);
        m_strPending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Answer(std::move(line));
    } else if (m_bEnded) {
        Answer(std::nullopt);
    }
}

void CStdinLines::Answer(std::optional<std::string> line) {
    m_pNotifier->setEnabled(false);
    if (!m_answer) return;
    // Taken out before the call, since the callback may ask for the next line and so set m_answer
    // anew.
    auto answer = std::move(m_answer);
    m_answer = nullptr;
    answer(std::move(line));
}

}  // namespace metercli
