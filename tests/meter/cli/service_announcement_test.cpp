/*
 * Pins down how the meter describes itself to network browsers, using fixed inputs and no network.
 * One part builds the display name from the instrument's identification and the host, cleaned and
 * held to a length limit. Another turns identification and version into text records. The last
 * maps a listen address to the interfaces and address family to announce on, given a list of the
 * machine's addresses.
 */
#include "cli/service_announcement.h"

#include <gtest/gtest.h>

namespace metercli {
namespace {

constexpr std::size_t DNS_LABEL_BYTES = 63;

TEST(ServiceAnnouncement, TheNameIsTheInstrumentAndTheHost) {
    EXPECT_EQ(ServiceName("SIM 1.0", "bench-pc"), "meter-cli SIM 1.0 on bench-pc");
    // Zeros and line ends from the instrument's identification do not reach a browser's list.
    EXPECT_EQ(ServiceName(std::string("AFM\0\0", 5) + "\r\n", "pc"), "meter-cli AFM on pc");
    // An empty identification drops out together with its space, so no double space is left.
    EXPECT_EQ(ServiceName("", "pc"), "meter-cli on pc");
}

TEST(ServiceAnnouncement, ALongNameFitsADnsLabelWithoutSplittingACharacter) {
    // "ü" is two bytes; the cut at 63 bytes falls between them for one of these two lengths.
    for (const std::size_t pad : {std::size_t{45}, std::size_t{46}}) {
        // The prefix "meter-cli SIM on " takes 17 bytes. With 45 h's the first ü would fill bytes
        // 63 and 64, so the name stops at 62; with 46 the h's end exactly at 63.
        const std::string host = std::string(pad, 'h') + "üüüüüüüüüü";
        const std::string name = ServiceName("SIM", host);
        EXPECT_LE(name.size(), DNS_LABEL_BYTES) << pad;
        EXPECT_GE(name.size(), DNS_LABEL_BYTES - 1) << pad;
        // A UTF-8 lead byte has both top bits set, so a name ending in one has lost the rest of
        // its character.
        EXPECT_NE(static_cast<unsigned char>(name.back()) & 0xC0, 0xC0) << "a character cut in two at " << pad;
        EXPECT_EQ(name.rfind("meter-cli SIM on ", 0), 0U);
    }
}

TEST(ServiceAnnouncement, TheTextRecordsAreTheIdentificationsFields) {
    EXPECT_EQ(ServiceText("SIM 1.0", "1.30.2"),
              (std::vector<std::string>{"txtvers=1", "Manufacturer=meter", "Model=meter-cli", "SerialNumber=SIM 1.0",
                                        "FirmwareVersion=1.30.2"}));
    EXPECT_EQ(ServiceText("", "1.0")[3], "SerialNumber=0");
}

TEST(ServiceAnnouncement, TheScopeIsWhereTheListenAddressIsReached) {
    const std::vector<NetworkAddress> machine{{1, "127.0.0.1", true},
                                              {1, "::1", true},
                                              {2, "192.0.2.2", false},
                                              {2, "fd00::2", false},
                                              {3, "198.51.100.7", false}};
    struct Case {
        std::string_view listen;
        std::optional<AnnounceScope> scope;
    };
    const Case cases[] = {
        {"0.0.0.0", AnnounceScope{{ALL_INTERFACES}, AddressFamily::IPv4}},
        {"::", AnnounceScope{{ALL_INTERFACES}, AddressFamily::IPv6}},
        // Loopback is found on this computer only, where it can be reached from.
        {"127.0.0.1", AnnounceScope{{1}, AddressFamily::IPv4}},
        {"localhost", AnnounceScope{{1}, AddressFamily::IPv4}},
        {"127.0.0.2", AnnounceScope{{1}, AddressFamily::IPv4}},
        {"::1", AnnounceScope{{1}, AddressFamily::IPv6}},
        {"192.0.2.2", AnnounceScope{{2}, AddressFamily::IPv4}},
        {"fd00:0::2", AnnounceScope{{2}, AddressFamily::IPv6}},
        {"198.51.100.7", AnnounceScope{{3}, AddressFamily::IPv4}},
        {"203.0.113.1", std::nullopt},
        {"bench-pc", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<AnnounceScope> scope = ScopeOfListenAddress(c.listen, machine);
        // A mismatch ends the test here, so past the next line both optionals hold a value.
        ASSERT_EQ(scope.has_value(), c.scope.has_value()) << c.listen;
        if (!scope) continue;
        EXPECT_EQ(scope->interfaces, c.scope->interfaces) << c.listen;
        EXPECT_EQ(scope->family, c.scope->family) << c.listen;
    }
}

}  // namespace
}  // namespace metercli
