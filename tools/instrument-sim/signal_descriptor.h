#pragma once

// SIGINT, SIGTERM and SIGHUP as a descriptor to poll, so that a stop request ends the serving loop in
// an orderly way (the device link removed) instead of killing the process.

// System
#include <signal.h>

namespace sim {

class CSignalDescriptor {
public:
    // Blocks the three signals for as long as the object lives.
    CSignalDescriptor();
    ~CSignalDescriptor();
    CSignalDescriptor(const CSignalDescriptor&) = delete;
    CSignalDescriptor& operator=(const CSignalDescriptor&) = delete;

    // Readable once a signal is pending; -1 when it could not be made.
    [[nodiscard]] int Descriptor() const { return m_descriptor; }
    // Takes the pending signal, so that it is not delivered once the old mask is back.
    void Consume() const;

private:
    sigset_t m_signals{};
    sigset_t m_previous{};
    int m_descriptor = -1;
};

}  // namespace sim
