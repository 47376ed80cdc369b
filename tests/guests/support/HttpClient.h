// A small HTTP/1.1 client over a plain socket, for driving the guests' server
// with exactly the bytes a test wants, well-formed or not. Loopback only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarnu::test {

struct HttpReply {
    int status = 0; // 0: the connection ended without an answer
    std::string head;
    std::string body;

    std::optional<std::string> Header(std::string_view name) const;
};

// One TCP connection from a loopback source address of the test's choice
// (127.0.0.1 .. 127.255.255.254, to 127.0.0.1; or "::1", to ::1), so limits
// per address can be tried.
class HttpConnection {
  public:
    HttpConnection(std::uint16_t port, const std::string& source = "127.0.0.1");
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool Connected() const noexcept { return fd_ >= 0; }
    // False once the server has closed the connection.
    bool Send(std::string_view bytes);
    // Reads one answer (head and Content-Length body) or until the end.
    HttpReply Receive(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The bytes up to and with the marker; empty when it does not come in time.
    std::string ReadUntil(std::string_view marker,
                          std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The data of the next Server-Sent Event (of one line), after the head.
    std::optional<std::string> NextEvent(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Whether the server closed the connection within the limit.
    bool ClosedWithin(std::chrono::milliseconds limit);

  private:
    int fd_ = -1;
    std::string buffer_;
};

// A request with its Host header (the address connected to) and the body's
// length, on a new connection.
HttpReply Http(std::uint16_t port, const std::string& method, const std::string& target,
               const std::string& body = "", const std::string& extraHeaders = "",
               const std::string& source = "127.0.0.1");
// Raw bytes on a new connection.
HttpReply RawHttp(std::uint16_t port, std::string_view bytes,
                  const std::string& source = "127.0.0.1");

} // namespace zarnu::test
