#include "session/instrument_session.h"

// Standard
#include <utility>

namespace session {

CInstrumentSession::CInstrumentSession(commlink::CPortSettings portSettings, settings::CProfile profile,
                                       commlink::ReceiveBy receiveBy, SessionHost host, LinkCallbacks callbacks)
    : m_link(std::move(portSettings), std::move(profile), receiveBy, callbacks),
      m_engine({host.timer, m_link, host.view, *this, host.window}),
      m_requests(m_engine, std::move(callbacks.post), std::move(callbacks.afterEvent)) {
    m_link.Drive(m_engine);
}

}  // namespace session
