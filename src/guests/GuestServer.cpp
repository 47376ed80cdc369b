/*
 * Answers the guests' HTTP requests from the board and hands searches, wishes and votes to the
 * owner's callbacks. The daemon calls Handle, which catches faults around Route; Route checks
 * rate, host and access code in that order before it looks at the path. Status, events and picture
 * are answered at once, while the other three keep the reply in a callback that may run later on
 * another thread. The rate tables and the presence table share rateMutex_, and the board must
 * outlive the server and its event streams.
 */
#include "guests/GuestServer.h"

#include "guests/GuestAddress.h"
#include "guests/GuestBoard.h"
#include "guests/GuestCover.h"
#include "guests/GuestPage.h"
#include "guests/GuestRequestChecks.h"
#include "guests/GuestToken.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace zarnu {

namespace {

using nlohmann::json;

constexpr const char* kJson = "application/json; charset=utf-8";

mhd::Response Text(unsigned status, std::string body) {
    mhd::Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

mhd::Response Json(unsigned status, const json& value) {
    mhd::Response r;
    r.status = status;
    r.contentType = kJson;
    // Tags may carry broken UTF-8: it is replaced rather than refused.
    r.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

mhd::Response Error(unsigned status, std::string_view reason) {
    return Json(status, json{{"error", reason}});
}

json TitleJson(const GuestTitle& t) {
    return json{{"title", t.title}, {"rating", t.rating}};
}

// The guest's own wish goes out as its text, found by its title number among the shown wishes; it
// stays empty when none of them has that number. A cover of 0 tells the page that there is no
// picture.
json StatusJson(const GuestStatus& s) {
    json recent = json::array();
    for (const GuestTitle& t : s.recent)
        recent.push_back(TitleJson(t));
    json wishes = json::array();
    std::string myWish;
    for (const GuestWishShown& w : s.wishes) {
        wishes.push_back(json{{"title", w.text}, {"count", w.count}});
        if (w.title == s.myWish)
            myWish = w.text;
    }
    // The picture goes by the run it belongs to, never by its file's name.
    return json{{"run", s.run},
                {"title", s.current.title},
                {"rating", s.current.rating},
                {"elapsed", s.elapsed},
                {"length", s.length},
                {"paused", s.paused},
                {"myVote", s.myVote},
                {"cover", s.coverFile.empty() ? 0 : s.run},
                {"recent", std::move(recent)},
                {"wishesOn", s.wishesOn},
                {"wishes", std::move(wishes)},
                {"myWish", std::move(myWish)}};
}

// The status pushed to one guest's page whenever the board changes: one
// event per change, each the JSON of GET /api/status.
class StatusStream : public mhd::BodySource {
  public:
    StatusStream(const GuestBoard& board, std::string guest, std::string address)
        : board_(board), guest_(std::move(guest)), address_(std::move(address)) {}

    std::optional<std::string> Next() override {
        // The version starts at 0 and the board's at 1, so the first call yields the status at
        // once. ReadNewer moves version_ forward; changes that pile up between two calls therefore
        // give one event with the latest status.
        const std::optional<GuestStatus> status = board_.ReadNewer(guest_, address_, version_);
        if (!status)
            return std::string();
        // Only the first event carries the retry field, which tells the browser to wait two
        // seconds before it reconnects after a break.
        std::string event = first_ ? "retry: 2000\n" : "";
        first_ = false;
        event += "data: ";
        // The dump has no indentation and JSON escapes line breaks inside strings, so the status
        // always fits one data line; the blank line after it ends the event.
        event += StatusJson(*status).dump(-1, ' ', false, json::error_handler_t::replace);
        event += "\n\n";
        return event;
    }

  private:
    const GuestBoard& board_;
    const std::string guest_;
    const std::string address_;
    std::uint64_t version_ = 0;
    bool first_ = true;
};

// Every answer: nothing on it runs as script or is taken for another type.
void Secure(mhd::Response& r, const std::string& guest, bool newGuest) {
    r.headers.emplace_back("Content-Security-Policy", GuestPage::Get().policy);
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // An answer that brings its own caching rule, as the picture does, keeps it; a second header
    // would contradict it.
    if (std::none_of(r.headers.begin(), r.headers.end(),
                     [](const auto& h) { return h.first == "Cache-Control"; }))
        r.headers.emplace_back("Cache-Control", "no-store");
    // The cookie goes out only with a new id, so later requests do not extend its day. After that
    // the browser counts as a new guest.
    if (newGuest)
        r.headers.emplace_back("Set-Cookie",
                               std::string(GuestServer::kCookie) + "=" + guest +
                                   "; Path=/; Max-Age=86400; HttpOnly; SameSite=Strict");
}

// Why the server could not start, in the window's words.
std::string StartErrorText(const mhd::StartError& error, const mhd::Endpoint& endpoint) {
    const std::string port = std::to_string(endpoint.port);
    // The codes are errno values; those without a sentence of their own keep the library's text
    // beside address and port.
    switch (error.code) {
    case EADDRINUSE:
        return "Port " + port + " wird schon verwendet";
    case EACCES:
        return "Port " + port + " ist nicht erlaubt";
    case EADDRNOTAVAIL:
        return "Adresse " + endpoint.address + " gibt es auf diesem Rechner nicht";
    case EINVAL:
        return "Ungültige Adresse " + endpoint.address;
    default:
        return "Der Server für die Gäste lässt sich nicht auf " + endpoint.address + ":" + port +
               " starten: " + error.text;
    }
}

} // namespace

std::unique_ptr<GuestServer> GuestServer::Start(const Options& options, const GuestBoard& board,
                                                VoteSink sink, std::string& error) {
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<GuestServer> server(new GuestServer(options, board, std::move(sink)));
    mhd::StartError failure;
    // The callback holds a bare pointer to the server. That works because the server owns the
    // daemon and ends it first in its destructor; Handle and what it calls must not use daemon_,
    // which is still empty while the daemon starts.
    server->daemon_ = mhd::Daemon::Start(
        options.endpoint, options.limits,
        [s = server.get()](const mhd::Request& request, const mhd::Daemon::Reply& reply) noexcept {
            s->Handle(request, reply);
        },
        failure);
    if (!server->daemon_) {
        error = StartErrorText(failure, options.endpoint);
        return nullptr;
    }
    return server;
}

GuestServer::GuestServer(const Options& options, const GuestBoard& board, VoteSink sink)
    : options_(options), board_(board), sink_(std::move(sink)), names_(ServerNames(options.host)) {
    // The two wildcard addresses mean every interface and are no name for a browser to ask for. A
    // specific address is added without brackets, the form HostOfHeader gives for IPv6.
    if (options_.endpoint.address != "0.0.0.0" && options_.endpoint.address != "::")
        names_.push_back(options_.endpoint.address);
    // options_ is the server's own copy, so the default clock does not show up in the caller's
    // options.
    if (!options_.clock)
        options_.clock = [] { return std::chrono::steady_clock::now(); };
}

GuestServer::~GuestServer() {
    // Ended explicitly while the rate tables, the presence table and the picture cache that
    // requests use still exist.
    daemon_.reset(); // no request is handled from here on
}

std::uint16_t GuestServer::Port() const noexcept {
    return daemon_ ? daemon_->Port() : 0;
}

unsigned GuestServer::Connections() const noexcept {
    return daemon_ ? daemon_->Connections() : 0;
}

void GuestServer::Wake() {
    if (daemon_)
        daemon_->WakeStreams();
}

void GuestServer::Handle(const mhd::Request& request, const mhd::Daemon::Reply& reply) noexcept {
    // A fault behind one request must neither reach the server's C callback
    // nor stop it: that request is answered 500 (the first reply counts, so
    // a request answered before the fault keeps its answer) and the next is
    // served as usual.
    try {
        Route(request, reply);
    } catch (...) {
        // Building or sending the 500 can throw as well, for instance when memory runs out. Handle
        // is noexcept, so an exception that left it would end the program.
        try {
            reply(Text(500, "Internal server error\n"));
        } catch (...) {
        }
    }
}

// The order of the checks matters: the rate limit comes first, so requests with a wrong host or
// code use up their address's allowance too, and only those with the right code are counted as
// present.
void GuestServer::Route(const mhd::Request& request, const mhd::Daemon::Reply& reply) {
    const std::string cookie = request.Cookie(kCookie).value_or("");
    // A missing or malformed cookie gets a fresh id, which serves this request even where the
    // answer does not carry it back.
    const bool newGuest = !IsGuestToken(cookie);
    const std::string guest = newGuest ? NewGuestToken() : cookie;
    // Captures by reference, so it may only be called before Route returns. The handlers that
    // answer later take their own copies of the reply and the id.
    auto answer = [&](mhd::Response r) {
        // Strangers and floods get no id.
        Secure(r, guest, newGuest && r.status != 403 && r.status != 429);
        reply(std::move(r));
    };

    const auto now = options_.clock();
    bool allowed;
    {
        // The lock covers just the table; it is released before an answer is built or sent.
        std::lock_guard lock(rateMutex_);
        allowed = rate_.Allow(request.clientAddress, now);
    }
    if (!allowed) {
        mhd::Response r = Text(429, "Too many requests\n");
        r.headers.emplace_back("Retry-After", "1");
        return answer(std::move(r));
    }
    if (!KnownHost(request, names_))
        return answer(Text(403, "Forbidden\n"));
    // Browsers ask for an icon the page lets them load (its picture is an
    // image too): they get none, without the code and without complaint.
    if (request.path == "/favicon.ico")
        return answer(Text(204, ""));
    if (!SameToken(request.Query("k").value_or(""), options_.token))
        return answer(Text(403, "Forbidden\n"));
    int present;
    {
        // Seen comes before Count, so a voter is part of the number and it is at least 1. Other
        // paths do not need the number and pass 0.
        std::lock_guard lock(rateMutex_);
        presence_.Seen(request.clientAddress, now);
        present = request.path == "/api/vote" ? presence_.Count(now) : 0;
    }

    const bool get = request.method == "GET" || request.method == "HEAD";
    auto notAllowed = [&](const char* allow) {
        mhd::Response r = Text(405, "Method not allowed\n");
        r.headers.emplace_back("Allow", allow);
        answer(std::move(r));
    };
    if (request.path == "/") {
        if (!get)
            return notAllowed("GET, HEAD");
        mhd::Response r;
        r.contentType = "text/html; charset=utf-8";
        r.body = GuestPage::Get().html;
        return answer(std::move(r));
    }
    if (request.path == "/api/status") {
        if (!get)
            return notAllowed("GET, HEAD");
        return answer(Json(200, StatusJson(board_.Read(guest, request.clientAddress))));
    }
    if (request.path == "/api/events") {
        // HEAD is refused here, unlike for the other reads: the stream has no end of its own,
        // since Next never returns an empty optional.
        if (request.method != "GET")
            return notAllowed("GET");
        mhd::Response r;
        r.contentType = "text/event-stream; charset=utf-8";
        // The stream keeps the id and address because each guest's status holds that guest's own
        // vote and wish.
        r.stream = std::make_shared<StatusStream>(board_, guest, request.clientAddress);
        return answer(std::move(r));
    }
    if (request.path == "/api/cover") {
        if (!get)
            return notAllowed("GET, HEAD");
        return answer(Cover(request));
    }
    // With no search callback set, the path falls through to the 404 at the end, whatever the
    // method; the wish path below does the same.
    if (request.path == "/api/search" && options_.search) {
        if (!get)
            return notAllowed("GET, HEAD");
        return Search(request, guest, newGuest, reply);
    }
    if (request.path == "/api/wish" && options_.wish) {
        if (request.method != "POST")
            return notAllowed("POST");
        return Wish(request, guest, newGuest, reply);
    }
    if (request.path == "/api/vote") {
        if (request.method != "POST")
            return notAllowed("POST");
        return Vote(request, guest, newGuest, present, reply);
    }
    answer(Text(404, "Not found\n"));
}

mhd::Response GuestServer::Cover(const mhd::Request& request) {
    const std::string file = board_.CoverFile();
    // The shared pointer keeps this picture alive for the answer even if another request replaces
    // the cached one meanwhile. A file that cannot be read ends in the same 404 as a title without
    // a picture.
    const std::shared_ptr<const GuestCoverImage> cover = file.empty() ? nullptr : covers_.For(file);
    if (!cover)
        return Text(404, "No picture\n");
    mhd::Response r;
    r.headers.emplace_back("ETag", cover->etag);
    // Kept by the phone, asked again each time: the run's picture stays.
    r.headers.emplace_back("Cache-Control", "private, no-cache");
    // Only an exact match of the single tag gives 304; a list of tags or a weak one gets the whole
    // picture again.
    if (request.Header("If-None-Match").value_or("") == cover->etag) {
        r.status = 304;
        return r;
    }
    r.contentType = cover->contentType;
    r.body = cover->bytes;
    return r;
}

void GuestServer::Search(const mhd::Request& request, const std::string& guest, bool newGuest,
                         mhd::Daemon::Reply reply) {
    bool allowed;
    {
        std::lock_guard lock(rateMutex_);
        // A search has already passed the general limit in Route and must also pass this narrower
        // one: the third search from one address within a second is refused, although ten requests
        // would be allowed.
        allowed = searchRate_.Allow(request.clientAddress, options_.clock());
    }
    if (!allowed) {
        mhd::Response r = Text(429, "Too many searches\n");
        r.headers.emplace_back("Retry-After", "1");
        Secure(r, guest, false);
        return reply(std::move(r));
    }
    // The callback owns the reply and the id, since it may run after this method and the request
    // are gone. A missing q is passed on as an empty query.
    options_.search(request.Query("q").value_or(""), [reply = std::move(reply), guest, newGuest](
                                                         const std::vector<GuestFound>& found) {
        json list = json::array();
        for (const GuestFound& f : found)
            list.push_back(json{{"id", f.title}, {"title", f.text}});
        mhd::Response r = Json(200, json{{"found", std::move(list)}});
        Secure(r, guest, newGuest);
        reply(std::move(r));
    });
}

void GuestServer::Wish(const mhd::Request& request, const std::string& guest, bool newGuest,
                       mhd::Daemon::Reply reply) {
    // Uses the reply by reference, so it must not be called once the reply has moved into the
    // callback below. It sends no cookie: a guest gets the id by loading the page.
    auto refuse = [&](unsigned status, std::string_view reason) {
        mhd::Response r = Error(status, reason);
        Secure(r, guest, false);
        reply(std::move(r));
    };
    // As for votes: only from the page itself, by a guest who loaded it.
    if (!FromOwnPage(request))
        return refuse(403, "Wünschen nur von der Seite der Jukebox");
    if (newGuest)
        return refuse(403, "Bitte die Seite neu laden");
    if (!JsonContentType(request))
        return refuse(415, "Erwartet: Content-Type application/json");
    // With exceptions switched off, broken JSON gives a discarded value, which is no object and so
    // ends in the 400 below.
    const json body = json::parse(request.body, nullptr, false);
    const auto id = body.is_object() ? body.find("id") : body.end();
    // The object test comes first, so id is not read when there is no object to find it in. The
    // range is checked before the narrowing: 2147483647 passes, 2147483648 is refused, and so are
    // -1 and 1.0, which are not parsed as unsigned numbers.
    if (!body.is_object() || id == body.end() || !id->is_number_unsigned() ||
        id->get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
        return refuse(400, "Erwartet: {\"id\": TITEL}");
    GuestWishRequest w;
    w.title = static_cast<std::int32_t>(id->get<std::uint64_t>());
    w.guest = guest;
    w.address = request.clientAddress;
    // An empty refusal means the wish was taken and gives 200; otherwise its words go to the page
    // with a 409.
    options_.wish(std::move(w), [reply = std::move(reply), guest](std::string refusal) {
        mhd::Response r = refusal.empty() ? Json(200, json{{"ok", true}})
                                          : Json(409, json{{"error", std::move(refusal)}});
        Secure(r, guest, false);
        reply(std::move(r));
    });
}

void GuestServer::Vote(const mhd::Request& request, const std::string& guest, bool newGuest,
                       int present, mhd::Daemon::Reply reply) {
    // As for wishes, valid only until the reply moves into the callback at the end.
    auto refuse = [&](unsigned status, std::string_view reason) {
        mhd::Response r = Error(status, reason);
        Secure(r, guest, false);
        reply(std::move(r));
    };
    // A vote from another site (a form, a fetch) must change nothing: it
    // lacks the cookie (SameSite), the JSON type or the page's origin.
    if (!FromOwnPage(request))
        return refuse(403, "Abstimmen nur von der Seite der Jukebox");
    if (newGuest)
        return refuse(403, "Bitte die Seite neu laden");
    if (!JsonContentType(request))
        return refuse(415, "Erwartet: Content-Type application/json");
    const json body = json::parse(request.body, nullptr, false);
    const auto run = body.is_object() ? body.find("run") : body.end();
    const auto vote = body.is_object() ? body.find("vote") : body.end();
    // An unsigned number counts as an integer too, so 1 and -1 both get through this test, while
    // 0, 2 and 1.0 do not. The order keeps get from being called on a missing or non-numeric
    // field.
    const bool valid = body.is_object() && run != body.end() && run->is_number_unsigned() &&
                       vote != body.end() && vote->is_number_integer() &&
                       (vote->get<std::int64_t>() == 1 || vote->get<std::int64_t>() == -1);
    if (!valid) {
        mhd::Response r = Error(400, "Erwartet: {\"run\": RUN, \"vote\": 1 oder -1}");
        Secure(r, guest, false);
        return reply(std::move(r));
    }
    GuestVoteRequest v;
    // The run travels with the vote, so the receiver can tell which playing of a title was meant,
    // even if the next one has begun since.
    v.run = run->get<std::uint64_t>();
    v.vote = static_cast<int>(vote->get<std::int64_t>());
    v.guest = guest;
    v.address = request.clientAddress;
    v.present = present;
    // Both outcomes carry myVote, so the page can show the vote that stands even when this one was
    // refused with a 409.
    sink_(std::move(v), [reply = std::move(reply), guest, newGuest](GuestVoteReply result) {
        mhd::Response r =
            result.registered
                ? Json(200, json{{"ok", true}, {"myVote", result.myVote}})
                : Json(409, json{{"error", result.reason}, {"myVote", result.myVote}});
        Secure(r, guest, newGuest);
        reply(std::move(r));
    });
}

} // namespace zarnu
