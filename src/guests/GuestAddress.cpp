/*
 * Works out the addresses the guests' server listens on, is reached by and answers to.
 * GuestAddress builds the link from the configured host or, without one, from FirstNetworkAddress;
 * ListenAddressFor and ServerNames take the same host. The functions share no state and query the
 * system afresh at each call, so a result can differ once the network changes.
 */
#include "guests/GuestAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarnu {

std::string FirstNetworkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::string found;
    for (const ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        // An interface may come without an address, so the null check has to stand before the
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
            (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        // Catches loopback addresses on interfaces that lack the loopback flag. After ntohl the
        // top byte is the first number of the address, so one that starts with 10 gives 10 and
        // passes.
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            found = text;
    }
    // The text was copied into found, so the list can go.
    freeifaddrs(list);
    return found;
}

// Unlike FirstNetworkAddress this keeps loopback addresses and interfaces that are down. The list
// may hold duplicates, and IPv6 addresses stand without brackets.
std::vector<std::string> ServerNames(const std::string& host) {
    std::vector<std::string> names{"localhost"};
    if (!host.empty())
        names.push_back(host);
    char machine[256] = {};
    // One byte less than the zero-filled buffer, so the name stays terminated even when it is cut.
    if (gethostname(machine, sizeof machine - 1) == 0 && machine[0] != '\0') {
        names.emplace_back(machine);
        names.push_back(std::string(machine) + ".local");
    }
    ifaddrs* list = nullptr;
    // Without the interface list the names gathered so far still count.
    if (getifaddrs(&list) != 0)
        return names;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (i->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                names.emplace_back(text);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            if (inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text))
                names.emplace_back(text);
        }
    }
    freeifaddrs(list);
    return names;
}

std::string ListenAddressFor(const std::string& host) {
    in_addr parsed{};
    in6_addr parsed6{};
    // Only a complete numeric address parses; a host name or an empty host falls through to the
    // wildcard.
    if (inet_pton(AF_INET, host.c_str(), &parsed) == 1 ||
        inet_pton(AF_INET6, host.c_str(), &parsed6) == 1)
        return host;
    // Every address of both families where the machine has IPv6, else IPv4's.
    const int probe = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return "0.0.0.0";
    close(probe);
    return "::";
}

std::string GuestAddress(const std::string& host, std::int32_t port, const std::string& token) {
    std::string name = host.empty() ? FirstNetworkAddress() : host;
    if (name.empty())
        return {};
    // An IPv6 address stands in brackets, or its colons would read as the port's.
    if (name.find(':') != std::string::npos)
        name = "[" + name + "]";
    // The token goes in unencoded, so it must consist of characters that may stand in a URL query.
    return "http://" + name + ":" + std::to_string(port) + "/?k=" + token;
}

} // namespace zarnu
