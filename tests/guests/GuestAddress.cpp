// The guests' address in the QR code and where the server listens for it.
#include "guests/GuestAddress.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

// A colon parts host from port in a URL, so an IPv6 host, full of colons itself, needs brackets to
// keep the port readable. IPv4 hosts and names stay bare.
TEST(GuestAddress, IPv6HostsStandInBrackets) {
    struct Case {
        const char* host;
        const char* address;
    } const cases[] = {
        {"192.168.1.20", "http://192.168.1.20:8080/?k=abc"},
        {"party.local", "http://party.local:8080/?k=abc"},
        {"::1", "http://[::1]:8080/?k=abc"},
        {"fd00:1:2::20", "http://[fd00:1:2::20]:8080/?k=abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuestAddress(c.host, 8080, "abc"), c.address) << c.host;
}

TEST(GuestAddress, AnAddressAsHostKeepsTheServerToItANameTakesEveryAddress) {
    EXPECT_EQ(ListenAddressFor("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ListenAddressFor("::1"), "::1");
    EXPECT_EQ(ListenAddressFor("fd00:1:2::20"), "fd00:1:2::20");
    // The empty host is treated like a name. Either wildcard passes, so the check holds whichever
    // of the two the function picks.
    for (const char* name : {"", "party.local"}) {
        const std::string all = ListenAddressFor(name);
        EXPECT_TRUE(all == "::" || all == "0.0.0.0") << all;
    }
}

} // namespace
} // namespace zarnu
