#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarnu {

// The machine's first IPv4 address that is up and not a loopback one; empty
// when there is none.
std::string FirstNetworkAddress();

// Where the guests' server listens: the host itself when it is an IPv4 or
// IPv6 address (so a loopback host keeps the server on the machine), else
// every address of both families ("::"; "0.0.0.0" without IPv6).
std::string ListenAddressFor(const std::string& host);

// http://HOST:PORT/?k=TOKEN, HOST the given host or else FirstNetworkAddress()
// (empty when neither gives one), an IPv6 address in brackets.
std::string GuestAddress(const std::string& host, std::int32_t port, const std::string& token);

// The names a guest's browser may use for this machine: the configured host,
// every address of the machine's interfaces (IPv6 ones without their zone),
// "localhost", the machine's name and that name in ".local".
std::vector<std::string> ServerNames(const std::string& host);

} // namespace zarnu
