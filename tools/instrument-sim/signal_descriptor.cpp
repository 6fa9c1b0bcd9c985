/*
 * Blocks the stop signals, opens a descriptor that reports them, and undoes both on destruction.
 */
#include "instrument-sim/signal_descriptor.h"

// System
#include <sys/signalfd.h>
#include <unistd.h>

// Standard
#include <initializer_list>

namespace sim {

CSignalDescriptor::CSignalDescriptor() {
    sigemptyset(&m_signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&m_signals, signal);
    ::sigprocmask(SIG_BLOCK, &m_signals, &m_previous);
    // Blocking comes first: an unblocked signal would still take its normal action instead of
    // waiting to be read here.
    m_descriptor = ::signalfd(-1, &m_signals, SFD_CLOEXEC);
}

CSignalDescriptor::~CSignalDescriptor() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    ::sigprocmask(SIG_SETMASK, &m_previous, nullptr);
}

void CSignalDescriptor::Consume() const {
    signalfd_siginfo info{};
    [[maybe_unused]] const ssize_t got = ::read(m_descriptor, &info, sizeof info);
}

}  // namespace sim
