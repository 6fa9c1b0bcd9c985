#pragma once

// Avahi's client driven by QtCore's event loop: its descriptors watched by socket notifiers, its timeouts by
// single-shot timers, so that it costs nothing while nothing happens on the bus.

// Avahi
#include <avahi-common/watch.h>

namespace metercli {

class CAvahiEventLoop {
public:
    CAvahiEventLoop();
    CAvahiEventLoop(const CAvahiEventLoop&) = delete;
    CAvahiEventLoop& operator=(const CAvahiEventLoop&) = delete;

    // Valid as long as this object; every watch and timeout made through it is freed before it goes.
    [[nodiscard]] const AvahiPoll* Poll() const { return &m_poll; }

private:
    AvahiPoll m_poll{};
};

}  // namespace metercli
