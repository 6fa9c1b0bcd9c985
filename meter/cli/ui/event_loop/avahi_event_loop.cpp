/*
 * Lets Avahi run on Qt's event loop by filling an AvahiPoll table with functions that turn its
 * watches into socket notifiers and its timeouts into single-shot timers. Avahi creates, changes
 * and frees these objects through the table, and Qt's signals call Avahi back. Either kind may be
 * freed from inside its own callback, so the free functions then only mark the object, and the
 * code that made the call deletes it once the callback returns.
 */
#include "cli/ui/event_loop/avahi_event_loop.h"

// Qt
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

// Standard
#include <sys/time.h>

#include <algorithm>
#include <memory>

// Avahi names the structures that a poll provides; they are defined here, outside any namespace.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    // What woke the callback under way, which Avahi may ask for from inside it.
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    // Set while the callback runs, so that WatchFree leaves the deletion to Woken, which still
    // reads the watch afterwards.
    bool inCallback = false;
    bool freed = false;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    QTimer timer;
    bool inCallback = false;
    bool freed = false;
};

namespace metercli {

namespace {

void Woken(AvahiWatch* watch, AvahiWatchEvent event) {
    watch->happened = event;
    watch->inCallback = true;
    watch->callback(watch, watch->fd, event, watch->userdata);
    // Avahi may free the watch from inside its own callback.
    if (watch->freed) {
        delete watch;
        return;
    }
    watch->inCallback = false;
    watch->happened = AvahiWatchEvent(0);
}

// A socket can nearly always be written to, so the write notifier stays off unless asked for; left
// on, it would wake the loop without pause.
void WatchUpdate(AvahiWatch* watch, AvahiWatchEvent events) {
    watch->readable->setEnabled((events & AVAHI_WATCH_IN) != 0);
    watch->writable->setEnabled((events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch* WatchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata) {
    auto* watch = new AvahiWatch;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    watch->writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // A hang-up or an error wakes a reader; Avahi reads it as such from the descriptor.
    QObject::connect(watch->readable.get(), &QSocketNotifier::activated, [watch] { Woken(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->writable.get(), &QSocketNotifier::activated, [watch] { Woken(watch, AVAHI_WATCH_OUT); });
    // Notifiers start enabled: this turns off the direction Avahi did not ask for before the loop
    // can report it.
    WatchUpdate(watch, events);
    return watch;
}

// Zero outside a callback, as Woken clears it.
AvahiWatchEvent WatchGetEvents(AvahiWatch* watch) { return watch->happened; }

void WatchFree(AvahiWatch* watch) {
    watch->readable->setEnabled(false);
    watch->writable->setEnabled(false);
    if (watch->inCallback) {
        watch->freed = true;
        return;
    }
    delete watch;
}

// A null time disarms the timeout but keeps it, to be armed again later.
void TimeoutUpdate(AvahiTimeout* timeout, const timeval* when) {
    if (!when) {
        timeout->timer.stop();
        return;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    // Rounded up so as not to fire early: 1500 µs ahead gives (1500 + 999) / 1000 = 2 ms.
    const long long waitMs = (static_cast<long long>(when->tv_sec) - now.tv_sec) * 1000 +
                             (static_cast<long long>(when->tv_usec) - now.tv_usec + 999) / 1000;
    // A time already past becomes 0, which fires from the loop and not from inside this call; the
    // upper bound keeps the wait within an int.
    timeout->timer.start(static_cast<int>(std::max(0LL, std::min<long long>(waitMs, 1LL << 30))));
}

AvahiTimeout* TimeoutNew(const AvahiPoll*, const timeval* when, AvahiTimeoutCallback callback, void* userdata) {
    auto* timeout = new AvahiTimeout;
    timeout->callback = callback;
    timeout->userdata = userdata;
    timeout->timer.setSingleShot(true);
    QObject::connect(&timeout->timer, &QTimer::timeout, [timeout] {
        timeout->inCallback = true;
        timeout->callback(timeout, timeout->userdata);
        if (timeout->freed) {
            delete timeout;
            return;
        }
        timeout->inCallback = false;
    });
    TimeoutUpdate(timeout, when);
    return timeout;
}

void TimeoutFree(AvahiTimeout* timeout) {
    timeout->timer.stop();
    if (timeout->inCallback) {
        timeout->freed = true;
        return;
    }
    delete timeout;
}

}  // namespace

CAvahiEventLoop::CAvahiEventLoop() {
    m_poll.userdata = this;
    m_poll.watch_new = WatchNew;
    m_poll.watch_update = WatchUpdate;
    m_poll.watch_get_events = WatchGetEvents;
    m_poll.watch_free = WatchFree;
    m_poll.timeout_new = TimeoutNew;
    m_poll.timeout_update = TimeoutUpdate;
    m_poll.timeout_free = TimeoutFree;
}

}  // namespace metercli
