// The guests' server under a party's load. Targets: 300 phones polling the
// status every 2 s cost under 2 % of a core besides playback; a vote reaches
// the window's list (its repaint) within 100 ms; the page is under 50 KB and
// loads in one round trip. Each figure is printed with its ratio to the
// target and to a reference measured in the same run: the process's CPU with
// the server idle, and the window's own vote button's way to the repaint.
// Loopback only. A short run (--benchmark_min_time as the smoke test passes
// it) polls for one second instead of ten.
#include "common/Globals.h"
#include "fixtures/Fixtures.h"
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

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace zarnu {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
    return (processAfter - processBefore - generator) / wall.count();
}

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
            for (auto round = start; round < start + duration; round += 2s) {
                for (int p = t; p < kPhones; p += kThreads) {
                    std::this_thread::sleep_until(round + p * 2000ms / kPhones);
                    const std::string source =
                        "127.0." + std::to_string(10 + p / 250) + "." + std::to_string(1 + p % 250);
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
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && armed)
            painted = Clock::now(), armed = false;
        return false;
    }
    bool armed = false;
    Clock::time_point painted{};
};

void VoteToRepaint() {
    fixtures::TempDir dir;
    InitGlobals();
    MaxVotings = 99;
    test::UseFiles(test::WriteTones(dir, 2, 30.0));
    test::StartSilentSound();
    TPlaylistForm form;
    form.resize(700, 500);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::printf("ERROR OCCURRED: the window is not shown\n");
    form.Player().PlayTitle(0);
    const std::uint16_t port = mhd::Listener("127.0.0.1", 0).Port();
    GuestVoting = true;
    GuestHost = "127.0.0.1";
    GuestPort = port;
    GuestQuorum = 99;
    form.Guests().Apply();
    if (!form.Guests().Running()) {
        std::printf("ERROR OCCURRED: %s\n", form.Guests().Error().c_str());
        return;
    }
    PaintWatch watch(form.LList->viewport());
    const std::string token = GuestToken;
    auto measure = [&](auto cast) {
        QTest::qWait(50);
        watch.armed = true;
        const auto start = Clock::now();
        cast();
        for (int i = 0; i < 500 && watch.armed; ++i)
            QTest::qWait(1);
        return std::chrono::duration<double, std::milli>(watch.painted - start).count();
    };
    double guests = 0, window = 0;
    constexpr int kVotes = 20;
    for (int i = 0; i < kVotes; ++i) {
        window += measure([&] { form.BVoteUp->click(); });
        guests += measure([&] {
            const std::string source = "127.0.3." + std::to_string(i + 1);
            auto reply = std::async(std::launch::async, [&, source] {
                return test::Http(port, "POST", "/api/vote?k=" + token,
                                  R"({"run":)" + std::to_string(form.Guests().Run()) +
                                      R"(,"vote":1})",
                                  "", source);
            });
            while (reply.wait_for(0ms) != std::future_status::ready && watch.armed)
                QTest::qWait(1);
            reply.wait();
        });
        VoteCount = 0; // the window's own button stays usable for the reference
    }
    guests /= kVotes;
    window /= kVotes;
    std::printf("A guest's vote to the list's repaint: %.2f ms (window's button %.2f ms); "
                "target 100 ms: ratio %.3f, to the button %.2f\n",
                guests, window, guests / 100.0, guests / window);
}

void PageSize() {
    const std::string& html = GuestPage::Get().html;
    const bool oneDocument = html.find("src=") == std::string::npos &&
                             html.find("<link") == std::string::npos &&
                             html.find("@import") == std::string::npos;
    std::printf("The page: %zu bytes in %s; target 50 KB: ratio %.3f\n", html.size(),
                oneDocument ? "one request" : "SEVERAL requests", html.size() / 51200.0);
    if (!oneDocument)
        std::printf("ERROR OCCURRED: the page loads more than itself\n");
}

} // namespace
} // namespace zarnu

int main(int argc, char** argv) {
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        quick = quick || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
    QApplication app(argc, argv);
    // Qt took the C locale from the environment: flags and figures use ".".
    std::setlocale(LC_NUMERIC, "C");
    zarnu::PageSize();
    zarnu::PollingPhones(quick ? std::chrono::seconds(2) : std::chrono::seconds(10));
    zarnu::VoteToRepaint();
    return 0;
}
