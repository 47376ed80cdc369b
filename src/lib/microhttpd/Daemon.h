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
    unsigned connections = 128;
    unsigned connectionsPerAddress = 8;
    std::size_t headerBytes = 8192; // request line and header lines
    std::size_t bodyBytes = 1024;
    // A connection that sends nothing, or whose request is not complete,
    // this long after it began is cut.
    std::chrono::milliseconds timeout{10000};
};

struct Endpoint {
    std::string address = "0.0.0.0"; // IPv4, dotted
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

    struct State;

  private:
    Daemon() = default;

    std::shared_ptr<State> state_;
    std::uint16_t port_ = 0;
};

} // namespace zarnu::mhd
