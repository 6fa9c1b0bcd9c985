#pragma once

// Ctrl+C and termination requests as events of the loop: the signal handler only writes a byte to a pipe,
// and the loop hands the signal to the job, which ends cleanly. A second Ctrl+C ends the program at once.
// SIGPIPE is ignored: a standard output that closes is told by OutputClosed, and stops the job the same way.

// Qt
#include <QObject>

// Standard
#include <functional>

class QSocketNotifier;

namespace metercli {

class CInterruptNotice final : public QObject {
public:
    // `interrupted` gets the signal's number.
    explicit CInterruptNotice(std::function<void(int)> interrupted);
    ~CInterruptNotice() override;
    // A write to standard output failed with EPIPE: the loop hands SIGPIPE's number on, as for a signal.
    static void OutputClosed();
    CInterruptNotice(const CInterruptNotice&) = delete;
    CInterruptNotice& operator=(const CInterruptNotice&) = delete;

private:
    std::function<void(int)> m_interrupted;
    QSocketNotifier* m_pNotifier = nullptr;
};

}  // namespace metercli
