// The real window playing through SDL's disk output, whose thread calls the
// audio callback at the pace of real time, while the library is rebuilt over
// and over (every file read again by the read-ahead workers), the title list
// scrolls and repaints, the window changes its size and titles are skipped.
// Every callback is timed where SDL calls it, in wall time and in the
// thread's processor time; the sound layer's mutexes and this program's
// allocator report any lock, allocation or free inside it.
// The reference of the same run is the buffer's own duration; the targets
// are no callback over 1 ms and no lock at all. Argument: the run's length.
#include "StoredLibrary.h"
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "sound/RealtimeTesting.h"
#include "sound/Sound.h"
#include "ui/PlaylistForm.h"
#include "update/Update.h"

#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace zarnu;

namespace {

// The jukebox state these benchmarks share, as one session would.
JukeboxState& BenchState() {
    static JukeboxState jukebox;
    return jukebox;
}

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 2000;
constexpr std::int64_t kBucketNs = 10'000; // the histogram's step: 10 us
constexpr std::size_t kBuckets = 1000;     // up to 10 ms; the last takes the rest

// What the timed callback has seen since it was armed; atomics only, so that
// the timing itself neither locks nor allocates.
struct CallbackTimes {
    std::atomic<bool> armed{false};
    std::atomic<std::int64_t> calls{0};
    std::atomic<std::int64_t> worstNs{0};
    // The thread's own processor time in the callback: a wall time far above
    // it was spent waiting for the processor, not working.
    std::atomic<std::int64_t> worstCpuNs{0};
    std::atomic<std::int64_t> cpuOver1ms{0};
    std::atomic<std::int64_t> bufferFrames{0};
    std::atomic<int> rate{0};
    std::array<std::atomic<std::int64_t>, kBuckets> histogram{};

    static void Raise(std::atomic<std::int64_t>& worst, std::int64_t ns) noexcept {
        std::int64_t seen = worst.load(std::memory_order_relaxed);
        while (ns > seen && !worst.compare_exchange_weak(seen, ns, std::memory_order_relaxed)) {
        }
    }
    void Record(std::int64_t ns, std::int64_t cpuNs) noexcept {
        calls.fetch_add(1, std::memory_order_relaxed);
        Raise(worstNs, ns);
        Raise(worstCpuNs, cpuNs);
        if (cpuNs > 1'000'000)
            cpuOver1ms.fetch_add(1, std::memory_order_relaxed);
        const auto bucket =
            std::min<std::size_t>(static_cast<std::size_t>(ns / kBucketNs), kBuckets - 1);
        histogram[bucket].fetch_add(1, std::memory_order_relaxed);
    }
    // The time under which `share` of the calls stayed, to the bucket's upper edge.
    double QuantileMs(double share) const {
        const auto total = static_cast<double>(calls.load());
        double seen = 0;
        for (std::size_t i = 0; i < kBuckets; ++i) {
            seen += static_cast<double>(histogram[i].load());
            if (seen >= share * total)
                return static_cast<double>((i + 1) * kBucketNs) / 1e6;
        }
        return static_cast<double>(kBuckets * kBucketNs) / 1e6;
    }
    std::int64_t Over(std::int64_t ns) const {
        std::int64_t over = 0;
        for (std::size_t i = static_cast<std::size_t>(ns / kBucketNs); i < kBuckets; ++i)
            over += histogram[i].load();
        return over;
    }
};

CallbackTimes times;
SDL_AudioCallback realCallback = nullptr;

std::int64_t ThreadCpuNs() noexcept {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void TimedCallback(void* userdata, Uint8* stream, int bytes) {
    const std::int64_t cpu = ThreadCpuNs();
    const auto start = Clock::now();
    realCallback(userdata, stream, bytes);
    const auto wall = Clock::now() - start;
    if (times.armed.load(std::memory_order_relaxed))
        times.Record(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count(),
                     ThreadCpuNs() - cpu);
}

} // namespace

// Stands in for SDL's own, which it calls, to put the timing around the
// callback the output hands over.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowedChanges) {
    using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    if (open == nullptr || desired == nullptr || desired->callback == nullptr)
        return open != nullptr ? open(device, iscapture, desired, obtained, allowedChanges) : 0;
    SDL_AudioSpec timed = *desired;
    realCallback = desired->callback;
    timed.callback = &TimedCallback;
    const SDL_AudioDeviceID id = open(device, iscapture, &timed, obtained, allowedChanges);
    if (id != 0 && obtained != nullptr) {
        times.bufferFrames = obtained->samples;
        times.rate = obtained->freq;
    }
    return id;
}

namespace {

// A working folder with zarnu.ini and a zarnu.pl of `kFiles` titles: hard
// links to a few generated pieces, so that touching the pieces makes every
// title look changed to the next rebuild.
struct WorkingFolder {
    fixtures::TempDir dir;
    std::string music = dir.path() + "/Musik";
    std::vector<std::string> sources;
    bool ok = true;

    WorkingFolder() {
        const fixtures::Format formats[] = {fixtures::Format::Mp3, fixtures::Format::Ogg,
                                            fixtures::Format::Wma, fixtures::Format::Wav};
        const char* extensions[] = {".mp3", ".ogg", ".wma", ".wav"};
        const fixtures::TagKind tags[] = {fixtures::TagKind::Id3v2AndId3v1,
                                          fixtures::TagKind::Vorbis, fixtures::TagKind::Asf,
                                          fixtures::TagKind::RiffInfo};
        for (int k = 0; k < 4; ++k) {
            fixtures::ToneSpec spec;
            spec.format = formats[k];
            spec.seconds = 20.0;
            spec.noise = true;
            spec.tags = tags[k];
            spec.tag.title = "Lied";
            spec.tag.artist = "Band";
            const std::string path = dir.file("source" + std::to_string(k) + extensions[k]);
            ok = ok && fixtures::WriteTone(path, spec);
            sources.push_back(path);
        }
        for (int i = 0; i < kFiles && ok; ++i) {
            const std::string folder = music + "/Album " + std::to_string(i / 50);
            if (i % 50 == 0)
                std::filesystem::create_directories(folder);
            const std::size_t k = static_cast<std::size_t>(i) % sources.size();
            std::filesystem::create_hard_link(sources[k], folder + "/Titel " + std::to_string(i) +
                                                              extensions[k]);
        }
        std::ofstream(dir.file("zarnu.ini")) << "[zarnu]\nFadeout=0\nSoundOutput=" << kOutputAuto
                                             << "\n[IncludeDirs]\nn=1\n1=" << music << "\n";
        ok = ok && chdir(dir.path().c_str()) == 0;
        ok = ok && bench::WriteStoredLibrary(kFiles);
    }

    // Every title's file looks changed to the next rebuild: its time moves
    // by an hour each time, far beyond any rounding of the stored time.
    void Touch() {
        const auto when =
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(++touches % 2 + 1);
        for (const auto& source : sources)
            std::filesystem::last_write_time(source, when);
    }
    int touches = 0;
};

void BM_CallbackUnderWindowAndRebuild(benchmark::State& state) {
    static WorkingFolder folder;
    if (!folder.ok) {
        state.SkipWithError("could not make the library");
        return;
    }
    // The device's thread consumes the sound at the pace of real time.
    sound::testing::UseDiskOutput("/dev/null");
    sound::test::RealtimeViolations violations;
    const auto length = std::chrono::milliseconds(state.range(0));
    int rebuilds = 0, skips = 0;
    Clock::duration rebuildTime{};
    for (auto _ : state) {
        auto form = std::make_unique<TPlaylistForm>(BenchState());
        PlaylistForm = form.get();
        form->FormCreate();
        form->show();
        QApplication::processEvents();
        // A title not measured yet is measured before it plays.
        for (const auto limit = Clock::now() + std::chrono::seconds(30);
             BenchState().CurChannel == 0 && Clock::now() < limit;)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (BenchState().CurChannel == 0 || times.bufferFrames == 0 || times.rate == 0) {
            state.SkipWithError("no title plays through the disk output");
            break;
        }
        times.armed = true;
        const auto end = Clock::now() + length;
        QEventLoop loop;
        // The list scrolls and repaints, and the window changes size, every frame.
        QTimer paint;
        int frame = 0;
        QObject::connect(&paint, &QTimer::timeout, [&] {
            QScrollBar* bar = form->LList->verticalScrollBar();
            bar->setValue((bar->value() + bar->pageStep()) % (bar->maximum() + 1));
            if (++frame % 30 == 0)
                form->resize(form->width() + (frame % 60 == 0 ? 40 : -40), form->height());
            form->repaint();
        });
        paint.start(16);
        // Every few seconds a skip starts another stream.
        QTimer skip;
        QObject::connect(&skip, &QTimer::timeout, [&] {
            form->Player().Vote(0);
            ++skips;
        });
        skip.start(2500);
        // Rebuild after rebuild reads every file again on the GUI thread and
        // its workers, a twentieth of a second apart.
        QTimer rebuild;
        rebuild.setSingleShot(true);
        QObject::connect(&rebuild, &QTimer::timeout, [&] {
            if (Clock::now() >= end) {
                loop.quit();
                return;
            }
            folder.Touch();
            const auto start = Clock::now();
            form->RebuildLibrary();
            form->PlayNext();
            rebuildTime += Clock::now() - start;
            ++rebuilds;
            rebuild.start(50);
        });
        rebuild.start(50);
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(length), &loop,
                           &QEventLoop::quit);
        loop.exec();
        times.armed = false;
        form->close();
        PlaylistForm = nullptr;
        form.reset();
    }
    sound::testing::UseDiskOutput("");
    if (times.calls == 0) {
        state.SkipWithError("no callback ran");
        return;
    }
    const double buffer =
        1000.0 * static_cast<double>(times.bufferFrames) / static_cast<double>(times.rate);
    const double worst = static_cast<double>(times.worstNs) / 1e6;
    state.counters["callbacks"] = static_cast<double>(times.calls);
    state.counters["rebuilds"] = rebuilds;
    state.counters["skips"] = skips;
    state.counters["rebuilding_share"] =
        std::chrono::duration<double>(rebuildTime) / std::chrono::duration<double>(length);
    state.counters["worst_ms"] = worst; // target: under 1
    state.counters["p999_ms"] = times.QuantileMs(0.999);
    state.counters["median_ms"] = times.QuantileMs(0.5);
    state.counters["over_1ms"] = static_cast<double>(times.Over(1'000'000));
    state.counters["worst_cpu_ms"] = static_cast<double>(times.worstCpuNs) / 1e6;
    state.counters["cpu_over_1ms"] = static_cast<double>(times.cpuOver1ms);
    state.counters["worst_share_of_buffer"] = worst / buffer;
    state.counters["locks"] = violations.Of("lock"); // target: 0
#if ZARNU_RT_CHECK
    state.counters["locks_checked"] = 1;
#else
    state.counters["locks_checked"] = 0; // built without the checked mutex: no figure
#endif
    // Target 0; an allocation through operator new is also seen by malloc.
    state.counters["allocations_and_frees"] = violations.Of("allocation") + violations.Of("free");
}
BENCHMARK(BM_CallbackUnderWindowAndRebuild)
    ->ArgName("ms")
    ->Arg(5'000)
    ->Arg(600'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Qt took the C locale from the environment: flags and figures use ".".
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
