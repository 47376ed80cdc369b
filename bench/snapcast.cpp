// The jukebox's CPU while it plays through the Snapcast output, against the
// same playback through a local output (SDL's disk output, which also runs a
// real-time thread that hands the mix on) in the same run. Target: at most
// 1.5 times the local output's.

#include "fixtures/Fixtures.h"
#include "fixtures/SnapServer.h"
#include "sound/Sound.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <sys/resource.h>

namespace zarnu {
namespace {

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The share of one core the process takes while `seconds` of the title play.
double PlayingCpuPercent(const std::string& title, double seconds) {
    const TSoundStream stream = FSOUND_Stream_Open(title.c_str(), 0, 0, 0);
    FSOUND_Stream_Play(kAnyFreeChannel, stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // past the start
    const double before = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - before;
    FSOUND_Stream_Close(stream);
    return 100.0 * cpu / wall;
}

void SnapcastVersusLocal(benchmark::State& state) {
    static fixtures::TempDir dir;
    fixtures::ToneSpec spec;
    spec.format = fixtures::Format::Mp3;
    spec.seconds = 30.0;
    spec.noise = true;
    const std::string title = dir.file("play.mp3");
    if (!fixtures::WriteTone(title, spec)) {
        state.SkipWithError("no fixture");
        return;
    }
    test::SnapServer server(dir.path());
    if (!server.Start()) {
        // Nothing to compare without a server: the figures stay 0.
        for (auto _ : state) {
        }
        state.SetLabel("snapserver cannot start");
        return;
    }
    server.StartClient("bench");
    const double seconds = static_cast<double>(state.range(0));
    double local = 0;
    double snapcast = 0;
    for (auto _ : state) {
        sound::testing::UseDiskOutput(dir.file("local.raw"));
        FSOUND_SetOutput(kOutputAuto);
        FSOUND_Init(48000, 1, kInitKeepPlaying);
        local += PlayingCpuPercent(title, seconds);
        FSOUND_Close();
        sound::testing::UseDiskOutput("");

        FSOUND_SetOutput(kOutputSnapcast);
        sound::SetSnapcastServer("127.0.0.1", server.SourcePort());
        FSOUND_Init(48000, 1, kInitKeepPlaying);
        snapcast += PlayingCpuPercent(title, seconds);
        FSOUND_Close();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["local_cpu_percent"] = local / runs;
    state.counters["snapcast_cpu_percent"] = snapcast / runs;
    state.counters["x_local"] = snapcast / local; // target: at most 1.5
}
BENCHMARK(SnapcastVersusLocal)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace zarnu

BENCHMARK_MAIN();
