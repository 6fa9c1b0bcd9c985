#include "cli/service_announcement.h"

// System
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

// Standard
#include <algorithm>
#include <array>
#include <cstring>

namespace metercli {

namespace {

// The longest DNS label, which a DNS-SD instance name is.
constexpr std::size_t MAX_NAME_BYTES = 63;

// Text from the instrument, fit for a name or a TXT value: no control characters, no outer blanks.
std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// The address in network order, and its family; empty when the text is no IP address.
struct BinaryAddress {
    AddressFamily family = AddressFamily::Any;
    std::array<unsigned char, 16> bytes{};
    bool operator==(const BinaryAddress&) const = default;
};

std::optional<BinaryAddress> Parse(std::string_view text) {
    const std::string address(text == "localhost" ? std::string_view("127.0.0.1") : text);
    BinaryAddress parsed;
    if (inet_pton(AF_INET, address.c_str(), parsed.bytes.data()) == 1) {
        parsed.family = AddressFamily::IPv4;
        return parsed;
    }
    if (inet_pton(AF_INET6, address.c_str(), parsed.bytes.data()) == 1) {
        parsed.family = AddressFamily::IPv6;
        return parsed;
    }
    return std::nullopt;
}

bool IsAny(const BinaryAddress& address) {
    return std::all_of(address.bytes.begin(), address.bytes.end(), [](unsigned char b) { return b == 0; });
}

bool IsLoopback(const BinaryAddress& address) {
    if (address.family == AddressFamily::IPv4) return address.bytes[0] == 127;
    std::array<unsigned char, 16> loopback{};
    loopback[15] = 1;
    return address.bytes == loopback;
}

}  // namespace

std::string ServiceName(std::string_view identification, std::string_view host) {
    const std::string instrument = Printable(identification);
    std::string name = "meter-cli " + (instrument.empty() ? std::string() : instrument + " ") + "on ";
    name += Printable(host);
    if (name.size() <= MAX_NAME_BYTES) return name;
    std::size_t cut = MAX_NAME_BYTES;
    // Back to the first byte of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return Printable(name);
}

std::vector<std::string> ServiceText(std::string_view identification, std::string_view version) {
    const std::string serial = Printable(identification);
    return {"txtvers=1", "Manufacturer=meter", "Model=meter-cli", "SerialNumber=" + (serial.empty() ? "0" : serial),
            "FirmwareVersion=" + Printable(version)};
}

std::optional<AnnounceScope> ScopeOfListenAddress(std::string_view listenAddress,
                                                  const std::vector<NetworkAddress>& addresses) {
    const std::optional<BinaryAddress> listen = Parse(listenAddress);
    if (!listen) return std::nullopt;
    AnnounceScope scope{{}, listen->family};
    if (IsAny(*listen)) {
        scope.interfaces.push_back(ALL_INTERFACES);
        return scope;
    }
    // A loopback address is reached through the loopback interface whichever address of its range it is:
    // announced there, it is found on this computer alone, which is where it can be reached from.
    const bool loopback = IsLoopback(*listen);
    for (const NetworkAddress& entry : addresses) {
        const std::optional<BinaryAddress> address = Parse(entry.address);
        if (!address) continue;
        if (loopback ? !entry.loopback : !(*address == *listen)) continue;
        if (std::find(scope.interfaces.begin(), scope.interfaces.end(), entry.interfaceIndex) == scope.interfaces.end())
            scope.interfaces.push_back(entry.interfaceIndex);
    }
    if (scope.interfaces.empty()) return std::nullopt;
    return scope;
}

std::vector<NetworkAddress> MachineAddresses() {
    std::vector<NetworkAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !entry->ifa_name) continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = family == AF_INET
                              ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr)
                              : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr);
        if (!inet_ntop(family, raw, text, sizeof text)) continue;
        addresses.push_back({static_cast<int>(if_nametoindex(entry->ifa_name)), text,
                             (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    freeifaddrs(list);
    return addresses;
}

}  // namespace metercli
