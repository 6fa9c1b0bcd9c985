/*
 * Announces the service when the listen address belongs to this computer, and otherwise tells the
 * reason once and stays idle.
 */
#include "cli/ui/event_loop/network_announcement.h"

namespace metercli {

CNetworkAnnouncement::CNetworkAnnouncement(const std::string& listenAddress, std::uint16_t port,
                                           const std::string& identification, const std::string& version,
                                           const std::function<void(const std::string&)>& tell) {
    const std::optional<AnnounceScope> scope = ScopeOfListenAddress(listenAddress, MachineAddresses());
    if (!scope) {
        tell("not announced on the network: no interface of this computer has the address " + listenAddress);
        return;
    }
    // The announcer runs on m_loop's poll, so the loop must outlive it. After the early return
    // above this pointer stays null.
    m_pAnnouncer = std::make_unique<CServiceAnnouncer>(m_loop.Poll(), ServiceAnnouncement{identification, version, port, *scope},
                                                       tell);
}

}  // namespace metercli
