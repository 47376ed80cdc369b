// Saving the library during the session on 100,000 titles: what the GUI
// thread pays for a save in the background (the snapshot of the records and
// handing it to the writer) against the whole synchronous write with its
// flush to disk, measured in the same run. Target: the GUI thread's share
// stays under 50 ms. Set TMPDIR to put the files on another disk.

#include "TimeReporter.h"

#include "common/AutoSave.h"
#include "common/JukeboxState.h"

#include "fixtures/Fixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>

namespace zarnu {
namespace {

// The jukebox state these benchmarks share, as one session would.
JukeboxState& BenchState() {
    static JukeboxState jukebox;
    return jukebox;
}

constexpr int Large = 100000;

TPlaylist MakeLibrary(int titles, int dormant) {
    std::mt19937 random(1);
    TPlaylist list;
    for (int i = 0; i < titles + dormant; ++i) {
        TPlaylistItem item;
        InitItem(item);
        const int artist = static_cast<int>(random() % 2000);
        item.FileName = "/home/hoerer/Musik/Interpret " + std::to_string(artist) + "/Album " +
                        std::to_string(random() % 20) + "/" + std::to_string(i) + " Lied.mp3";
        item.Title =
            "Interpret " + std::to_string(artist) + " - Lied " + std::to_string(random() % 500);
        item.Rating = static_cast<std::int32_t>(random() % 11) - 5;
        item.Plays = 1 + static_cast<std::int32_t>(random() % 8);
        item.Length = static_cast<std::int32_t>(60000 + random() % 400000);
        UpdateItemTexts(item);
        if (i < titles)
            list.AddItem(item);
        else
            list.AddDormant(item);
    }
    return list;
}

fixtures::TempDir& BenchDir() {
    static fixtures::TempDir dir;
    return dir;
}

void UseLibrary(int dormant) {
    BenchState().CurItem = nullptr;
    BenchState().MainPlaylist = std::make_unique<TPlaylist>(MakeLibrary(Large, dormant));
}

// The GUI thread's part: the records turned into the file's bytes.
void BM_Snapshot100k(benchmark::State& state) {
    UseLibrary(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchState().MainPlaylist->SaveToData());
}

// The same with 10,000 dormant titles, which grow the file's tree on a copy of the index.
void BM_Snapshot100kDormant10k(benchmark::State& state) {
    UseLibrary(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchState().MainPlaylist->SaveToData());
}

// A save that is due at the end of a run, as the GUI thread sees it; the
// writer works meanwhile, and its last snapshot is written before the end.
void BM_RunCompletedDue100k(benchmark::State& state) {
    UseLibrary(0);
    AutoSave::Clock::time_point now{};
    AutoSave saver(BenchState(), BenchDir().file("background.pl"), [&now] { return now; });
    for (auto _ : state) {
        now += AutoSave::kInterval;
        saver.VoteChanged();
        saver.RunCompleted();
    }
    saver.Flush();
}

// The whole write on the calling thread: bytes, temporary file, flush, rename.
void BM_SaveToFile100k(benchmark::State& state) {
    UseLibrary(0);
    const std::string path = BenchDir().file("sync.pl");
    for (auto _ : state)
        BenchState().MainPlaylist->SaveToFile(path);
}

#define ZARNU_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()
ZARNU_BENCH(BM_Snapshot100k);
ZARNU_BENCH(BM_Snapshot100kDormant10k);
ZARNU_BENCH(BM_RunCompletedDue100k);
ZARNU_BENCH(BM_SaveToFile100k);

} // namespace
} // namespace zarnu

int main(int argc, char** argv) {
    using namespace zarnu;
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto time = [&](const char* name) {
        const auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second;
    };
    const double gui = time("BM_RunCompletedDue100k/real_time");
    const double full = time("BM_SaveToFile100k/real_time");
    if (gui > 0 && full > 0)
        std::printf("\nsave of 100,000 titles: GUI thread %.2f ms (target < 50), the whole "
                    "synchronous write %.2f ms: %.1fx less on the GUI thread\n",
                    gui, full, full / gui);
    BenchState().CurItem = nullptr;
    BenchState().MainPlaylist.reset();
    benchmark::Shutdown();
    return 0;
}
