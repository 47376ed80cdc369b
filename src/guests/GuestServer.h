#pragma once

#include "guests/GuestCover.h"
#include "guests/GuestPresence.h"
#include "guests/GuestWishes.h"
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

struct GuestWishRequest {
    std::int32_t title = -1; // the place the search gave
    std::string guest;
    std::string address;
};

struct GuestVoteReply {
    bool registered = false;
    std::string reason; // why not
    int myVote = 0;
};

// The guests' page and its interface: GET / (the page), GET /api/status,
// GET /api/events (the status pushed as Server-Sent Events), GET /api/cover (the current title's
// picture), GET /api/search and POST /api/wish (the guests' wishes) and POST /api/vote, each only
// with the access code as query parameter k and a Host of this machine. A vote counts only from a
// browser that has the guest's cookie, as JSON, and not from another site.
class GuestServer {
  public:
    using Answer = std::function<void(GuestVoteReply)>;
    // Called on the server's thread; the answer may come from any thread.
    using VoteSink = std::function<void(GuestVoteRequest, Answer)>;
    using Clock = std::function<RateLimit::TimePoint()>;
    // The guests' search and wishes, each answered on the GUI thread like
    // votes; the answer may come from any thread. A wish is answered with
    // the refusal's words, empty when it was taken.
    using SearchSink =
        std::function<void(std::string query, std::function<void(std::vector<GuestFound>)>)>;
    using WishSink = std::function<void(GuestWishRequest, std::function<void(std::string)>)>;
    // Searches from one address in any second.
    static constexpr std::size_t kSearchesPerSecond = 2;

    static constexpr std::size_t kRequestsPerSecond = 10;
    static constexpr const char* kCookie = "zarnu_guest";

    struct Options {
        mhd::Endpoint endpoint;
        mhd::Limits limits;
        std::string token;
        std::string host;  // the name in the guests' address, beside the machine's own
        Clock clock;       // empty: the steady clock
        SearchSink search; // empty: no search (404)
        WishSink wish;     // empty: no wishes (404)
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
    void Search(const mhd::Request& request, const std::string& guest, bool newGuest,
                mhd::Daemon::Reply reply);
    void Wish(const mhd::Request& request, const std::string& guest, bool newGuest,
              mhd::Daemon::Reply reply);

    Options options_;
    const GuestBoard& board_;
    VoteSink sink_;
    std::vector<std::string> names_; // what the Host header may name
    std::mutex rateMutex_;           // guards the two below
    RateLimit rate_{kRequestsPerSecond};
    RateLimit searchRate_{kSearchesPerSecond};
    GuestPresence presence_;
    GuestCovers covers_;
    std::unique_ptr<mhd::Daemon> daemon_;
};

} // namespace zarnu
