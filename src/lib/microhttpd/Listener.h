#pragma once

#include <cstdint>
#include <string>

namespace zarnu::mhd {

// Why a server could not start: the errno code (EINVAL for an address that is
// neither an IPv4 nor an IPv6 address) and the system's words for it.
struct StartError {
    int code = 0;
    std::string text;
};

// The error with the system's words for code, safe to make on any thread.
StartError SystemError(int code);

// A listening TCP socket of our own, so a port in use is told as such rather
// than as a general start failure.
class Listener {
  public:
    // Binds address:port (port 0: any free one), address in IPv4 or IPv6
    // form ("::" takes IPv4 as well); on failure Valid() is false and Error()
    // says why.
    Listener(const std::string& address, std::uint16_t port);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Valid() const noexcept { return fd_ >= 0; }
    const StartError& Error() const noexcept { return error_; }
    std::uint16_t Port() const noexcept { return port_; }
    int Family() const noexcept { return family_; } // AF_INET or AF_INET6
    // Hands the socket over to whoever closes it from now on.
    int Release() noexcept;

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    int family_ = 0;
    StartError error_;
};

} // namespace zarnu::mhd
