#include "cli/ui/event_loop/interrupt_notice.h"

// Qt
#include <QSocketNotifier>

// System
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace metercli {

namespace {

int g_signalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void WriteSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that the main loop has yet to read.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    // The next one ends the program, should the clean end itself hang.
    std::signal(signal, SIG_DFL);
    errno = saved;
}

}  // namespace

void CInterruptNotice::OutputClosed() {
    if (g_signalPipe[1] < 0) return;
    const auto byte = static_cast<unsigned char>(SIGPIPE);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

CInterruptNotice::CInterruptNotice(std::function<void(int)> interrupted) : m_interrupted(std::move(interrupted)) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_pNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) == 1) m_interrupted(byte);
    });
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
    // A reader that went (head) makes a write fail with EPIPE, which the job notices, instead of ending the
    // program in the middle of its work.
    std::signal(SIGPIPE, SIG_IGN);
}

CInterruptNotice::~CInterruptNotice() {
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
    delete m_pNotifier;
    for (int& fd : g_signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace metercli
