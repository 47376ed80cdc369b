#pragma once

#include "lib/microhttpd/Listener.h"
#include "lib/microhttpd/Message.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zarnu::mhd {

// The limits a server exposed to a shared network keeps.
struct Limits {
    // As many as the descriptor limit allows (raised to its hard limit):
    // when they are all open, the one that has waited longest without
    // completing a request is closed for the newcomer.
    unsigned connections = 1024;
    unsigned connectionsPerAddress = 8;
    std::size_t headerBytes = 8192; // request line and header lines
    std::size_t bodyBytes = 1024;
    // A connection whose request is not complete this long after it began
    // is cut.
    std::chrono::milliseconds timeout{10000};
    // A kept-alive connection that starts no new request this long after
    // its last answer is closed.
    std::chrono::milliseconds idle{15000};
};

struct Endpoint {
    std::string address = "0.0.0.0"; // IPv4 dotted or IPv6; "::" for both
    std::uint16_t port = 0;          // 0: any free port
};

// An embedded HTTP server with its own polling thread. Requests that break a
// limit are answered (431, 413) or cut before the handler sees them.
class Daemon {
  public:
    // Answers the request; callable from any thread, once. A request whose
    // reply is not given while the handler runs waits without holding the
    // daemon's thread.
    using Reply = std::function<void(Response)>;
    // Runs on the daemon's thread.
    using Handler = std::function<void(const Request&, Reply)>;

    // Binds and starts; nullptr with the reason in error on failure.
    static std::unique_ptr<Daemon> Start(const Endpoint& endpoint, const Limits& limits,
                                         Handler handler, StartError& error);
    // Answers requests still waiting with 503 and stops the thread.
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    std::uint16_t Port() const noexcept { return port_; }
    // How many connections are served at once after the descriptor limit.
    unsigned Connections() const noexcept;
    // Lets every waiting stream ask its source again; from any thread.
    void WakeStreams();

    struct State;
    struct Stream;

  private:
    Daemon() = default;

    std::shared_ptr<State> state_;
    std::uint16_t port_ = 0;
};

} // namespace zarnu::mhd
