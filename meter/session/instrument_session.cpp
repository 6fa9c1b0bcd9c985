#include "session/instrument_session.h"

// Standard
#include <utility>

namespace session {

namespace {

LinkCallbacks AlsoWhenAwaited(LinkCallbacks callbacks, std::function<void()> awaited) {
    callbacks.deviceAwaited = [owners = std::move(callbacks.deviceAwaited), awaited = std::move(awaited)] {
        awaited();
        if (owners) owners();
    };
    return callbacks;
}

}  // namespace

CInstrumentSession::CInstrumentSession(commlink::CPortSettings portSettings, settings::CProfile profile,
                                       commlink::ReceiveBy receiveBy, SessionHost host, LinkCallbacks callbacks)
    // While the device is away the counter is not read: the log marks the gap as a pause, and the
    // statistics skip it, as when its page is left.
    : m_link(std::move(portSettings), std::move(profile), receiveBy, AlsoWhenAwaited(callbacks, [this] {
                 if (m_shown.counter) m_counter.Pause();
             })),
      m_engine({host.timer, m_link, host.view, *this, host.window}),
      m_requests(m_engine, std::move(callbacks.post), std::move(callbacks.afterEvent)) {
    m_link.Drive(m_engine);
}

}  // namespace session
