/*
 * Speaks HTTP to a local server over blocking sockets, with poll guarding each read by a deadline.
 * A connection keeps the bytes it has received but not yet handed out in one buffer, which the
 * reading methods share: each takes its part from the front and leaves the rest for the next call.
 * That is how an answer's head can be read first and the events after it. Http builds a request
 * and passes it to RawHttp, which opens a connection, sends, and reads one answer.
 */
#include "guests/support/HttpClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarnu::test {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until end, never below 0: poll takes a negative timeout as "wait forever", so
// a deadline already passed would otherwise hang the test.
int RemainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

// Starts at the first line break, so the status line is never taken for a header. The name must
// fill the line exactly up to the colon, so "Content" does not match "Content-Length". The first
// match wins, and its value comes back without leading blanks.
std::optional<std::string> HttpReply::Header(std::string_view name) const {
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon == name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) {
            std::size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            return line.substr(v);
        }
        // On the last line end may be npos, which also ends the loop.
        at = end;
    }
    return std::nullopt;
}

// Leaves fd_ at -1 when any step fails, which Connected reports; nothing is thrown.
HttpConnection::HttpConnection(std::uint16_t port, const std::string& source) {
    // An IPv6 source talks to ::1, any other to 127.0.0.1.
    const bool v6 = source.find(':') != std::string::npos;
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Zeroed storage leaves the source port at 0, so bind fixes only the address and the system
    // picks a free port.
    sockaddr_storage from{};
    sockaddr_storage to{};
    socklen_t size;
    if (v6) {
        auto* f = reinterpret_cast<sockaddr_in6*>(&from);
        auto* t = reinterpret_cast<sockaddr_in6*>(&to);
        f->sin6_family = t->sin6_family = AF_INET6;
        inet_pton(AF_INET6, source.c_str(), &f->sin6_addr);
        inet_pton(AF_INET6, "::1", &t->sin6_addr);
        t->sin6_port = htons(port);
        size = sizeof(sockaddr_in6);
    } else {
        auto* f = reinterpret_cast<sockaddr_in*>(&from);
        auto* t = reinterpret_cast<sockaddr_in*>(&to);
        f->sin_family = t->sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &f->sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &t->sin_addr);
        t->sin_port = htons(port);
        size = sizeof(sockaddr_in);
    }
    // Binding must come before connecting, as connect would otherwise choose the source address
    // itself. On failure the socket is closed here because the destructor only closes what fd_
    // holds.
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), size) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), size) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

HttpConnection::~HttpConnection() {
    if (fd_ >= 0)
        close(fd_);
}

bool HttpConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program. send may take only part of the bytes, so the loop goes
        // on with the remainder.
        const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

HttpReply HttpConnection::Receive(std::chrono::milliseconds limit) {
    // The limit covers the whole answer, not each wait: a server that trickles bytes does not
    // extend it.
    const auto end = Clock::now() + limit;
    HttpReply reply;
    std::optional<std::size_t> want;
    bool closed = false;
    for (;;) {
        const std::size_t headEnd = buffer_.find("\r\n\r\n");
        if (headEnd != std::string::npos && !want) {
            // The head keeps the line break of its last header but not the blank line. With
            // headEnd 40 and a length of 5, the head is 42 bytes, want is 49, and the body is the
            // 5 bytes from 44 on.
            reply.head = buffer_.substr(0, headEnd + 2);
            // "HTTP/1.1 " is nine characters long, so the status code starts at offset 9.
            if (reply.head.rfind("HTTP/1.", 0) == 0 && reply.head.size() > 12)
                reply.status = std::atoi(reply.head.c_str() + 9);
            const auto length = reply.Header("Content-Length");
            // Without a Content-Length the answer ends with its head. Whatever follows, such as an
            // event stream, stays in the buffer for the next read.
            want = headEnd + 4 + (length ? std::stoul(*length) : 0);
        }
        if (want && buffer_.size() >= *want) {
            reply.body = buffer_.substr(reply.head.size() + 2, *want - reply.head.size() - 2);
            buffer_.erase(0, *want);
            return reply;
        }
        // Checked only after the buffer was looked at once more, so an answer that arrived just
        // before the close still counts.
        if (closed || fd_ < 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, RemainingMs(end)) <= 0)
            break;
        char chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            closed = true;
        else
            buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    // No complete head means status 0. If only the body fell short, head and status are kept and
    // the body stays empty.
    if (!want)
        reply.status = 0;
    return reply;
}

std::string HttpConnection::ReadUntil(std::string_view marker, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        // The buffer is searched before any waiting, as the marker may have come with earlier
        // bytes. On a timeout the bytes read so far stay there for a later call.
        if (const std::size_t at = buffer_.find(marker); at != std::string::npos) {
            std::string part = buffer_.substr(0, at + marker.size());
            buffer_.erase(0, at + marker.size());
            return part;
        }
        if (fd_ < 0)
            return {};
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, RemainingMs(end)) <= 0)
            return {};
        char chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return {};
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> HttpConnection::NextEvent(std::chrono::milliseconds limit) {
    // An event ends with a blank line. For "data: hi\n\n", 10 bytes, the result is 10 - 6 - 2 = 2
    // bytes, "hi". A block without data, such as a comment, is used up and gives nullopt.
    const std::string part = ReadUntil("\n\n", limit);
    const std::size_t data = part.find("data: ");
    if (data == std::string::npos)
        return std::nullopt;
    return part.substr(data + 6, part.size() - data - 6 - 2);
}

// Reads until the peer closes or the connection fails, both of which count as closed. Bytes that
// arrive meanwhile are kept for the other reading methods.
bool HttpConnection::ClosedWithin(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, RemainingMs(end)) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return true;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// Each line in extraHeaders must bring its own "\r\n", since the text is inserted as it is. A POST
// states its length even for an empty body.
HttpReply Http(std::uint16_t port, const std::string& method, const std::string& target,
               const std::string& body, const std::string& extraHeaders,
               const std::string& source) {
    const std::string host = source.find(':') != std::string::npos ? "[::1]" : "127.0.0.1";
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" +
                          "Connection: close\r\n" + extraHeaders;
    if (!body.empty() || method == "POST")
        request +=
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n";
    return RawHttp(port, request + "\r\n" + body, source);
}

HttpReply RawHttp(std::uint16_t port, std::string_view bytes, const std::string& source) {
    HttpConnection c(port, source);
    if (!c.Connected())
        return {};
    // A server may answer before it read everything, and then stop reading.
    c.Send(bytes);
    return c.Receive();
}

} // namespace zarnu::test
