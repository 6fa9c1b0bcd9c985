#pragma once

// What serve tells the network about itself over DNS-SD: the name a browser lists, the TXT records lab
// software reads, and the interfaces the announcement belongs on. Plain data; the announcing is
// service_announcer.h's.

// Standard
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace metercli {

// The DNS-SD type of a SCPI server on a raw TCP socket, as instruments announce it.
inline constexpr std::string_view SCPI_RAW_SERVICE = "_scpi-raw._tcp";

// An interface of this computer and one of its addresses, in the text inet_ntop gives.
struct NetworkAddress {
    int interfaceIndex = 0;
    std::string address;
    bool loopback = false;
};

enum class AddressFamily { Any, IPv4, IPv6 };

// Where the announcement goes: every interface (ALL_INTERFACES) or the given ones, in one family or both.
inline constexpr int ALL_INTERFACES = -1;
struct AnnounceScope {
    std::vector<int> interfaces;
    AddressFamily family = AddressFamily::Any;
};

// What serve is announced with; the name is made once the host's name on the network is known.
struct ServiceAnnouncement {
    std::string identification;  // the instrument's, as *IDN? gives it
    std::string version;
    std::uint16_t port = 0;
    AnnounceScope scope;
};

// "meter-cli IDENTIFICATION on HOST", cut to the 63 bytes a DNS label holds without splitting a character.
[[nodiscard]] std::string ServiceName(std::string_view identification, std::string_view host);

// The fields of *IDN? as the TXT keys instruments announce them with.
[[nodiscard]] std::vector<std::string> ServiceText(std::string_view identification, std::string_view version);

// The interfaces a server listening on `listenAddress` ("0.0.0.0", "::", "127.0.0.1", "localhost", an
// address of this computer) can be reached on: those the network may be told of. Empty when the address is
// none of `addresses`.
[[nodiscard]] std::optional<AnnounceScope> ScopeOfListenAddress(std::string_view listenAddress,
                                                               const std::vector<NetworkAddress>& addresses);

// This computer's interfaces and their addresses.
[[nodiscard]] std::vector<NetworkAddress> MachineAddresses();

}  // namespace metercli
