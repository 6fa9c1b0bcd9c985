#include "cli/service_announcer.h"

// Avahi
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/timeval.h>

// Standard
#include <sys/time.h>

namespace metercli {

namespace {

AvahiProtocol Protocol(AddressFamily family) {
    switch (family) {
    case AddressFamily::IPv4: return AVAHI_PROTO_INET;
    case AddressFamily::IPv6: return AVAHI_PROTO_INET6;
    case AddressFamily::Any: break;
    }
    return AVAHI_PROTO_UNSPEC;
}

}  // namespace

CServiceAnnouncer::CServiceAnnouncer(const AvahiPoll* poll, ServiceAnnouncement announcement,
                                     std::function<void(const std::string&)> tell)
    : m_pPoll(poll), m_announcement(std::move(announcement)), m_tell(std::move(tell)) {
    Connect();
}

CServiceAnnouncer::~CServiceAnnouncer() {
    if (m_pReconnect) m_pPoll->timeout_free(m_pReconnect);
    // Freeing the client withdraws its entries: browsers hear that the service is gone.
    if (m_pClient) avahi_client_free(m_pClient);
}

void CServiceAnnouncer::Connect() {
    int error = 0;
    // Without a daemon the client waits for one on the bus, woken by the bus rather than by a timer.
    m_pClient = avahi_client_new(m_pPoll, AVAHI_CLIENT_NO_FAIL, &CServiceAnnouncer::ClientChanged, this, &error);
    if (!m_pClient) Failed("cannot reach the Avahi daemon", error);
}

void CServiceAnnouncer::ClientChanged(AvahiClient* client, AvahiClientState state, void* self) {
    auto& announcer = *static_cast<CServiceAnnouncer*>(self);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        if (!announcer.m_pGroup || avahi_entry_group_is_empty(announcer.m_pGroup)) announcer.Publish(client);
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The host is being renamed: the service comes back under the host's new name once the daemon runs
        // again.
        if (announcer.m_pGroup) avahi_entry_group_reset(announcer.m_pGroup);
        announcer.m_strName.clear();
        break;
    case AVAHI_CLIENT_CONNECTING:
        if (!announcer.m_bToldNoDaemon)
            announcer.m_tell("no Avahi daemon is running: serving without being announced on the network until one "
                             "starts");
        announcer.m_bToldNoDaemon = true;
        break;
    case AVAHI_CLIENT_FAILURE:
        if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
            // A client that lost its daemon is of no more use; a new one waits for the next daemon. Not
            // from inside the old one's own call.
            announcer.m_tell("the Avahi daemon stopped: serving without being announced until it is back");
            announcer.m_bToldNoDaemon = true;
            announcer.m_pGroup = nullptr;
            timeval now{};
            if (!announcer.m_pReconnect)
                announcer.m_pReconnect = announcer.m_pPoll->timeout_new(announcer.m_pPoll, avahi_elapse_time(&now, 0, 0),
                                                                        &CServiceAnnouncer::Reconnect, &announcer);
        } else {
            announcer.Failed("the Avahi daemon failed", avahi_client_errno(client));
        }
        break;
    }
}

void CServiceAnnouncer::Reconnect(AvahiTimeout*, void* self) {
    auto& announcer = *static_cast<CServiceAnnouncer*>(self);
    announcer.m_pPoll->timeout_free(announcer.m_pReconnect);
    announcer.m_pReconnect = nullptr;
    avahi_client_free(announcer.m_pClient);
    announcer.m_pClient = nullptr;
    announcer.Connect();
}

void CServiceAnnouncer::Publish(AvahiClient* client) {
    if (m_strName.empty()) m_strName = ServiceName(m_announcement.identification, avahi_client_get_host_name(client));
    if (!m_pGroup) m_pGroup = avahi_entry_group_new(client, &CServiceAnnouncer::GroupChanged, this);
    if (!m_pGroup) {
        Failed("cannot announce", avahi_client_errno(client));
        return;
    }
    AvahiStringList* text = nullptr;
    for (const std::string& record : ServiceText(m_announcement.identification, m_announcement.version))
        text = avahi_string_list_add(text, record.c_str());
    // The list is built by prepending: turned round, the records read as *IDN?'s fields do.
    text = avahi_string_list_reverse(text);
    const std::string type(SCPI_RAW_SERVICE);
    int error = AVAHI_OK;
    for (const int interface : m_announcement.scope.interfaces) {
        error = avahi_entry_group_add_service_strlst(
            m_pGroup, interface == ALL_INTERFACES ? AVAHI_IF_UNSPEC : interface, Protocol(m_announcement.scope.family),
            AvahiPublishFlags(0), m_strName.c_str(), type.c_str(), nullptr, nullptr, m_announcement.port, text);
        if (error != AVAHI_OK) break;
    }
    avahi_string_list_free(text);
    if (error == AVAHI_ERR_COLLISION) {
        // A service of this name is announced by another program of this computer.
        char* other = avahi_alternative_service_name(m_strName.c_str());
        m_strName = other;
        avahi_free(other);
        avahi_entry_group_reset(m_pGroup);
        Publish(client);
        return;
    }
    if (error == AVAHI_OK) error = avahi_entry_group_commit(m_pGroup);
    if (error != AVAHI_OK) Failed("cannot announce", error);
}

void CServiceAnnouncer::GroupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
    auto& announcer = *static_cast<CServiceAnnouncer*>(self);
    switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        announcer.m_tell("announced on the network as \"" + announcer.m_strName + "\" (" +
                         std::string(SCPI_RAW_SERVICE) + ")");
        break;
    case AVAHI_ENTRY_GROUP_COLLISION: {
        // Another computer announces this name: take the next, "NAME #2".
        char* other = avahi_alternative_service_name(announcer.m_strName.c_str());
        announcer.m_strName = other;
        avahi_free(other);
        avahi_entry_group_reset(group);
        announcer.Publish(avahi_entry_group_get_client(group));
        break;
    }
    case AVAHI_ENTRY_GROUP_FAILURE:
        announcer.Failed("cannot announce", avahi_client_errno(avahi_entry_group_get_client(group)));
        break;
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING:
        break;
    }
}

void CServiceAnnouncer::Failed(const std::string& what, int error) {
    m_tell(what + " (" + avahi_strerror(error) + "): serving without being announced on the network");
}

}  // namespace metercli
