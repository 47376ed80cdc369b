#include "lib/microhttpd/Listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarnu::mhd {

StartError SystemError(int code) {
    char buffer[256];
    // The GNU variant: returns the text, in buffer or in static storage.
    return {code, ::strerror_r(code, buffer, sizeof buffer)};
}

Listener::Listener(const std::string& address, std::uint16_t port) {
    sockaddr_storage storage{};
    socklen_t size = 0;
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        size = sizeof *in4;
    } else if (inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        size = sizeof *in6;
    } else {
        error_ = SystemError(EINVAL);
        return;
    }
    const int family = storage.ss_family;
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = SystemError(errno);
        return;
    }
    // A restart must not wait for the previous run's connections to time out.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // "::" takes IPv4 too, whatever the system's default.
    if (family == AF_INET6) {
        const int off = 0;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    // A queue as long as the system allows: a crowd arriving at once waits
    // there only until the server takes it up, never refused.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&storage), size) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        error_ = SystemError(errno);
        close(fd);
        return;
    }
    socklen_t length = sizeof storage;
    getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    port_ = ntohs(family == AF_INET6 ? in6->sin6_port : in4->sin_port);
    family_ = family;
    fd_ = fd;
}

Listener::~Listener() {
    if (fd_ >= 0)
        close(fd_);
}

int Listener::Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

} // namespace zarnu::mhd
