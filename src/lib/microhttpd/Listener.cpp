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
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &in.sin_addr) != 1) {
        error_ = SystemError(EINVAL);
        return;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = SystemError(errno);
        return;
    }
    // A restart must not wait for the previous run's connections to time out.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A queue as long as the system allows: a crowd arriving at once waits
    // there only until the server takes it up, never refused.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        error_ = SystemError(errno);
        close(fd);
        return;
    }
    socklen_t length = sizeof in;
    getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length);
    port_ = ntohs(in.sin_port);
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
