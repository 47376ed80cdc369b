// The guests' server through a real socket: the access code, the paths, the
// answers, and every limit a stranger on the party's network could push.
#include "guests/GuestServer.h"

#include "fixtures/Fixtures.h"
#include "guests/GuestBallot.h"
#include "guests/GuestBoard.h"
#include "guests/GuestPage.h"
#include "support/HttpClient.h"

#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zarnu {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::Http;
using test::HttpConnection;
using test::HttpReply;
using test::RawHttp;

// Start() hands this to the server as its access code, and kWith puts the same value into the
// requests, so the two cannot drift apart.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
// The id of a browser that has loaded the page.
constexpr const char* kGuest = "cccccccccccccccccccccccccccccccc";
// Appended straight after a path. Further parameters follow with an ampersand, as in the cover and
// search tests.
const std::string kWith = std::string("?k=") + kToken;

// Each test gets a fresh board, ballot and clock with the server not yet running, because some
// tests must set limits, flags, the clock or the board before Start(). The test plays the phones
// through real sockets, while the server calls back into the fixture for votes, searches, wishes
// and the time.
class GuestServerTest : public ::testing::Test {
  protected:
    // Board and ballot have to stand at the same run: the phones learn the run from the board and
    // the ballot judges votes by it. A vote for run 6 is refused as being over.
    void SetUp() override {
        GuestStatus s;
        s.run = 7;
        s.current = {"Erster Titel", "+2 (1)"};
        s.length = 180000;
        s.elapsed = 42000;
        board_.Publish(s);
        ballot_.BeginRun(); // run 7
    }

    void Start(mhd::Limits limits = {}, const std::string& address = "127.0.0.1") {
        GuestServer::Options options;
        // Port 0 lets the system choose a free port, so tests can run side by side. The chosen one
        // is read back into port_ below.
        options.endpoint = {address, 0};
        options.limits = limits;
        options.token = kToken;
        options.search = [this](std::string query,
                                std::function<void(std::vector<GuestFound>)> answer) {
            {
                // The lock covers just the record and is released before the answer is given.
                std::lock_guard lock(mutex_);
                searches_.push_back(query);
            }
            answer({{3, "Gefunden " + query}});
        };
        options.wish = [this](GuestWishRequest w, std::function<void(std::string)> answer) {
            {
                std::lock_guard lock(mutex_);
                wishes_.push_back(w);
            }
            // An empty string means the wish is taken and becomes status 200; a text is the reason
            // for refusal and becomes 409. Title 3, the one the search above returns, is the one
            // that is accepted.
            answer(w.title == 3 ? "" : "Diesen Titel gibt es nicht mehr");
        };
        // Each reading moves the time on by step_, so requests look a second apart however fast
        // the test sends them. After FreezeClock() time moves through AdvanceClock() alone.
        options.clock = [this] {
            std::lock_guard lock(mutex_);
            now_ += step_;
            return now_;
        };
        std::string error;
        server_ = GuestServer::Start(
            options, board_,
            [this](GuestVoteRequest r, GuestServer::Answer answer) { OnVote(r, answer); }, error);
        // Leaving here on failure keeps the lines below from using a null server.
        ASSERT_TRUE(server_) << error;
        port_ = server_->Port();
        // Set once server_ is assigned, because the handler goes through that pointer. It lets
        // tests simply change the board and expect the streams to follow. After server_.reset() a
        // test must not change the board any more.
        board_.SetOnChange([this] { server_->Wake(); });
    }

    // A phone's event stream, its head read.
    std::unique_ptr<HttpConnection> OpenEvents(const std::string& source = "127.0.0.1",
                                               const std::string& cookie = kGuest) {
        auto c = std::make_unique<HttpConnection>(port_, source);
        // No Connection header is sent, so under HTTP/1.1 the connection stays open and the events
        // follow the head on it. The caller reads them with NextEvent().
        c->Send("GET /api/events" + kWith + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                GuestServer::kCookie + "=" + cookie + "\r\n\r\n");
        const HttpReply head = c->Receive();
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(head.status, 200) << head.head;
        EXPECT_EQ(head.Header("Content-Type"), "text/event-stream; charset=utf-8");
        return c;
    }

    // Stands in for the jukebox. The call is recorded first and then fails, waits or is answered,
    // so VoteCalls() counts failed and waiting votes too. The mutex is held throughout, which
    // means that whoever sees the vote counted also finds its answer in waiting_.
    void OnVote(const GuestVoteRequest& r, const GuestServer::Answer& answer) {
        std::lock_guard lock(mutex_);
        votes_.push_back(r);
        // Thrown before the ballot is touched, so the same guest can still vote afterwards. The
        // lock is released as the exception leaves.
        if (failing_)
            throw std::runtime_error("the vote service failed");
        if (deferred_) {
            // The copy keeps the answer usable after this call has returned; the test gives it
            // later, from a thread of its choice.
            waiting_.push_back(answer);
            return;
        }
        const auto out = ballot_.Cast(r.run, r.guest, r.address, r.vote, 2);
        const bool ok = out.verdict == GuestBallot::Verdict::Registered;
        // Just the votes the ballot took go to the board, so the status does not show a refused
        // one as the guest's own.
        if (ok)
            board_.RecordVote(r.run, r.guest, r.address, r.vote);
        // The last value is the vote that counts for this guest, by browser or address. A refused
        // second vote therefore reports the first one.
        answer({ok, std::string(GuestBallot::Reason(out.verdict)),
                ballot_.VoteOf(r.guest, r.address)});
    }

    // Works before and after Start(), as the server's clock reads step_ under the same mutex.
    void FreezeClock() {
        std::lock_guard lock(mutex_);
        step_ = 0s;
    }
    // Moves time without sending a request, which lets a limit's window pass without waiting for
    // it.
    void AdvanceClock(std::chrono::milliseconds by) {
        std::lock_guard lock(mutex_);
        now_ += by;
    }
    // Locked because tests poll this while the server is still handing votes to OnVote().
    std::size_t VoteCalls() {
        std::lock_guard lock(mutex_);
        return votes_.size();
    }

    // The source is the address the server sees. Different loopback addresses let one machine play
    // many phones, each with its own limits and its own vote. An empty cookie leaves the header
    // out altogether.
    HttpReply Vote(const std::string& body, const std::string& cookie = kGuest,
                   const std::string& source = "127.0.0.1", const std::string& extra = "") {
        return Http(port_, "POST", "/api/vote" + kWith, body,
                    (cookie.empty()
                         ? ""
                         : "Cookie: " + std::string(GuestServer::kCookie) + "=" + cookie + "\r\n") +
                        extra,
                    source);
    }
    // Without a cookie the request is that of a browser the server has not met, which gets a new
    // id in the answer.
    HttpReply Status(const std::string& cookie = "", const std::string& source = "127.0.0.1") {
        return Http(port_, "GET", "/api/status" + kWith, "",
                    cookie.empty()
                        ? ""
                        : "Cookie: " + std::string(GuestServer::kCookie) + "=" + cookie + "\r\n",
                    source);
    }

    GuestBoard board_;
    GuestBallot ballot_{7};
    // Guards the clock, the recorded calls, the failure flag and the waiting answers, which the
    // server's callbacks use beside the test's own thread.
    std::mutex mutex_;
    // The starting point does not matter, since the limits depend on the time passed between
    // readings.
    std::chrono::steady_clock::time_point now_{};
    std::chrono::milliseconds step_ = 1s; // every request a second later: no flood
    std::vector<GuestVoteRequest> votes_;
    // To be set before Start(). Votes are then held in waiting_ until the test answers them.
    bool deferred_ = false;
    std::vector<std::string> searches_;
    std::vector<GuestWishRequest> wishes_;
    bool failing_ = false; // the vote service throws
    std::vector<GuestServer::Answer> waiting_;
    // Declared after the board, the ballot, the mutex and the records, so it is destroyed before
    // them and its callbacks do not meet members that are already gone.
    std::unique_ptr<GuestServer> server_;
    std::uint16_t port_ = 0;
};

TEST_F(GuestServerTest, WithoutTheRightCodeEveryRequestIsForbiddenAndChangesNothing) {
    Start();
    // In turn: no code, an empty one, a wrong last digit, one digit too few, one too many, a
    // capital K as the key and capital letters in the value. Comparing a mere prefix or ignoring
    // case would let one of them through.
    const std::string badCodes[] = {"",
                                    "?k=",
                                    "?k=0123456789abcdef0123456789abcdee",
                                    "?k=0123456789abcdef0123456789abcde",
                                    "?k=0123456789abcdef0123456789abcdef0",
                                    "?K=0123456789abcdef0123456789abcdef",
                                    "?k=0123456789ABCDEF0123456789ABCDEF"};
    // Unknown paths and wrong methods are in the list to show that the code is checked before the
    // path: a stranger gets 403 where a guest would get 404 or 405, and so learns nothing about
    // which paths exist.
    struct Case {
        const char* method;
        const char* path;
    } const requests[] = {{"GET", "/"},
                          {"GET", "/api/status"},
                          {"POST", "/api/vote"},
                          {"GET", "/nowhere"},
                          {"DELETE", "/api/vote"}};
    for (const auto& code : badCodes) {
        for (const auto& c : requests) {
            const HttpReply r =
                Http(port_, c.method, c.path + code,
                     std::string(c.method) == "POST" ? R"({"run":7,"vote":1})" : "");
            EXPECT_EQ(r.status, 403) << c.method << " " << c.path << code;
            EXPECT_EQ(r.body.find("Erster Titel"), std::string::npos);
            EXPECT_FALSE(r.Header("Set-Cookie")) << "strangers get no id";
        }
    }
    EXPECT_EQ(VoteCalls(), 0u);
    // After 35 refusals, seven codes times five requests, the right code still works.
    EXPECT_EQ(Status().status, 200);
}

TEST_F(GuestServerTest, OnlyTheDocumentedPathsAndMethodsAnswer) {
    Start();
    struct Case {
        const char* method;
        const char* path;
        // A known path with the wrong method gives 405, an unknown path 404. Paths must match in
        // full: a trailing slash, a bare "/api" or an added letter is already another path.
        int status;
    } const cases[] = {
        {"GET", "/", 200},
        {"HEAD", "/", 200},
        {"GET", "/api/status", 200},
        {"HEAD", "/api/status", 200},
        {"POST", "/", 405},
        {"PUT", "/api/status", 405},
        {"GET", "/api/vote", 405},
        {"DELETE", "/api/vote", 405},
        {"GET", "/index.html", 404},
        {"GET", "/api", 404},
        {"GET", "/api/status/", 404},
        {"GET", "/../etc/passwd", 404},
        {"GET", "/zarnu.pl", 404},
        {"GET", "/api/votes", 404},
    };
    for (const Case& c : cases) {
        const HttpReply r = Http(port_, c.method, c.path + kWith);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
        // HTTP asks that a 405 name the methods the path does take.
        if (c.status == 405) {
            EXPECT_TRUE(r.Header("Allow")) << c.method << " " << c.path;
        }
    }
    EXPECT_EQ(VoteCalls(), 0u);
}

TEST_F(GuestServerTest, StatusCarriesTitlesAsTextAndTheAnswersCannotRunScripts) {
    GuestStatus s;
    s.run = 7;
    // Markup, both kinds of quotes, a backslash and a two-byte UTF-8 letter in one title. It has
    // to come back unchanged after JSON parsing, so it is escaped for JSON and not for HTML;
    // showing it as text is the page's task.
    s.current = {"<script>alert(\"x\")</script> & 'quotes' \\ \xC3\xA4", "+1 (1)"};
    s.elapsed = 1000;
    s.length = 2000;
    for (int i = 0; i < 5; ++i)
        s.recent.push_back({"<img src=x onerror=alert(" + std::to_string(i) + ")>", "---"});
    // Published before Start(), so there is no change handler yet. The server finds this state
    // when the first request comes.
    board_.Publish(s);
    Start();

    const HttpReply r = Status();
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    const json j = json::parse(r.body);
    EXPECT_EQ(j["run"], 7);
    EXPECT_EQ(j["title"], s.current.title);
    EXPECT_EQ(j["rating"], "+1 (1)");
    EXPECT_EQ(j["elapsed"], 1000);
    EXPECT_EQ(j["length"], 2000);
    EXPECT_EQ(j["myVote"], 0);
    // With five entries, index 4 is the last one, which shows that the order is kept and nothing
    // is cut off.
    ASSERT_EQ(j["recent"].size(), 5u);
    EXPECT_EQ(j["recent"][4]["title"], "<img src=x onerror=alert(4)>");
    EXPECT_EQ(j["recent"][4]["rating"], "---");

    for (const char* path : {"/", "/api/status"}) {
        const HttpReply a = Http(port_, "GET", path + kWith);
        const std::string policy = a.Header("Content-Security-Policy").value_or("");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << path;
        EXPECT_NE(policy.find("script-src 'sha256-"), std::string::npos) << path;
        // One search rules out both 'unsafe-inline' and 'unsafe-eval'. Inline script runs just
        // when its hash is the one named in the policy.
        EXPECT_EQ(policy.find("unsafe"), std::string::npos) << path;
        EXPECT_EQ(a.Header("X-Content-Type-Options"), "nosniff") << path;
    }
}

TEST_F(GuestServerTest, ThePageIsOneSmallDocumentThatWritesTextOnly) {
    Start();
    const HttpReply r = Http(port_, "GET", "/" + kWith);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_LT(r.body.size(), 50u * 1024u);
    // The page goes out byte for byte as GuestPage builds it. The script's hash in the policy
    // would no longer fit if anything were changed on the way.
    EXPECT_EQ(r.body, GuestPage::Get().html);
    // A plain text search for calls that turn strings into markup or code, for references to
    // outside files and for placeholders left unfilled. Even a comment in the page that holds one
    // of these words fails the test.
    for (const char* forbidden : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write",
                                  "eval(", "http://", "https://", "src=", "@STYLE@", "@SCRIPT@"})
        EXPECT_EQ(r.body.find(forbidden), std::string::npos) << forbidden;
    for (const char* text : {"lang=\"de\"", "Zuletzt gespielt", "Deine Stimme", "viewport"})
        EXPECT_NE(r.body.find(text), std::string::npos) << text;
}

TEST_F(GuestServerTest, EachBrowserGetsAnIdInACookieScriptsCannotRead) {
    Start();
    const HttpReply first = Http(port_, "GET", "/" + kWith);
    const std::string cookie = first.Header("Set-Cookie").value_or("");
    const std::string prefix = std::string(GuestServer::kCookie) + "=";
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // the prefix.
    ASSERT_EQ(cookie.rfind(prefix, 0), 0u) << cookie;
    // An id is the 32 characters after the equals sign; the cookie's attributes follow it.
    const std::string id = cookie.substr(prefix.size(), 32);
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_FALSE(Status(id).Header("Set-Cookie")) << "a known id is kept";
    const std::string other = Status().Header("Set-Cookie").value_or("");
    EXPECT_EQ(other.find(id), std::string::npos) << "ids are not reused";
    // Wrong characters, too short, and the right length without being hexadecimal: each is
    // replaced by a new id. The form is what counts, as ids made up by these tests, such as
    // kGuest, are accepted without the server having issued them.
    for (const char* forged : {"<script>", "0123", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"})
        EXPECT_TRUE(Status(forged).Header("Set-Cookie")) << forged;
}

TEST_F(GuestServerTest, VotesReachTheSinkAndItsVerdictReachesTheGuest) {
    Start();
    // Both names have the form of a real id, 32 hexadecimal digits; otherwise the server would
    // replace them and the sink would see other guests.
    const std::string alice = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    const std::string bob = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    const HttpReply ok = Vote(R"({"run": 7, "vote": 1})", alice, "127.0.0.5");
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(json::parse(ok.body)["myVote"], 1);
    ASSERT_EQ(VoteCalls(), 1u);
    EXPECT_EQ(votes_[0].run, 7u);
    EXPECT_EQ(votes_[0].vote, 1);
    EXPECT_EQ(votes_[0].guest, alice);
    EXPECT_EQ(votes_[0].address, "127.0.0.5");

    // A guest is known by either mark. Alice from a new address is found by her cookie, Bob by the
    // address Alice voted from, and Bob from a third address by neither, which gives 0.
    EXPECT_EQ(json::parse(Status(alice, "127.0.0.9").body)["myVote"], 1) << "by browser";
    EXPECT_EQ(json::parse(Status(bob, "127.0.0.5").body)["myVote"], 1) << "by address";
    EXPECT_EQ(json::parse(Status(bob, "127.0.0.6").body)["myVote"], 0);

    // The same browser from another address, another browser from the same address, and a guest
    // new in both respects voting for run 6. In the last case the old run is the sole ground for
    // refusal.
    struct Case {
        std::string body, guest, source;
        std::string reason;
    } const refused[] = {
        {R"({"run": 7, "vote": -1})", alice, "127.0.0.9",
         "Du hast für diesen Titel schon abgestimmt"},
        {R"({"run": 7, "vote": -1})", bob, "127.0.0.5",
         "Du hast für diesen Titel schon abgestimmt"},
        {R"({"run": 6, "vote": -1})", bob, "127.0.0.6", "Der Titel ist schon vorbei"},
    };
    for (const Case& c : refused) {
        const HttpReply r = Vote(c.body, c.guest, c.source);
        EXPECT_EQ(r.status, 409) << c.body << " " << c.source;
        EXPECT_EQ(json::parse(r.body)["error"], c.reason);
    }
    // The three refused votes were all -1, so any that had slipped through would show in Downs().
    EXPECT_EQ(ballot_.Ups(), 1);
    EXPECT_EQ(ballot_.Downs(), 0);
}

TEST_F(GuestServerTest, WrongJsonIsRefusedBeforeItReachesTheJukebox) {
    Start();
    // A run must be a whole number and not negative, a vote the integer 1 or -1. The values 1.0,
    // "1" and true have the wrong type. The run of 23 digits exceeds 64 bits, so the JSON library
    // keeps it as a floating-point number, which is no integer either.
    for (const char* body :
         {"", "not json", "[7, 1]", "7", "null", R"({"run": 7})", R"({"vote": 1})",
          R"({"run": -7, "vote": 1})", R"({"run": 7.5, "vote": 1})", R"({"run": "7", "vote": 1})",
          R"({"run": 7, "vote": 2})", R"({"run": 7, "vote": 0})", R"({"run": 7, "vote": "1"})",
          R"({"run": 7, "vote": 1.0})", R"({"run": 7, "vote": true})", R"({"run": 7, "vote": 1)",
          R"({"run": 99999999999999999999999, "vote": 1})", "\xff\xfe{}"}) {
        const HttpReply r = Vote(body);
        EXPECT_EQ(r.status, 400) << body;
        // Parsing without exceptions turns a bad answer into a discarded value that contains
        // nothing, so the check fails with its message and does not end the test by throwing.
        EXPECT_TRUE(json::parse(r.body, nullptr, false).contains("error")) << body;
    }
    EXPECT_EQ(VoteCalls(), 0u);
}

TEST_F(GuestServerTest, AnAnswerGivenLaterFromAnotherThreadReachesTheGuest) {
    deferred_ = true;
    Start();
    // Vote() blocks until its answer comes, so it needs a thread of its own. The loop below gives
    // the vote up to 2 s, 200 times 10 ms, to reach the sink.
    auto reply = std::async(std::launch::async, [this] { return Vote(R"({"run":7,"vote":-1})"); });
    // Meanwhile the server answers others: the waiting vote holds no thread.
    for (int i = 0; i < 200 && VoteCalls() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Status().status, 200);
    GuestServer::Answer answer;
    {
        std::lock_guard lock(mutex_);
        ASSERT_EQ(waiting_.size(), 1u);
        // Copied out under the lock and called after it is released, so the answer does not run
        // with the fixture's mutex held.
        answer = waiting_[0];
    }
    // The thread stands for the jukebox's. False with a reason becomes a 409 carrying that text.
    std::thread([answer] { answer({false, "Der Titel ist schon vorbei", 0}); }).join();
    const HttpReply r = reply.get();
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(json::parse(r.body)["error"], "Der Titel ist schon vorbei");
}

TEST_F(GuestServerTest, AVoteWaitingLongerThanTheTimeoutStillGetsItsAnswer) {
    // The jukebox may be busy far longer than a client may take to ask (a
    // rebuild of the library): the guest is not to blame for that wait.
    deferred_ = true;
    mhd::Limits limits;
    // This limits how long a client may take to send its request. Once the request is complete,
    // the clock for it must no longer run.
    limits.timeout = 1000ms;
    Start(limits);
    auto reply = std::async(std::launch::async, [this] { return Vote(R"({"run":7,"vote":1})"); });
    for (int i = 0; i < 200 && VoteCalls() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    // OnVote() stores the answer under the same lock as the count, so one counted vote means that
    // waiting_[0] exists.
    ASSERT_EQ(VoteCalls(), 1u);
    // Three times the timeout, so a limit that also covered the wait would have cut the guest off
    // by now.
    std::this_thread::sleep_for(3s);
    GuestServer::Answer answer;
    {
        std::lock_guard lock(mutex_);
        answer = waiting_[0];
    }
    std::thread([answer] { answer({true, "", 1}); }).join();
    const HttpReply r = reply.get();
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(json::parse(r.body)["myVote"], 1);
}

TEST_F(GuestServerTest, StoppingWithAVoteWaitingAnswersItAndIgnoresTheLateAnswer) {
    deferred_ = true;
    Start();
    auto reply = std::async(std::launch::async, [this] { return Vote(R"({"run":7,"vote":1})"); });
    for (int i = 0; i < 200 && VoteCalls() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(VoteCalls(), 1u);
    // Stopping has to finish the waiting request. If it were left open, reply.get() below would go
    // on blocking.
    server_.reset();
    const HttpReply r = reply.get();
    // An error status and a closed connection, which the client reports as 0, are both fine;
    // success is not, since nobody has confirmed the vote.
    EXPECT_NE(r.status, 200);
    // This copy outlives the server it came from, so calling it must not reach into the destroyed
    // object. Getting past this line is the whole check.
    waiting_[0]({true, "", 1}); // the jukebox answers after the server is gone
}

TEST_F(GuestServerTest, HeadersUpTo8KBAreTakenAndLargerOnesRefused) {
    Start();
    const std::string line = "GET /" + kWith + " HTTP/1.1\r\n";
    const std::string fixed = "Host: 127.0.0.1\r\nConnection: close\r\n";
    // The total leaves out the closing empty line, so request(8192) puts 8194 bytes on the wire.
    // It must not be smaller than the fixed parts, or the unsigned subtraction wraps round.
    auto request = [&](std::size_t total) {
        const std::size_t used = line.size() + fixed.size() + std::string("X-Fill: \r\n").size();
        return line + fixed + "X-Fill: " + std::string(total - used, 'a') + "\r\n\r\n";
    };
    EXPECT_EQ(RawHttp(port_, request(8192)).status, 200);
    EXPECT_EQ(RawHttp(port_, request(8193)).status, 431);
    EXPECT_EQ(RawHttp(port_, request(64 * 1024)).status, 431);
    // Here no line is long, but 2000 of them come to nearly 19 KB: the limit holds for the sum.
    std::string manyHeaders = line + fixed;
    for (int i = 0; i < 2000; ++i)
        manyHeaders += "X" + std::to_string(i) + ": 1\r\n";
    EXPECT_EQ(RawHttp(port_, manyHeaders + "\r\n").status, 431);
    // The request line counts towards the limit too. Either status may tell so, depending on
    // whether the target or the whole head is found too large.
    const int longTarget = RawHttp(port_, "GET /" + kWith + "&x=" + std::string(20000, 'a') +
                                              " HTTP/1.1\r\n" + fixed + "\r\n")
                               .status;
    EXPECT_TRUE(longTarget == 414 || longTarget == 431) << longTarget;
    EXPECT_EQ(Status().status, 200);
}

// On "::" the server takes phones of both families, each known by its own
// address: an IPv4 phone by its IPv4 one, not by the mapped IPv6 form.
TEST_F(GuestServerTest, IPv6IsServedBesideIPv4) {
    Start({}, "::");
    EXPECT_EQ(Status("", "127.0.0.1").status, 200);
    EXPECT_EQ(Status("", "::1").status, 200);
    // Written by hand to put an IPv6 host in brackets with a port into the Host header, as
    // browsers do.
    EXPECT_EQ(RawHttp(port_,
                      "GET /api/status" + kWith + " HTTP/1.1\r\nHost: [::1]:" +
                          std::to_string(port_) + "\r\nConnection: close\r\n\r\n",
                      "::1")
                  .status,
              200);
    // The two votes need different ids as well as different addresses, or the ballot would refuse
    // the second as a repeat.
    EXPECT_EQ(Vote(R"({"run":7,"vote":1})", kGuest, "127.0.0.1").status, 200);
    EXPECT_EQ(Vote(R"({"run":7,"vote":1})", "dddddddddddddddddddddddddddddddd", "::1").status, 200);
    std::lock_guard lock(mutex_);
    ASSERT_EQ(votes_.size(), 2u);
    EXPECT_EQ(votes_[0].address, "127.0.0.1");
    EXPECT_EQ(votes_[1].address, "::1");
}

TEST_F(GuestServerTest, AnIPv6AddressKeepsTheServerToIt) {
    Start({}, "::1");
    EXPECT_EQ(Status("", "::1").status, 200);
    // 0 is the client's sign that no answer came: nothing listens on the IPv4 side.
    EXPECT_EQ(Status("", "127.0.0.1").status, 0);
}

// The current title's picture: sent scaled with a tag the phone asks again
// with; the status names the run it belongs to, never the file.
TEST_F(GuestServerTest, ThePictureOfTheTitleIsSentWithItsTag) {
    fixtures::TempDir dir;
    const std::string file = dir.file("cover.png");
    // The pixels are left unset, as nothing but the size is checked.
    QImage(1000, 500, QImage::Format_RGB32).save(QString::fromStdString(file));
    Start();
    // Without a picture the path gives 404 and the status says 0, so the phone can tell beforehand
    // that there is nothing to fetch.
    EXPECT_EQ(Http(port_, "GET", "/api/cover" + kWith).status, 404);
    EXPECT_EQ(json::parse(Status().body)["cover"], 0);

    GuestStatus s;
    s.run = 8;
    s.current = {"Mit Bild", ""};
    s.coverFile = file;
    board_.Publish(s);
    const HttpReply status = Status();
    EXPECT_EQ(json::parse(status.body)["cover"], 8);
    EXPECT_EQ(status.body.find(dir.path()), std::string::npos) << status.body;

    // The code works with or without the run number: the requests further down leave it out and
    // get the same picture.
    const HttpReply cover = Http(port_, "GET", "/api/cover" + kWith + "&r=8");
    ASSERT_EQ(cover.status, 200);
    EXPECT_EQ(cover.Header("Content-Type"), "image/jpeg");
    const QImage sent = QImage::fromData(reinterpret_cast<const uchar*>(cover.body.data()),
                                         static_cast<int>(cover.body.size()));
    // 1000x500 scaled by 600/1000 is 600x300.
    EXPECT_EQ(sent.size(), QSize(600, 300));
    const std::string tag = cover.Header("ETag").value_or("");
    ASSERT_FALSE(tag.empty());
    // "no-cache" lets the phone keep the picture but makes it ask before using it again. That
    // question is the If-None-Match below, and a tag that still fits saves sending the picture.
    EXPECT_EQ(cover.Header("Cache-Control"), "private, no-cache");
    const HttpReply again =
        Http(port_, "GET", "/api/cover" + kWith, "", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    // A tag that does not match brings the whole picture again.
    EXPECT_EQ(Http(port_, "GET", "/api/cover" + kWith, "", "If-None-Match: \"other\"\r\n").status,
              200);
    EXPECT_EQ(Http(port_, "GET", "/api/cover").status, 403);

    s.coverFile.clear(); // the next title has none
    s.run = 9;
    board_.Publish(s);
    EXPECT_EQ(Http(port_, "GET", "/api/cover" + kWith).status, 404);
}

// The guests search by title and wish from their own page only, as they
// vote; searches from one address are limited, and the status shows the
// wishes with the guest's own.
TEST_F(GuestServerTest, GuestsSearchAndWishFromThePageOnly) {
    Start();
    // With the clock standing still the searches fall into the same instant, so the limit does not
    // depend on how fast the test runs.
    FreezeClock();
    const std::string cookie =
        "Cookie: " + std::string(GuestServer::kCookie) + "=" + kGuest + "\r\n";
    const HttpReply found = Http(port_, "GET", "/api/search" + kWith + "&q=Wolke", "", cookie);
    ASSERT_EQ(found.status, 200);
    // Compared as parsed JSON, so spacing and key order do not matter. The id and the prefix come
    // from the search callback in Start().
    EXPECT_EQ(json::parse(found.body),
              json::parse(R"({"found":[{"id":3,"title":"Gefunden Wolke"}]})"));
    // Two searches a second from one address, the third waits.
    EXPECT_EQ(Http(port_, "GET", "/api/search" + kWith + "&q=a", "", cookie).status, 200);
    EXPECT_EQ(Http(port_, "GET", "/api/search" + kWith + "&q=b", "", cookie).status, 429);
    // Just over a second, which lets both earlier searches drop out of the limit.
    AdvanceClock(1100ms);
    EXPECT_EQ(Http(port_, "GET", "/api/search" + kWith + "&q=c", "", cookie).status, 200);
    AdvanceClock(1100ms);

    auto wish = [&](const std::string& body, const std::string& headers) {
        return Http(port_, "POST", "/api/wish" + kWith, body, headers);
    };
    // This and the next four wishes fail on their origin or their form. They must be turned away
    // before the callback, which the empty list below confirms.
    EXPECT_EQ(wish(R"({"id":3})", "").status, 403) << "no cookie";
    EXPECT_EQ(wish(R"({"id":3})", cookie + "Sec-Fetch-Site: cross-site\r\n").status, 403);
    EXPECT_EQ(wish(R"({"id":3})", cookie + "Origin: http://evil.example\r\n").status, 403);
    EXPECT_EQ(wish(R"({"id":-1})", cookie).status, 400);
    EXPECT_EQ(wish(R"({"title":"x"})", cookie).status, 400);
    {
        std::lock_guard lock(mutex_);
        EXPECT_TRUE(wishes_.empty());
    }
    AdvanceClock(1100ms);
    // Title 4 is well formed, so it does reach the callback, whose refusal becomes 409.
    EXPECT_EQ(wish(R"({"id":4})", cookie).status, 409);
    const HttpReply taken = wish(R"({"id":3})", cookie + "Sec-Fetch-Site: same-origin\r\n");
    EXPECT_EQ(taken.status, 200) << taken.body;
    {
        std::lock_guard lock(mutex_);
        // The refused title 4 and the accepted title 3 both arrived, which puts the accepted one
        // at index 1.
        ASSERT_EQ(wishes_.size(), 2u);
        EXPECT_EQ(wishes_[1].title, 3);
        EXPECT_EQ(wishes_[1].guest, kGuest);
        EXPECT_EQ(wishes_[1].address, "127.0.0.1");
    }

    // A separate list put on the board by hand: wishes for the same title are added up, so title 3
    // shows 2 and title 5 shows 1.
    GuestWishes waiting;
    waiting.Wish(kGuest, "10.1.1.1", 3, "Wolkenlied");
    waiting.Wish("other", "10.1.1.2", 3, "Wolkenlied");
    waiting.Wish("third", "10.1.1.3", 5, "Regen");
    board_.PublishWishes(waiting);
    const json mine = json::parse(Status(kGuest).body);
    EXPECT_EQ(mine["wishesOn"], true);
    EXPECT_EQ(mine["wishes"], json::parse(R"([{"title":"Wolkenlied","count":2},
                                               {"title":"Regen","count":1}])"));
    // Found by the cookie, as the wish was entered under a different address. The request without
    // a cookie on the next line matches neither mark and gets an empty text.
    EXPECT_EQ(mine["myWish"], "Wolkenlied");
    EXPECT_EQ(json::parse(Status().body)["myWish"], "");
}

// Heads as browsers send them: many lines, long cookies, up to 8 KB in all.
TEST_F(GuestServerTest, HeadsOfManyLinesUpTo8KBAreTaken) {
    Start();
    const std::string line = "GET /api/status" + kWith + " HTTP/1.1\r\n";
    const std::string fixed = "Host: 127.0.0.1\r\nConnection: close\r\n";
    struct Case {
        std::size_t lines; // header lines filling the head to 8 KB
    } const cases[] = {{1}, {10}, {60}, {150}, {1600}};
    for (const Case& c : cases) {
        std::string head = line + fixed;
        // What is left of 8192 bytes after the fixed lines and the two bytes of the closing empty
        // line: 8192 - 97 - 2 = 8093.
        const std::size_t room = 8192 - head.size() - 2;
        for (std::size_t i = 0; i < c.lines; ++i) {
            const std::string name = c.lines > 100 ? "a: " : "X-F" + std::to_string(i) + ": ";
            // The lines share the room evenly and the last takes the remainder. With 1600 lines
            // each gets 8093 / 1600 = 5 bytes, exactly "a: " and the line end, so a longer name
            // would not fit; the last line gets 98.
            const std::size_t size = i + 1 < c.lines ? room / c.lines : 8192 - 2 - head.size();
            head += name + std::string(size - name.size() - 2, 'a') + "\r\n";
        }
        ASSERT_EQ(head.size() + 2, 8192u);
        EXPECT_EQ(RawHttp(port_, head + "\r\n").status, 200) << c.lines << " lines";
    }
}

// A body in a coding the server does not know is refused at once, not left
// waiting for the cut; a chunked one is taken up to the body limit.
TEST_F(GuestServerTest, TransferCodingsAreAnsweredAtOnce) {
    Start();
    const std::string start = "POST /api/vote" + kWith + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                              "Cookie: " + GuestServer::kCookie + "=" + kGuest +
                              "\r\nContent-Type: application/json\r\n";
    // Among these, "gzip, chunked" and "chunked, gzip" show that chunked does not make an unknown
    // coding beside it acceptable.
    for (const char* coding : {"gzip", "gzip, chunked", "x-unknown", "chunked, gzip"}) {
        HttpConnection c(port_);
        ASSERT_TRUE(c.Send(start + "Transfer-Encoding: " + coding + "\r\n\r\n"));
        const auto began = std::chrono::steady_clock::now();
        // Waiting up to 2 s while allowing just 1 s lets a late answer still show its status, so
        // slow and wrong can be told apart.
        EXPECT_EQ(c.Receive(2s).status, 501) << coding;
        EXPECT_LT(std::chrono::steady_clock::now() - began, 1s) << coding;
    }
    auto chunked = [&](const std::string& body) {
        std::string chunks;
        // Cuts the body into pieces of 100 bytes. A body of 1024 becomes ten such chunks and one
        // of 24.
        for (std::size_t i = 0; i < body.size(); i += 100) {
            const std::string piece = body.substr(i, 100);
            char size[16];
            // HTTP gives chunk sizes in hexadecimal: 100 is sent as 64 and 24 as 18.
            std::snprintf(size, sizeof size, "%zx", piece.size());
            chunks += std::string(size) + "\r\n" + piece + "\r\n";
        }
        return RawHttp(port_, start + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n");
    };
    std::string exact = R"({"run":7,"vote":1})";
    // JSON allows spaces after the value, so the padded vote stays valid at exactly 1024 bytes.
    // The chunk sizes and line ends sent along with it do not count towards the limit.
    exact += std::string(1024 - exact.size(), ' ');
    EXPECT_EQ(chunked(exact).status, 200);
    EXPECT_EQ(chunked(exact + " ").status, 413);
    EXPECT_EQ(chunked(std::string(4096, ' ')).status, 413);
    const int huge = chunked(std::string(64 * 1024, ' ')).status;
    EXPECT_TRUE(huge == 413 || huge == 0) << huge; // read up to a point, then cut
    EXPECT_EQ(VoteCalls(), 1u);
    EXPECT_EQ(Status().status, 200);
}

TEST_F(GuestServerTest, BodiesUpTo1KBAreTakenAndLargerOnesRefused) {
    Start();
    std::string exact = R"({"run":7,"vote":1})";
    // Filled up with spaces to exactly the limit, so one more space in the next request makes the
    // difference.
    exact += std::string(1024 - exact.size(), ' ');
    EXPECT_EQ(Vote(exact).status, 200);
    EXPECT_EQ(Vote(exact + " ").status, 413);
    // The answer may be lost when the server stops reading a huge body.
    const int huge = Vote(std::string(1 << 20, ' ')).status;
    EXPECT_TRUE(huge == 413 || huge == 0) << huge;
    // A length announced beyond the limit is refused before the body is read.
    HttpConnection announced(port_);
    // No body follows, so the refusal can rest on the announced length alone.
    ASSERT_TRUE(
        announced.Send("POST /api/vote" + kWith +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n"));
    EXPECT_EQ(announced.Receive().status, 413);
    // A chunked body that never ends is cut.
    HttpConnection chunked(port_);
    ASSERT_TRUE(chunked.Send("POST /api/vote" + kWith +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
    bool cut = false;
    // Each chunk of hexadecimal 100 holds 256 spaces, so the loop offers at most 256,000 bytes. A
    // failed send and a closed connection both count as the cut.
    for (int i = 0; i < 1000 && !cut; ++i)
        cut =
            !chunked.Send("100\r\n" + std::string(256, ' ') + "\r\n") || chunked.ClosedWithin(5ms);
    EXPECT_TRUE(cut);
    EXPECT_EQ(VoteCalls(), 1u);
}

TEST_F(GuestServerTest, MalformedRequestsGetClearAnswersAndTheServerGoesOn) {
    mhd::Limits limits;
    // Keeps the test short where the server goes on waiting for the rest of a request.
    limits.timeout = 1000ms; // incomplete requests end soon
    Start(limits);
    const std::string target = "/api/status" + kWith;
    // Each entry breaks the protocol in its own way. Giving both a Content-Length and a chunked
    // coding leaves it open where the body ends, and a space before the colon is not allowed in a
    // header name.
    const std::string cases[] = {
        "GARBAGE\r\n\r\n",
        "GET\r\n\r\n",
        "GET " + target + " HTTP/1.1\r\n\r\n", // no Host
        "GET " + target + " HTTP/7.0\r\nHost: 127.0.0.1\r\n\r\n",
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nNo colon here\r\n\r\n",
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: abc\r\n\r\n",
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -5\r\n\r\n",
        "POST /api/vote" + kWith +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\nTransfer-Encoding: "
            "chunked\r\n\r\n0\r\n\r\n",
        "GET " + target + " HTTP/1.1\r\nHost : x\r\n\r\n",
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", // a TLS greeting
    };
    for (const std::string& raw : cases) {
        const int status = RawHttp(port_, raw).status;
        // The server may close without a word, seen as 0, or answer with a client or server error;
        // what it must not do is treat such a request as good.
        EXPECT_TRUE(status == 0 || (status >= 400 && status < 600))
            << "answered " << status << " to " << raw;
    }
    EXPECT_EQ(VoteCalls(), 0u);
    EXPECT_EQ(Status().status, 200);
}

TEST_F(GuestServerTest, MoreThanTenRequestsASecondFromOneAddressAreRefused) {
    // Frozen before the first request, so all of them fall into the same second.
    FreezeClock();
    Start();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Status("", "127.0.0.7").status, 200) << i;
    // The eleventh request in that second, after the ten in the loop.
    const HttpReply flooded = Status("", "127.0.0.7");
    EXPECT_EQ(flooded.status, 429);
    EXPECT_TRUE(flooded.Header("Retry-After"));
    // This vote has no cookie and the next request no code, either of which would give 403. The
    // 429 shows that the flood limit comes before both checks.
    EXPECT_EQ(Vote(R"({"run":7,"vote":1})", "", "127.0.0.7").status, 429);
    EXPECT_EQ(Http(port_, "GET", "/", "", "", "127.0.0.7").status, 429) << "before the code check";
    EXPECT_EQ(Status("", "127.0.0.8").status, 200) << "others are not affected";
    AdvanceClock(1s);
    EXPECT_EQ(Status("", "127.0.0.7").status, 200);
    EXPECT_EQ(VoteCalls(), 0u);
}

TEST_F(GuestServerTest, ThousandsOfVotesFromOneAddressRegisterOne) {
    Start();
    int registered = 0, refused = 0;
    // The fixture's clock puts these requests a second apart, so the flood limit stays out of it
    // and the refusals come from the ballot. The vote at i = 0 is -1 and is the one that counts;
    // the 1999 others are refused whichever way they go.
    for (int i = 0; i < 2000; ++i) {
        const int status =
            Vote(i % 2 ? R"({"run":7,"vote":1})" : R"({"run":7,"vote":-1})", kGuest, "127.0.0.4")
                .status;
        registered += status == 200;
        refused += status == 409;
    }
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(refused, 1999);
    EXPECT_EQ(ballot_.Ups() + ballot_.Downs(), 1);
}

TEST_F(GuestServerTest, AtMostEightConnectionsPerAddress) {
    Start();
    // Holding the objects keeps their connections open. They send nothing, so it is the open
    // connections that are limited here, not the requests.
    std::vector<std::unique_ptr<HttpConnection>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<HttpConnection>(port_, "127.0.0.2"));
        ASSERT_TRUE(held.back()->Connected());
    }
    HttpConnection ninth(port_, "127.0.0.2");
    // The system may complete the connection before the server turns it down, so the test looks
    // for the close and not for a failed connect.
    EXPECT_TRUE(ninth.ClosedWithin(3s));
    EXPECT_EQ(Status("", "127.0.0.3").status, 200);
    ASSERT_TRUE(
        held[0]->Send("GET " + ("/api/status" + kWith) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(held[0]->Receive().status, 200) << "the eight held ones are served";
}

TEST_F(GuestServerTest, AFullServerClosesTheLongestWaitingConnectionForANewcomer) {
    mhd::Limits limits;
    limits.connections = 16;
    Start(limits);
    // Nobody has connected yet, so this number is the limit in force and not a count of open
    // connections.
    EXPECT_EQ(server_->Connections(), 16u);
    // The two oldest are event streams: their requests are complete.
    auto first = OpenEvents("127.0.1.1");
    auto second = OpenEvents("127.0.1.1");
    ASSERT_TRUE(first->NextEvent() && second->NextEvent());
    std::vector<std::unique_ptr<HttpConnection>> held;
    for (int i = 0; i < 14; ++i) {
        // Seven connections per address, as i / 7 is 0 or 1, which stays below the limit of eight.
        // With the two streams these 14 fill the 16 places.
        held.push_back(
            std::make_unique<HttpConnection>(port_, "127.0.1." + std::to_string(2 + i / 7)));
        ASSERT_TRUE(held.back()->Connected());
        ASSERT_TRUE(held.back()->Send("GET /api/status" + kWith + " HTTP/1.1\r\n")); // never ends
        // The pause gives the connections a clear order of age, on which the checks below rely.
        std::this_thread::sleep_for(5ms);
    }
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Status("", "127.0.2." + std::to_string(n + 1)).status, 200) << "served at once";
        EXPECT_TRUE(held[n]->ClosedWithin(2s)) << "the slowest makes room";
        // The next oldest is still open, so one newcomer costs one connection. It is the one to go
        // in the following round.
        EXPECT_FALSE(held[n + 1]->ClosedWithin(10ms));
        // The server is full again.
        held.push_back(std::make_unique<HttpConnection>(port_, "127.0.1.4"));
        ASSERT_TRUE(held.back()->Send("GET /api/status" + kWith + " HTTP/1.1\r\n"));
        // Time for the server to take in the new connection, so that it is full again when the
        // next round starts.
        std::this_thread::sleep_for(20ms);
    }
    // A change on the board makes the server push, which shows whether both streams are still
    // alive although they are the oldest connections.
    board_.RecordVote(7, kGuest, "127.0.1.1", 1);
    EXPECT_TRUE(first->NextEvent()) << "the streams stay";
    EXPECT_TRUE(second->NextEvent());
}

TEST_F(GuestServerTest, TheEventStreamPushesEachChangeTheGuestsSee) {
    Start();
    auto phone = OpenEvents("127.0.0.20");
    // Nothing within the wait gives an empty result, so the same helper serves to expect an event
    // and to expect silence.
    auto event = [&](std::chrono::milliseconds wait = 5s) -> std::optional<json> {
        const auto data = phone->NextEvent(wait);
        if (!data)
            return std::nullopt;
        return json::parse(*data);
    };
    // The first event comes without any change: a phone that connects gets the current state at
    // once.
    std::optional<json> e = event();
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["run"], 7);
    EXPECT_EQ((*e)["title"], "Erster Titel");
    EXPECT_EQ((*e)["elapsed"], 42000);

    GuestStatus s = board_.Read("", "");
    // One short of the step. The explicit Wake() below makes the server look again, so the silence
    // that follows is its decision and not a missed signal.
    s.elapsed += GuestBoard::kElapsedStep - 1;
    board_.Publish(s);
    server_->Wake();
    EXPECT_FALSE(event(300ms)) << "the phones move the bar themselves";
    // Against the 42000 last sent the difference is now exactly the step. Against the last
    // published value it would be 1, so the comparison has to be with what the phone last
    // received.
    s.elapsed += 1;
    board_.Publish(s);
    e = event();
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["elapsed"], 42000 + GuestBoard::kElapsedStep);

    // The address differs from the stream's, so the vote can be matched by the cookie alone.
    board_.RecordVote(7, kGuest, "127.0.0.1", -1);
    e = event();
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["myVote"], -1) << "by the cookie";
    s.paused = true;
    board_.Publish(s);
    e = event();
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["paused"], true);
    s.run = 8;
    s.current = {"Zweiter Titel", "---"};
    board_.Publish(s);
    e = event();
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["run"], 8);
    EXPECT_EQ((*e)["title"], "Zweiter Titel");
    // The vote of -1 belonged to run 7 and does not carry over to the new run.
    EXPECT_EQ((*e)["myVote"], 0);
    EXPECT_EQ(Status().status, 200) << "the stream holds no thread";
}

TEST_F(GuestServerTest, StreamsStayOpenWhileIdleOnesCloseAndStoppingEndsThem) {
    mhd::Limits limits;
    // Both limits are set to the same short time, so the stream has to be exempt from each of them
    // to outlive the wait below.
    limits.timeout = 1000ms;
    limits.idle = 1000ms;
    Start(limits);
    auto phone = OpenEvents();
    ASSERT_TRUE(phone->NextEvent());
    HttpConnection kept(port_, "127.0.0.21");
    ASSERT_TRUE(kept.Send("GET /api/status" + kWith + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(kept.Receive().status, 200);
    // The wait for this close also keeps the stream silent for about as long as the limits allow.
    EXPECT_TRUE(kept.ClosedWithin(3s)) << "an idle kept-alive connection";
    GuestStatus s = board_.Read("", "");
    s.run = 9;
    board_.Publish(s);
    const auto e = phone->NextEvent();
    ASSERT_TRUE(e) << "the stream outlived both limits";
    EXPECT_EQ(json::parse(*e)["run"], 9);
    // A stream has no end of its own, so stopping must close it rather than wait for it to finish.
    server_.reset();
    EXPECT_TRUE(phone->ClosedWithin(2s));
}

TEST_F(GuestServerTest, ManyPhonesWithOpenStreamsAllSeeTheNextRun) {
    // Light enough for the suite on two cores, also under ThreadSanitizer;
    // bench_guests runs a thousand and times them.
#if defined(__SANITIZE_THREAD__)
    constexpr int kPhones = 60;
#else
    // The addresses below take four streams each, so more than 1020 phones would push the last
    // part of the address past 255.
    constexpr int kPhones = 300;
#endif
    Start();
    std::vector<std::unique_ptr<HttpConnection>> phones;
    for (int i = 0; i < kPhones; ++i) {
        // Four streams per address keep below the limit of eight connections; 300 phones use 75
        // addresses.
        phones.push_back(OpenEvents("127.0.4." + std::to_string(i / 4 + 1) + "", kGuest));
        // Reading the first event here means that the next one on each stream is the change to run
        // 8.
        ASSERT_TRUE(phones.back()->NextEvent()) << i;
    }
    GuestStatus s = board_.Read("", "");
    s.run = 8;
    board_.Publish(s);
    // Counted and compared at the end, so a failure tells how many phones got the news.
    int seen = 0;
    for (auto& phone : phones)
        if (const auto e = phone->NextEvent(); e && json::parse(*e)["run"] == 8)
            ++seen;
    EXPECT_EQ(seen, kPhones);
    EXPECT_EQ(Status().status, 200);
}

TEST_F(GuestServerTest, SilentAndTricklingClientsAreCut) {
    mhd::Limits limits;
    limits.timeout = 1000ms;
    Start(limits);
    // Sends not a single byte, so the limit has to run from the connection and not from the start
    // of a request.
    HttpConnection silent(port_, "127.0.0.11");
    EXPECT_TRUE(silent.ClosedWithin(5s));

    HttpConnection trickling(port_, "127.0.0.12");
    ASSERT_TRUE(
        trickling.Send("GET /api/status" + kWith + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
    bool cut = false;
    // Each byte comes well within the timeout. The cut therefore shows that the time for the whole
    // request is limited, not the pause between bytes.
    for (int i = 0; i < 60 && !cut; ++i) // 6 s of a byte every 100 ms
        cut = !trickling.Send("a") || trickling.ClosedWithin(100ms);
    EXPECT_TRUE(cut);

    // A phone that asks often on one connection is not cut.
    HttpConnection polling(port_, "127.0.0.13");
    // The third request goes out about 1.2 s after the first, past the timeout of 1 s, so each
    // request must get its time anew.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(
            polling.Send("GET /api/status" + kWith + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(polling.Receive().status, 200) << i;
        std::this_thread::sleep_for(600ms);
    }
}

TEST_F(GuestServerTest, AVoteCountsOnlyFromTheGuestsOwnPage) {
    Start();
    const std::string own = "http://127.0.0.1";
    const std::string body = R"({"run":7,"vote":-1})";
    // Built by hand so that the content type can be wrong or missing while the code, the cookie
    // and the body are those of a good vote.
    auto raw = [&](const std::string& headers) {
        return RawHttp(port_, "POST /api/vote" + kWith + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                  "Connection: close\r\nCookie: " + GuestServer::kCookie + "=" +
                                  kGuest + "\r\n" + headers + "Content-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    // The requests are sent while this array is being filled, in the order written; the loop below
    // merely compares the replies.
    struct Case {
        const char* what;
        HttpReply reply;
        int status;
    } const cases[] = {
        {"no cookie: a cross-site post does not carry it", Vote(body, ""), 403},
        {"a form's type", raw("Content-Type: application/x-www-form-urlencoded\r\n"), 415},
        {"plain text", raw("Content-Type: text/plain\r\n"), 415},
        {"no type", raw(""), 415},
        {"another site's origin",
         Vote(body, kGuest, "127.0.0.1", "Origin: http://evil.example\r\n"), 403},
        {"an opaque origin", Vote(body, kGuest, "127.0.0.1", "Origin: null\r\n"), 403},
        {"another port", Vote(body, kGuest, "127.0.0.1", "Origin: http://127.0.0.1:1\r\n"), 403},
        {"cross-site fetch", Vote(body, kGuest, "127.0.0.1", "Sec-Fetch-Site: cross-site\r\n"),
         403},
        {"same-site fetch", Vote(body, kGuest, "127.0.0.1", "Sec-Fetch-Site: same-site\r\n"), 403},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reply.status, c.status) << c.what << ": " << c.reply.body;
    EXPECT_EQ(VoteCalls(), 0u);
    // The same guest and address as in the refused attempts, so none of those may have used up the
    // vote. A charset after the JSON type is accepted.
    const HttpReply fromPage = Vote(body, kGuest, "127.0.0.1",
                                    "Origin: " + own + "\r\nSec-Fetch-Site: same-origin\r\n" +
                                        "Content-Type: application/json; charset=utf-8\r\n");
    EXPECT_EQ(fromPage.status, 200) << fromPage.body;
    EXPECT_EQ(VoteCalls(), 1u);
}

TEST_F(GuestServerTest, OnlyTheServersOwnNamesAreServed) {
    Start();
    const std::string target = "GET /api/status" + kWith + " HTTP/1.1\r\nConnection: close\r\n";
    struct Case {
        // Upper case makes no difference, and the port is not held against the server's own, which
        // the system picked. The name must match in full: a longer one that merely begins with the
        // server's address is refused, as are an unclosed bracket and an empty host.
        const char* host;
        int status;
    } const cases[] = {
        {"127.0.0.1", 200},    {"127.0.0.1:8765", 200},    {"LOCALHOST", 200},
        {"evil.example", 403}, {"evil.example:8765", 403}, {"127.0.0.1.evil.example", 403},
        {"127.0.0.10", 403},   {"[127.0.0.1", 403},        {"", 403},
    };
    for (const Case& c : cases) {
        const HttpReply r = RawHttp(port_, target + "Host: " + c.host + "\r\n\r\n");
        EXPECT_EQ(r.status, c.status) << c.host;
        if (c.status == 403) {
            EXPECT_EQ(r.body.find("Erster Titel"), std::string::npos) << c.host;
        }
    }
    // HTTP/1.0 allows a request without Host, but the server still needs the name to decide and
    // refuses.
    EXPECT_EQ(RawHttp(port_, "GET /api/status" + kWith + " HTTP/1.0\r\n\r\n").status, 403)
        << "no Host, no answer";
}

TEST_F(GuestServerTest, AVoteTellsHowManyGuestsWereSeenInTheLastTenMinutes) {
    FreezeClock();
    Start();
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(Status("", "127.0.3." + std::to_string(i)).status, 200);
    // These requests carry no cookie, so it is the repeated address that keeps this guest from
    // being counted twice.
    ASSERT_EQ(Status("", "127.0.3.1").status, 200) << "seen again, counted once";
    // A wrong code must not raise the number, or strangers on the network would count as guests.
    ASSERT_EQ(Http(port_, "GET", "/api/status?k=wrong", "", "", "127.0.3.9").status, 403);
    ASSERT_EQ(Vote(R"({"run":7,"vote":1})", kGuest, "127.0.3.6").status, 200);
    // One second past the ten minutes, so everyone seen so far drops out. The guest asking again
    // and the new voter make the 2 expected below.
    AdvanceClock(std::chrono::minutes(10) + 1s);
    ASSERT_EQ(Status("", "127.0.3.2").status, 200);
    // A new id and a new address, because the ballot would refuse a repeated vote and the status
    // would not be 200.
    ASSERT_EQ(
        Vote(R"({"run":7,"vote":-1})", "dddddddddddddddddddddddddddddddd", "127.0.3.7").status,
        200);
    ASSERT_EQ(VoteCalls(), 2u);
    EXPECT_EQ(votes_[0].present, 6) << "the five, and the voter; not the stranger";
    EXPECT_EQ(votes_[1].present, 2) << "the others are no longer counted";
}

TEST_F(GuestServerTest, APortInUseIsToldAsSuch) {
    Start();
    GuestServer::Options options;
    // The port the first server has just been given, so it is certain to be taken.
    options.endpoint = {"127.0.0.1", port_};
    options.token = kToken;
    std::string error;
    auto second = GuestServer::Start(
        options, board_, [](GuestVoteRequest, GuestServer::Answer) {}, error);
    // Failure shows as a null result with the text in error, which is worded for display.
    EXPECT_FALSE(second);
    EXPECT_EQ(error, "Port " + std::to_string(port_) + " wird schon verwendet");
    EXPECT_EQ(Status().status, 200);
}

TEST_F(GuestServerTest, AFailingServiceAnswers500AndTheServerServesOn) {
    Start();
    {
        // Set under the lock because the server is already running and OnVote() reads the flag.
        std::lock_guard lock(mutex_);
        failing_ = true;
    }
    EXPECT_EQ(Vote(R"({"run": 7, "vote": 1})").status, 500);
    {
        std::lock_guard lock(mutex_);
        failing_ = false;
    }
    EXPECT_EQ(Status().status, 200);
    // The same guest may vote again, as the failed call threw before the ballot had seen the vote.
    const HttpReply vote = Vote(R"({"run": 7, "vote": 1})");
    EXPECT_EQ(vote.status, 200) << vote.body;
    // Both attempts count, since OnVote() records the call before it throws.
    EXPECT_EQ(VoteCalls(), 2u);
}

} // namespace
} // namespace zarnu
