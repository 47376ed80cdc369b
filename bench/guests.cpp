// The guests' server under a party's load. Targets: 300 phones polling the
// status every 2 s cost under 2 % of a core besides playback; a vote reaches
// the window's list (its repaint) within 100 ms; the page is under 50 KB and
// loads in one round trip. Each figure is printed with its ratio to the
// target and to a reference measured in the same run: the process's CPU with
// the server idle, and the window's own vote button's way to the repaint.
// Loopback only. A short run (--benchmark_min_time as the smoke test passes
// it) polls for one second instead of ten.
#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "guests/GuestBallot.h"
#include "guests/GuestBoard.h"
#include "guests/GuestPage.h"
#include "guests/GuestServer.h"
#include "guests/GuestService.h"
#include "guests/support/HttpClient.h"
#include "lib/microhttpd/Listener.h"
#include "player/support/PlayerTesting.h"
#include "ui/PlaylistForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace zarnu {
namespace {

// The jukebox state these benchmarks share, as one session would.
JukeboxState& BenchState() {
    // Built on the first call and destroyed after main has returned, so it outlives the form that
    // VoteToRepaint constructs on it.
    static JukeboxState jukebox;
    return jukebox;
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// User and system time added up since the process or thread began. The total means little by
// itself; callers take two readings and use the difference. RUSAGE_SELF covers the whole process,
// RUSAGE_THREAD just the calling thread.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's CPU share of one core over `wall`, without the load
// generator's own threads (which count theirs in `generator`).
double ShareOfCore(double processBefore, double processAfter, double generator,
                   std::chrono::duration<double> wall) {
    // Client and server run in one process, so the client threads' time has to come off. With 0.50
    // s used by the process, 0.30 s of it by the generator, over 10 s of wall time, the result is
    // 0.02, or 2 % of a core. Several busy threads can bring it above 1, and rounding slightly
    // below 0.
    return (processAfter - processBefore - generator) / wall.count();
}

// A complete header line with its closing CRLF, ready to be put into a request as it is. Requests
// that use it carry the same guest id and differ by their source address.
const std::string kCookie =
    std::string("Cookie: ") + GuestServer::kCookie + "=cccccccccccccccccccccccccccccccc\r\n";

std::string PhoneAddress(int phone) {
    return "127.1." + std::to_string(phone / 250) + "." + std::to_string(1 + phone % 250);
}

// Takes its values by copy because it sorts them, so the caller's order is kept. An empty list
// gives 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is p times the count, rounded down: 20 values at 0.99 give 19.8, so index 19, the
    // largest. For p = 1.0 the product equals the count, one past the end, and the min brings it
    // back to the last value.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// A status with realistic text lengths in which nothing but the run number varies, so two calls
// with different runs give a board content that differs.
GuestStatus BenchStatus(std::uint64_t run) {
    GuestStatus status;
    status.run = run;
    status.current = {"Interpret \xE2\x80\x93 Ein Titel mit etwas Text", "+3/2"};
    status.length = 200000;
    status.elapsed = 1000;
    for (int i = 0; i < 5; ++i)
        status.recent.push_back({"Interpret " + std::to_string(i) + " \xE2\x80\x93 Titel", "-1/1"});
    return status;
}

// Gives null after printing the error, and callers then leave early. The board is passed by
// reference; callers declare it before the server so that the server is destroyed first.
std::unique_ptr<GuestServer> BenchServer(const GuestBoard& board, GuestServer::VoteSink sink = {}) {
    GuestServer::Options options;
    // Port 0 lets the system choose a free port, so callers must ask Port() for the real one.
    options.endpoint = {"127.0.0.1", 0};
    options.token = "0123456789abcdef0123456789abcdef";
    std::string error;
    // Without a sink of the caller's, a vote is answered at once with a default answer and changes
    // nothing.
    if (!sink)
        sink = [](GuestVoteRequest, GuestServer::Answer a) { a({}); };
    auto server = GuestServer::Start(options, board, std::move(sink), error);
    if (!server)
        std::printf("ERROR OCCURRED: %s\n", error.c_str());
    return server;
}

// Phones arriving evenly within `arrival`, each loading the page and opening
// its event stream; then the board stays still, then it changes every second.
void StreamingPhones(int phones, std::chrono::seconds arrival, std::chrono::seconds still) {
    GuestBoard board;
    board.Publish(BenchStatus(1));
    auto server = BenchServer(board);
    if (!server)
        return;
    // Publish wakes the server through this callback, which is how a new status gets to the open
    // streams. It refers to the local `server`, so the board may be published to only while that
    // server exists.
    board.SetOnChange([&] { server->Wake(); });
    const std::uint16_t port = server->Port();
    const std::string query = "?k=0123456789abcdef0123456789abcdef";

    // Reference: the process with the server idle and no phone, as long.
    const double idleBefore = CpuSeconds(RUSAGE_SELF);
    // No client thread exists yet, so nothing is subtracted. The period is as long as the later
    // idle measurement, which keeps the two comparable.
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(still);
    const double reference =
        ShareOfCore(idleBefore, CpuSeconds(RUSAGE_SELF), 0.0, Clock::now() - idleStart);

    constexpr int kThreads = 20;
    // One slot per thread, sized before the threads start. Thread t touches slot t alone, so
    // neither vector needs a lock, and the push rounds later hand the same slot to one reader
    // each.
    std::vector<std::vector<std::unique_ptr<test::HttpConnection>>> streams(kThreads);
    std::vector<std::vector<double>> loads(kThreads);
    std::atomic<long> failed{0};
    std::atomic<long long> generatorMicros{0};
    const auto start = Clock::now();
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                const double mine = CpuSeconds(RUSAGE_THREAD);
                // Thread t serves phones t, t + 20, t + 40 and so on; 1000 phones make 50 per
                // thread.
                for (int p = t; p < phones; p += kThreads) {
                    std::this_thread::sleep_until(start + p * arrival / phones);
                    // Taken after the sleep, so the figure covers the page, the second connection
                    // and the first event, but not a thread's own lateness in getting to this
                    // phone.
                    const auto began = Clock::now();
                    const int page =
                        test::Http(port, "GET", "/" + query, "", "", PhoneAddress(p)).status;
                    // The stream has its own connection, separate from the page's, because it must
                    // stay open after this loop.
                    auto c = std::make_unique<test::HttpConnection>(port, PhoneAddress(p));
                    c->Send("GET /api/events" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                            kCookie + "\r\n");
                    // A phone counts as loaded once the stream has answered 200 and delivered its
                    // first event. With another status the wait for an event is skipped.
                    const bool open = c->Receive().status == 200 && c->NextEvent();
                    loads[t].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - began).count());
                    if (page != 200 || !open)
                        failed += 1;
                    // Kept beyond the thread's life, whether or not the opening worked, so the
                    // push rounds wait on this connection too.
                    streams[t].push_back(std::move(c));
                }
                generatorMicros += static_cast<long long>((CpuSeconds(RUSAGE_THREAD) - mine) * 1e6);
            });
        for (std::thread& t : threads)
            t.join();
    }
    std::vector<double> allLoads;
    for (const auto& l : loads)
        allLoads.insert(allLoads.end(), l.begin(), l.end());
    // The percentile at 1.0 is the maximum.
    const double worstLoad = Percentile(allLoads, 1.0);
    std::printf("%d phones arriving within %lld s: page and stream open, worst %.1f ms, "
                "p99 %.1f ms; target 2000 ms: ratio %.3f; %ld failed\n",
                phones, static_cast<long long>(arrival.count()), worstLoad,
                Percentile(allLoads, 0.99), worstLoad / 2000.0, failed.load());

    // Idle: every stream open, nothing changes.
    double before = CpuSeconds(RUSAGE_SELF);
    // The client threads have been joined and this thread sleeps, so what the process uses now is
    // the cost of holding the streams open.
    auto from = Clock::now();
    std::this_thread::sleep_for(still);
    const double idle = ShareOfCore(before, CpuSeconds(RUSAGE_SELF), 0.0, Clock::now() - from);
    // Both shares are small and noisy; a difference below zero is reported as no cost.
    const double idleCost = std::max(0.0, idle - reference);
    std::printf("  idle with %d open streams: %.3f %% of a core (reference without phones "
                "%.3f %%); target 2 %%: ratio %.3f\n",
                phones, idleCost * 100, reference * 100, idleCost / 0.02);

    // A new run every second, pushed to all; the generator threads read.
    std::vector<double> delays;
    std::mutex delaysMutex;
    // Cleared so that the CPU spent on opening the streams is not subtracted from the push rounds.
    generatorMicros = 0;
    before = CpuSeconds(RUSAGE_SELF);
    from = Clock::now();
    const int rounds = static_cast<int>(still.count());
    for (int r = 0; r < rounds; ++r) {
        const auto pushed = Clock::now();
        // Runs count from 2 because the board already shows run 1; each round therefore publishes
        // a new one.
        board.Publish(BenchStatus(2 + r));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                const double mine = CpuSeconds(RUSAGE_THREAD);
                std::vector<double> mineDelays;
                // The streams are read one after another, so an event may already lie waiting when
                // its turn comes. The delay runs from before Publish to the reading, including the
                // start of the thread, and so is an upper bound on the server's own.
                for (auto& c : streams[t]) {
                    // A stream without an event within 2 s adds no delay, so the percentile covers
                    // the events that arrived. It adds to `failed` in each round it misses.
                    if (c->NextEvent(2s))
                        mineDelays.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - pushed)
                                .count());
                    else
                        failed += 1;
                }
                generatorMicros += static_cast<long long>((CpuSeconds(RUSAGE_THREAD) - mine) * 1e6);
                // The delays are collected per thread and merged once, so the readers do not
                // contend for the lock between events.
                std::lock_guard lock(delaysMutex);
                delays.insert(delays.end(), mineDelays.begin(), mineDelays.end());
            });
        for (std::thread& t : threads)
            t.join();
        // Measured from the round's own push, so the reading time does not lengthen the interval.
        // A round that took more than a second is followed by the next at once.
        std::this_thread::sleep_until(pushed + 1s);
    }
    // The wall time includes the pauses between rounds, so this is the average share at one push a
    // second, not the peak during a push.
    const double pushing =
        ShareOfCore(before, CpuSeconds(RUSAGE_SELF),
                    static_cast<double>(generatorMicros.load()) / 1e6, Clock::now() - from);
    const double pushCost = std::max(0.0, pushing - reference);
    const double p99 = Percentile(delays, 0.99);
    std::printf("  a new run pushed to all, once a second: reached them in p99 %.1f ms; "
                "target 300 ms: ratio %.3f\n",
                p99, p99 / 300.0);
    std::printf("  server CPU while pushing %.3f %% of a core (reference %.3f %%); target 10 %%: "
                "ratio %.3f\n",
                pushCost * 100, reference * 100, pushCost / 0.10);
    if (failed != 0)
        std::printf("ERROR OCCURRED: %ld phones failed\n", failed.load());
}

// 40 addresses with 8 connections each trickle an endless head; a newcomer's
// page must still load at once.
void SlowHeaderFlood(int rounds) {
    // The flood uses 127.0.8.x, the quiet reference 127.0.9.x and the newcomers 127.0.10.x, so a
    // newcomer never shares an address with a slow connection.
    GuestBoard board;
    board.Publish(BenchStatus(1));
    auto server = BenchServer(board);
    if (!server)
        return;
    const std::uint16_t port = server->Port();
    const std::string page = "/?k=0123456789abcdef0123456789abcdef";
    // Reference: a page load with no flood.
    std::vector<double> quiet, flooded;
    // Runs before the flood is opened, with the same request and number of rounds, so the two
    // worst cases can be compared.
    for (int i = 0; i < rounds; ++i) {
        const auto began = Clock::now();
        test::Http(port, "GET", page, "", "", "127.0.9." + std::to_string(1 + i % 200));
        quiet.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    }
    std::vector<std::unique_ptr<test::HttpConnection>> flood;
    for (int a = 0; a < 40; ++a)
        for (int c = 0; c < 8; ++c) {
            flood.push_back(
                std::make_unique<test::HttpConnection>(port, "127.0.8." + std::to_string(a + 1)));
            // The head stops inside the value of X-Slow, with no line end and no blank line, so
            // the server cannot regard the request as complete.
            flood.back()->Send("GET " + page + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
        }
    long failed = 0;
    for (int i = 0; i < rounds; ++i) {
        // One more byte on each of the 320 connections just before the measurement keeps the heads
        // growing without ever ending them.
        for (auto& f : flood)
            f->Send("a");
        const auto began = Clock::now();
        // The comparison adds 1 for a status other than 200 and 0 otherwise.
        failed += test::Http(port, "GET", page, "", "", "127.0.10." + std::to_string(1 + i % 200))
                      .status != 200;
        flooded.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
        std::this_thread::sleep_for(100ms);
    }
    const double worst = Percentile(flooded, 1.0);
    std::printf("Slow heads from 40 addresses x 8 connections: a newcomer's page in worst "
                "%.2f ms (without the flood %.2f ms); target 2000 ms: ratio %.4f; %ld failed\n",
                worst, Percentile(quiet, 1.0), worst / 2000.0, failed);
    if (failed != 0)
        std::printf("ERROR OCCURRED: a newcomer was not served\n");
}

// Votes from as many addresses on one run: the ballot the server's votes go
// to moves the rating by one step.
void ManyAddressesVote(int voters) {
    GuestBoard board;
    board.Publish(BenchStatus(7));
    // The run number 7 has to agree in three places: the published status, this ballot and the
    // JSON body of the votes.
    GuestBallot ballot(7);
    ballot.BeginRun();
    std::mutex mutex;
    int steps = 0, registered = 0;
    auto server = BenchServer(board, [&](GuestVoteRequest r, GuestServer::Answer a) {
        // Guards the ballot and both counters together, as votes come in from eight clients at
        // once. The sink refers to these locals, which are declared before the server and so
        // outlive it.
        std::lock_guard lock(mutex);
        const auto out = ballot.Cast(r.run, r.guest, r.address, r.vote, 99, r.present);
        steps += out.ratingStep;
        registered += out.verdict == GuestBallot::Verdict::Registered;
        a({out.verdict == GuestBallot::Verdict::Registered, "", r.vote});
    });
    if (!server)
        return;
    const std::uint16_t port = server->Port();
    const auto start = Clock::now();
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int v = t; v < voters; v += kThreads) {
                // 32 hexadecimal digits and the terminating zero. Voter 255 gets thirty zeros
                // followed by ff, so each voter has an id of its own.
                char id[33];
                std::snprintf(id, sizeof id, "%032x", v);
                const std::string source = "127." + std::to_string(2 + v / 62500) + "." +
                                           std::to_string((v / 250) % 250) + "." +
                                           std::to_string(1 + v % 250);
                test::Http(port, "POST", "/api/vote?k=0123456789abcdef0123456789abcdef",
                           R"({"run":7,"vote":1})",
                           std::string("Cookie: ") + GuestServer::kCookie + "=" + id + "\r\n",
                           source);
            }
        });
    for (std::thread& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d votes from %d addresses on one run: %d registered, the rating moved %d "
                "step(s) in %.1f s; target 1 step: ratio %.3f\n",
                voters, voters, registered, steps, seconds, steps / 1.0);
    // Zero steps is reported as well: the votes must move the rating, but by exactly one step
    // however many addresses take part.
    if (steps != 1)
        std::printf("ERROR OCCURRED: the rating moved %d steps\n", steps);
}

// Measures the process idle, then under the polls, and reports the difference after taking off the
// client threads' own CPU.
void PollingPhones(std::chrono::seconds duration) {
    GuestBoard board;
    GuestStatus status;
    status.run = 1;
    status.current = {"Interpret \xE2\x80\x93 Ein Titel mit etwas Text", "+3/2"};
    status.length = 200000;
    status.elapsed = 1000;
    for (int i = 0; i < 5; ++i)
        status.recent.push_back({"Interpret " + std::to_string(i) + " \xE2\x80\x93 Titel", "-1/1"});
    board.Publish(status);
    GuestServer::Options options;
    options.endpoint = {"127.0.0.1", 0};
    options.token = "0123456789abcdef0123456789abcdef";
    std::string error;
    auto server = GuestServer::Start(
        options, board, [](GuestVoteRequest, GuestServer::Answer a) { a({}); }, error);
    if (!server) {
        std::printf("ERROR OCCURRED: %s\n", error.c_str());
        return;
    }
    const std::uint16_t port = server->Port();
    const std::string target = "/api/status?k=" + options.token;

    // Reference: the process with the server idle, over the same time.
    const double idleBefore = CpuSeconds(RUSAGE_SELF);
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(duration);
    const double idle =
        ShareOfCore(idleBefore, CpuSeconds(RUSAGE_SELF), 0.0, Clock::now() - idleStart);

    // 300 phones, each from its own address, each asking every 2 s, spread
    // evenly; 10 generator threads of 30 phones.
    constexpr int kPhones = 300, kThreads = 10;
    std::atomic<long> answered{0}, failed{0};
    std::atomic<long long> generatorMicros{0};
    const double before = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const double mine = CpuSeconds(RUSAGE_THREAD);
            // Ten seconds give five rounds, starting at 0, 2, 4, 6 and 8 s, so 1500 requests; two
            // seconds give a single round of 300.
            for (auto round = start; round < start + duration; round += 2s) {
                for (int p = t; p < kPhones; p += kThreads) {
                    // Due times are absolute, so a slow answer does not push back the whole
                    // schedule. Phone 150 is due 1000 ms into the round, and the phones of one
                    // thread lie about 67 ms apart.
                    std::this_thread::sleep_until(round + p * 2000ms / kPhones);
                    const std::string source =
                        "127.0." + std::to_string(10 + p / 250) + "." + std::to_string(1 + p % 250);
                    // The conditional below selects which of the two atomic counters is increased.
                    const int code = test::Http(port, "GET", target, "", "", source).status;
                    (code == 200 ? answered : failed) += 1;
                }
            }
            generatorMicros += static_cast<long long>((CpuSeconds(RUSAGE_THREAD) - mine) * 1e6);
        });
    }
    for (std::thread& t : threads)
        t.join();
    const auto wall = Clock::now() - start;
    const double busy = ShareOfCore(before, CpuSeconds(RUSAGE_SELF),
                                    static_cast<double>(generatorMicros.load()) / 1e6, wall);
    const double cost = std::max(0.0, busy - idle);
    std::printf("300 phones polling every 2 s: %ld answers, %ld failed\n", answered.load(),
                failed.load());
    std::printf("  server CPU %.3f %% of a core (idle reference %.3f %%); target 2 %%: "
                "ratio %.3f\n",
                cost * 100, idle * 100, cost / 0.02);
    if (failed != 0)
        std::printf("ERROR OCCURRED: %ld polls failed\n", failed.load());
}

// Waits in the event loop until the list's viewport was painted after `since`.
class PaintWatch : public QObject {
  public:
    // The filter sees the viewport's events before the viewport does, so the recorded time is the
    // start of the repaint, not its end.
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // Only the first paint after arming is recorded; disarming here keeps later paints from
        // overwriting it and ends the waiting loops.
        if (event->type() == QEvent::Paint && armed)
            painted = Clock::now(), armed = false;
        // False lets the event go on to the viewport; true would swallow the paint.
        return false;
    }
    // A plain bool suffices, since the filter and the code that arms it both run on the GUI
    // thread.
    bool armed = false;
    Clock::time_point painted{};
};

void VoteToRepaint() {
    fixtures::TempDir dir;
    InitGlobals(BenchState());
    BenchState().MaxVotings = 99;
    test::UseFiles(BenchState(), test::WriteTones(dir, 2, 30.0));
    test::StartSilentSound(BenchState());
    TPlaylistForm form{BenchState()};
    form.resize(700, 500);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::printf("ERROR OCCURRED: the window is not shown\n");
    form.Player().PlayTitle(0);
    // The setting needs a definite port number, so a temporary listener has the system pick a free
    // one and is gone by the end of this statement, before the server binds to it.
    const std::uint16_t port = mhd::Listener("127.0.0.1", 0).Port();
    BenchState().GuestVoting = true;
    BenchState().GuestHost = "127.0.0.1";
    BenchState().GuestPort = port;
    BenchState().GuestQuorum = 99;
    // The guest settings must be in place before this call, which starts the server from them.
    form.Guests().Apply();
    if (!form.Guests().Running()) {
        std::printf("ERROR OCCURRED: %s\n", form.Guests().Error().c_str());
        return;
    }
    PaintWatch watch(form.LList->viewport());
    const std::string token = BenchState().GuestToken;
    auto measure = [&](auto cast) {
        // Lets paints left over from the previous vote or from showing the window pass before the
        // watch is armed; otherwise one of them could be taken for this vote's.
        QTest::qWait(50);
        watch.armed = true;
        const auto start = Clock::now();
        cast();
        // qWait runs the event loop, without which no paint would be delivered. The count ends the
        // wait after 500 turns if none comes.
        for (int i = 0; i < 500 && watch.armed; ++i)
            QTest::qWait(1);
        // Uses the time noted in the filter, so the length of the polling steps is not part of the
        // result.
        return std::chrono::duration<double, std::milli>(watch.painted - start).count();
    };
    double guests = 0, window = 0;
    constexpr int kVotes = 20;
    for (int i = 0; i < kVotes; ++i) {
        // The click is handled directly on the GUI thread, which makes it the reference without
        // network or server.
        window += measure([&] { form.BVoteUp->click(); });
        guests += measure([&] {
            const std::string source = "127.0.3." + std::to_string(i + 1);
            // The request needs a thread of its own because the GUI thread must keep its event
            // loop running meanwhile. The launch policy is required: a deferred task would never
            // report ready in the loop below.
            auto reply = std::async(std::launch::async, [&, source] {
                return test::Http(port, "POST", "/api/vote?k=" + token,
                                  R"({"run":)" + std::to_string(form.Guests().Run()) +
                                      R"(,"vote":1})",
                                  kCookie, source);
            });
            // Ends with the answer or the repaint, whichever is first. If the answer wins,
            // `measure` goes on waiting for the paint.
            while (reply.wait_for(0ms) != std::future_status::ready && watch.armed)
                QTest::qWait(1);
            reply.wait();
        });
        BenchState().VoteCount = 0; // the window's own button stays usable for the reference
    }
    guests /= kVotes;
    window /= kVotes;
    std::printf("A guest's vote to the list's repaint: %.2f ms (window's button %.2f ms); "
                "target 100 ms: ratio %.3f, to the button %.2f\n",
                guests, window, guests / 100.0, guests / window);
}

void PageSize() {
    // Any of these three texts would make a browser fetch something more. The search covers the
    // whole page including its script, so even a harmless mention of one counts.
    const std::string& html = GuestPage::Get().html;
    const bool oneDocument = html.find("src=") == std::string::npos &&
                             html.find("<link") == std::string::npos &&
                             html.find("@import") == std::string::npos;
    // 51200 is 50 times 1024; a page of 25,600 bytes would show a ratio of 0.5.
    std::printf("The page: %zu bytes in %s; target 50 KB: ratio %.3f\n", html.size(),
                oneDocument ? "one request" : "SEVERAL requests", html.size() / 51200.0);
    if (!oneDocument)
        std::printf("ERROR OCCURRED: the page loads more than itself\n");
}

} // namespace
} // namespace zarnu

int main(int argc, char** argv) {
    bool quick = false;
    // Compares the 20 characters of the flag's name, so any value after it matches. The arguments
    // are searched before QApplication gets them, as Qt may remove those it recognises.
    for (int i = 1; i < argc; ++i)
        quick = quick || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
    QApplication app(argc, argv);
    // Qt took the C locale from the environment: flags and figures use ".".
    std::setlocale(LC_NUMERIC, "C");
    zarnu::PageSize();
    // Two seconds is one full polling round, the least in which each of the 300 phones asks once.
    zarnu::PollingPhones(quick ? std::chrono::seconds(2) : std::chrono::seconds(10));
    if (quick)
        zarnu::StreamingPhones(50, std::chrono::seconds(1), std::chrono::seconds(1));
    else
        zarnu::StreamingPhones(1000, std::chrono::seconds(10), std::chrono::seconds(5));
    zarnu::SlowHeaderFlood(quick ? 3 : 20);
    zarnu::ManyAddressesVote(quick ? 500 : 60000);
    zarnu::VoteToRepaint();
    // The exit status is 0 even when a check failed; failures show only as lines with ERROR
    // OCCURRED in the output.
    return 0;
}
