#pragma once

// serve's announcement on the network for as long as this object lives, on QtCore's event loop.

// Project
#include "cli/service_announcer.h"
#include "cli/ui/event_loop/avahi_event_loop.h"

// Standard
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace metercli {

class CNetworkAnnouncement {
public:
    // `tell` takes the lines for standard error: why there is no announcement, or under what name it is.
    CNetworkAnnouncement(const std::string& listenAddress, std::uint16_t port, const std::string& identification,
                         const std::string& version, const std::function<void(const std::string&)>& tell);

private:
    CAvahiEventLoop m_loop;
    // Goes before the loop its client runs on.
    std::unique_ptr<CServiceAnnouncer> m_pAnnouncer;
};

}  // namespace metercli
