#pragma once

// serve announced over DNS-SD through the Avahi daemon, on whatever event loop `poll` stands for. Without a
// daemon it says so once and waits for one to start; an announcement lost with its daemon comes back with
// the next. The announcement is withdrawn when the announcer goes.

// Project
#include "cli/service_announcement.h"

// Avahi
#include <avahi-client/client.h>
#include <avahi-client/publish.h>

// Standard
#include <functional>
#include <string>

namespace metercli {

class CServiceAnnouncer {
public:
    // `tell` takes the lines for standard error.
    CServiceAnnouncer(const AvahiPoll* poll, ServiceAnnouncement announcement, std::function<void(const std::string&)> tell);
    ~CServiceAnnouncer();
    CServiceAnnouncer(const CServiceAnnouncer&) = delete;
    CServiceAnnouncer& operator=(const CServiceAnnouncer&) = delete;

private:
    static void ClientChanged(AvahiClient* client, AvahiClientState state, void* self);
    static void GroupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self);
    static void Reconnect(AvahiTimeout* timeout, void* self);

    void Connect();
    void Publish(AvahiClient* client);
    void Failed(const std::string& what, int error);

    const AvahiPoll* m_pPoll;
    ServiceAnnouncement m_announcement;
    std::function<void(const std::string&)> m_tell;
    AvahiClient* m_pClient = nullptr;
    AvahiEntryGroup* m_pGroup = nullptr;
    AvahiTimeout* m_pReconnect = nullptr;
    std::string m_strName;
    bool m_bToldNoDaemon = false;
};

}  // namespace metercli
