#pragma once

#include "guests/GuestCover.h"
#include "guests/GuestPresence.h"
#include "guests/RateLimit.h"
#include "lib/microhttpd/Daemon.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zarnu {

class GuestBoard;

struct GuestVoteRequest {
    std::uint64_t run = 0;
    int vote = 0;
    std::string guest;   // the browser's id
    std::string address; // where the request came from
    int present = 0;     // the guests seen in the last ten minutes, this one among them
};

struct GuestVoteReply {
    bool registered = false;
    std::string reason; // why not
    int myVote = 0;
};

// The guests' page and its interface: GET / (the page), GET /api/status,
// GET /api/events (the status pushed as Server-Sent Events), GET /api/cover (the current title's
// picture) and POST /api/vote, each only with the
// access code as query parameter k and a Host of this machine. A vote counts only from a browser
// that has the guest's cookie, as JSON, and not from another site.
class GuestServer {
  public:
    using Answer = std::function<void(GuestVoteReply)>;
    // Called on the server's thread; the answer may come from any thread.
    using VoteSink = std::function<void(GuestVoteRequest, Answer)>;
    using Clock = std::function<RateLimit::TimePoint()>;

    static constexpr std::size_t kRequestsPerSecond = 10;
    static constexpr const char* kCookie = "zarnu_guest";

    struct Options {
        mhd::Endpoint endpoint;
        mhd::Limits limits;
        std::string token;
        std::string host; // the name in the guests' address, beside the machine's own
        Clock clock;      // empty: the steady clock
    };

    // nullptr with the reason in error when the port cannot be opened.
    static std::unique_ptr<GuestServer> Start(const Options& options, const GuestBoard& board,
                                              VoteSink sink, std::string& error);
    ~GuestServer();

    std::uint16_t Port() const noexcept;
    // How many phones may be connected at once.
    unsigned Connections() const noexcept;
    // The board changed: every open event stream sends the new status.
    void Wake();

  private:
    GuestServer(const Options& options, const GuestBoard& board, VoteSink sink);
    void Handle(const mhd::Request& request, const mhd::Daemon::Reply& reply) noexcept;
    void Route(const mhd::Request& request, const mhd::Daemon::Reply& reply);
    void Vote(const mhd::Request& request, const std::string& guest, bool newGuest, int present,
              mhd::Daemon::Reply reply);
    mhd::Response Cover(const mhd::Request& request);

    Options options_;
    const GuestBoard& board_;
    VoteSink sink_;
    std::vector<std::string> names_; // what the Host header may name
    std::mutex rateMutex_;           // guards the two below
    RateLimit rate_{kRequestsPerSecond};
    GuestPresence presence_;
    GuestCovers covers_;
    std::unique_ptr<mhd::Daemon> daemon_;
};

} // namespace zarnu
