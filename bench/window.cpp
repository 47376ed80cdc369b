// The jukebox window with a library of 20,000 titles: start-up to the first
// sound, a skip to the next title, the timer tick and the idle window with a
// title playing, each beside a reference measured in the same run. And the
// start-up over 100,000 unchanged titles, with a warm cache, a cold one and
// on a slow disk, beside the load of the library file and the plain walk of
// the same tree.
#include "PlainWalk.h"
#include "StoredLibrary.h"
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/GetInfo.h"
#include "sound/Sound.h"
#include "ui/PlaylistForm.h"
#include "update/Update.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace zarnu;

namespace {

using zarnu::bench::PlainWalk;

// The jukebox state these benchmarks share, as one session would.
JukeboxState& BenchState() {
    static JukeboxState jukebox;
    return jukebox;
}

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 20000;
constexpr int kManyFiles = 100000;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A working folder with zarnu.ini and a zarnu.pl just written by a rebuild of
// `files` files: hard links to a few generated pieces of every kind, or
// copies of short ones, so that every file has an inode of its own.
struct WorkingFolder {
    fixtures::TempDir dir;
    std::string music = dir.path() + "/Musik";
    bool ok = true;

    explicit WorkingFolder(int files = kFiles, bool copies = false) {
        const fixtures::Format formats[] = {fixtures::Format::Mp3, fixtures::Format::Mp3,
                                            fixtures::Format::Ogg, fixtures::Format::Wma,
                                            fixtures::Format::Wav};
        const char* extensions[] = {".mp3", ".mp3", ".ogg", ".wma", ".wav"};
        std::vector<std::string> sources;
        for (int k = 0; k < 5; ++k) {
            fixtures::ToneSpec spec;
            spec.format = formats[k];
            spec.seconds = copies ? 1.0 : 20.0;
            spec.tags = k == 2   ? fixtures::TagKind::Vorbis
                        : k == 3 ? fixtures::TagKind::Asf
                        : k == 4 ? fixtures::TagKind::RiffInfo
                                 : fixtures::TagKind::Id3v2AndId3v1;
            spec.tag.title = "Lied";
            spec.tag.artist = "Band";
            const std::string path = dir.file("source" + std::to_string(k) + extensions[k]);
            ok = ok && fixtures::WriteTone(path, spec);
            sources.push_back(path);
        }
        for (int i = 0; i < files && ok; ++i) {
            const std::string folder = music + "/Album " + std::to_string(i / 50);
            if (i % 50 == 0)
                std::filesystem::create_directories(folder);
            const int k = i % 5;
            const std::string path = folder + "/Titel " + std::to_string(i) + extensions[k];
            if (copies)
                std::filesystem::copy_file(sources[static_cast<std::size_t>(k)], path);
            else
                std::filesystem::create_hard_link(sources[static_cast<std::size_t>(k)], path);
        }
        std::ofstream(dir.file("zarnu.ini"))
            << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << music << "\n";
        ok = ok && chdir(dir.path().c_str()) == 0;
        ok = ok && bench::WriteStoredLibrary(files);
    }
};

WorkingFolder& Folder() {
    static WorkingFolder folder;
    return folder;
}

// Until the title being started plays: one not measured yet is measured first.
void AwaitSound() {
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (BenchState().CurChannel == 0 && Clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Start-up to the first sound, against the rebuild it contains.
void BM_StartUpToFirstSound(benchmark::State& state) {
    if (!Folder().ok) {
        state.SkipWithError("could not make the library");
        return;
    }
    double startup = 0, rebuild = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto form = std::make_unique<TPlaylistForm>(BenchState());
        PlaylistForm = form.get();
        form->FormCreate();
        AwaitSound();
        const auto t1 = Clock::now();
        if (BenchState().CurChannel == 0)
            state.SkipWithError("no title started");
        state.PauseTiming();
        form.reset();
        PlaylistForm = nullptr;
        // Reference: the rebuild alone, from the library file just written.
        InitGlobals(BenchState());
        LoadSettings(BenchState());
        BenchState().MainPlaylist = std::make_unique<TPlaylist>();
        BenchState().MainPlaylist->LoadFromFile(LibraryFileName);
        FSOUND_SetOutput(kOutputSilent);
        FSOUND_Init(44100, 1, kInitKeepPlaying);
        const auto r0 = Clock::now();
        UpdatePlaylist(BenchState(), nullptr);
        const auto r1 = Clock::now();
        FSOUND_Close();
        BenchState().CurItem = nullptr;
        BenchState().MainPlaylist.reset();
        state.ResumeTiming();
        startup += Seconds(t1 - t0);
        rebuild += Seconds(r1 - r0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["startup_s"] = startup / n;
    state.counters["rebuild_s"] = rebuild / n;
    state.counters["startup_per_rebuild"] = startup / rebuild;
    state.counters["startup_per_target_3s"] = startup / n / 3.0;
}
BENCHMARK(BM_StartUpToFirstSound)->Unit(benchmark::kMillisecond)->Iterations(3);

// One window with the big library, started once for the remaining benchmarks;
// it goes before the application does.
std::unique_ptr<TPlaylistForm> jukebox;

TPlaylistForm& Jukebox() {
    if (!jukebox) {
        (void)Folder();
        jukebox = std::make_unique<TPlaylistForm>(BenchState());
        PlaylistForm = jukebox.get();
        jukebox->FormCreate();
        jukebox->show();
        QApplication::processEvents();
    }
    return *jukebox;
}

// A skip closes the run and starts a newly drawn title, against what any
// start must do: open the file and read its information.
void BM_SkipStartsTheNextTitle(benchmark::State& state) {
    TPlaylistForm& form = Jukebox();
    double skip = 0, open = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        form.Player().Vote(0);
        AwaitSound();
        const auto t1 = Clock::now();
        state.PauseTiming();
        if (BenchState().CurChannel == 0)
            state.SkipWithError("no title started");
        TPlaylistItem copy = *BenchState().MainPlaylist->GetItem(
            static_cast<std::int32_t>(state.iterations() % kFiles));
        std::vector<std::string> lines;
        const auto r0 = Clock::now();
        const TSoundStream stream =
            ReadTitleInfo(&copy, std::string(), &lines, 2, BenchState().TitleTemplate);
        FSOUND_Stream_Close(stream);
        const auto r1 = Clock::now();
        state.ResumeTiming();
        skip += Seconds(t1 - t0);
        open += Seconds(r1 - r0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["skip_ms"] = skip / n * 1000;
    state.counters["open_ms"] = open / n * 1000;
    state.counters["skip_per_open"] = skip / open;
    state.counters["skip_per_target_50ms"] = skip / n / 0.050;
}
BENCHMARK(BM_SkipStartsTheNextTitle)->Unit(benchmark::kMillisecond)->Iterations(200);

// Starting a title whose Ogg file carries a 2 MB cover in a comment
// (METADATA_BLOCK_PICTURE) against the same piece without it: the GUI
// thread's time from PlayTitle to the window showing it.
void BM_StartTitleWithCover(benchmark::State& state) {
    TPlaylistForm& form = Jukebox();
    static fixtures::TempDir dir;
    static const std::array<std::int32_t, 2> titles = [] {
        std::array<std::int32_t, 2> positions{-1, -1};
        // Adding may move the titles' array, which the current title points into.
        const std::int32_t current = BenchState().CurItem ? BenchState().CurItem->Index : -1;
        for (const bool cover : {false, true}) {
            fixtures::ToneSpec spec;
            spec.format = fixtures::Format::Ogg;
            spec.seconds = 3;
            spec.tags = fixtures::TagKind::Vorbis;
            spec.tag.title = cover ? "Mit Bild" : "Ohne Bild";
            if (cover) // base64 of a 2 MB picture block
                spec.tag.extra = {{"METADATA_BLOCK_PICTURE", std::string(2'796'204, 'Q')}};
            const std::string path = dir.file(cover ? "cover.ogg" : "plain.ogg");
            if (!fixtures::WriteTone(path, spec))
                return positions;
            TPlaylistItem item;
            InitItem(item);
            item.FileName = path;
            positions[cover ? 1 : 0] = BenchState().MainPlaylist->AddItem(item);
        }
        BenchState().CurItem = BenchState().MainPlaylist->GetItem(current);
        return positions;
    }();
    if (titles[0] < 0 || titles[1] < 0) {
        state.SkipWithError("fixture generation failed");
        return;
    }
    double plain = 0, cover = 0;
    for (auto _ : state) {
        for (const int which : {0, 1}) {
            const auto t0 = Clock::now();
            form.Player().PlayTitle(titles[static_cast<std::size_t>(which)]);
            QApplication::processEvents();
            (which == 0 ? plain : cover) += Seconds(Clock::now() - t0);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plain / n * 1000;
    state.counters["cover_ms"] = cover / n * 1000;
    state.counters["extra_ms_target_20"] = (cover - plain) / n * 1000;
}
BENCHMARK(BM_StartTitleWithCover)->Unit(benchmark::kMillisecond)->Iterations(20);

// The 100 ms tick on the real window, against the position query it makes.
void BM_TimerTick(benchmark::State& state) {
    TPlaylistForm& form = Jukebox();
    double tick = 0, query = 0;
    int sink = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        form.Player().Tick();
        const auto t1 = Clock::now();
        sink += FSOUND_Stream_GetTime(BenchState().CurStream);
        const auto t2 = Clock::now();
        tick += Seconds(t1 - t0);
        query += Seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(sink);
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_us"] = tick / n * 1e6;
    state.counters["query_us"] = query / n * 1e6;
    state.counters["tick_per_query"] = tick / query;
    state.counters["tick_per_target_100us"] = tick / n / 100e-6;
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of one core the process uses while the event loop runs for `ms`.
double CpuShare(int ms) {
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (CpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0);
}

// The idle window with a title playing through a real output (SDL's dummy
// driver consumes the mixed sound in real time), against the same window
// with the title paused.
void BM_IdleWindowPlaying(benchmark::State& state) {
    TPlaylistForm& form = Jukebox();
    // Restart the sound library on a real output, as a sound setting change does.
    if (BenchState().CurStream != 0)
        FSOUND_Stream_Close(BenchState().CurStream);
    BenchState().CurStream = 0;
    FSOUND_Close();
    BenchState().SoundOutput = kOutputAuto;
    form.InitSound();
    form.PlayNext();
    double playing = 0, paused = 0;
    for (auto _ : state) {
        playing = CpuShare(static_cast<int>(state.range(0)));
        form.Player().TogglePause();
        paused = CpuShare(static_cast<int>(state.range(0)));
        form.Player().TogglePause();
    }
    state.counters["cpu_percent_playing"] = playing * 100;
    state.counters["cpu_percent_paused"] = paused * 100;
    state.counters["playing_per_target_2pct"] = playing / 0.02;
}
BENCHMARK(BM_IdleWindowPlaying)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

// Writes back dirty pages and drops the page cache; false without root.
bool DropCaches() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return written;
}

// Without root: asks the kernel to drop the cached pages of every file below
// folder (the folders' entries and the files' inodes stay cached); false
// when a file could not be dropped.
bool DropFilePages(const std::string& folder) {
    bool all = true;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        all = all && fd >= 0 && ::fdatasync(fd) == 0 &&
              ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    return all && !error;
}

// The preloaded slow-disk library's switch (bench/slowfs); null when it is
// not preloaded.
using SlowFsSet = void (*)(const char*, long);
SlowFsSet SlowFs() {
    void* symbol = ::dlsym(RTLD_DEFAULT, "zarnu_slowfs_set");
    SlowFsSet set = nullptr;
    std::memcpy(&set, &symbol, sizeof set);
    return set;
}

// A slow disk: 2 ms before each open, stat, listing request and read.
constexpr long kSlowRequestUs = 2000;

enum Disk { kWarm = 0, kCold = 1, kSlow = 2 };

// Start-up to the first sound over 100,000 unchanged titles (last, since its
// working folder becomes the current folder), against the load of the
// library file and the plain walk of the same tree, with the cache in the
// same state. Argument disk: 0 warm cache, 1 cold cache (the page cache
// dropped as root, else each file's pages), 2 a slow disk (the music folder
// behind the preloaded slow-disk library, the library file not).
void BM_StartUpOverManyTitles(benchmark::State& state) {
    const auto disk = static_cast<Disk>(state.range(0));
    static WorkingFolder folder(kManyFiles, true);
    if (!folder.ok) {
        state.SkipWithError("could not make the library");
        return;
    }
    if (chdir(folder.dir.path().c_str()) != 0) {
        state.SkipWithError("cannot enter the working folder");
        return;
    }
    const bool root = ::access("/proc/sys/vm/drop_caches", W_OK) == 0;
    if (disk == kCold && !root && !DropFilePages(folder.music)) {
        state.SkipWithError("cannot drop the page cache (not root) nor the files' pages "
                            "(posix_fadvise): no cold figures");
        return;
    }
    const SlowFsSet slow = SlowFs();
    if (disk == kSlow && slow == nullptr) {
        state.SkipWithError("the slow-disk library is not preloaded (built without it, or "
                            "the benchmark could not start itself again): no slow-disk figures");
        return;
    }
    const auto settle = [&] {
        if (disk != kCold)
            PlainWalk(folder.music);
        else if (root)
            DropCaches();
        else
            DropFilePages(folder.music);
    };
    // The library file written at the end of the first start records what it
    // was read with; every start after it finds the tree unchanged.
    if (::access("zarnu.pl", F_OK) != 0) {
        // A first start, not measured, writes the library file.
        auto first = std::make_unique<TPlaylistForm>(BenchState());
        PlaylistForm = first.get();
        first->FormCreate();
        first->Player().WaitForBackgroundRebuild();
        first.reset();
        PlaylistForm = nullptr;
    }
    double startup = 0, walk = 0, load = 0;
    if (disk == kSlow) {
        // The disk is slow indeed: one album's walk, 50 files, takes 0.1 s and more.
        slow(folder.music.c_str(), kSlowRequestUs);
        const auto a0 = Clock::now();
        benchmark::DoNotOptimize(PlainWalk(folder.music + "/Album 0"));
        state.counters["slow_album_walk_s"] = Seconds(Clock::now() - a0);
        slow(nullptr, 0);
    }
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        const auto w0 = Clock::now();
        benchmark::DoNotOptimize(PlainWalk(folder.music));
        walk += Seconds(Clock::now() - w0);
        settle();
        const auto l0 = Clock::now();
        TPlaylist loaded;
        loaded.LoadFromFile("zarnu.pl");
        load += Seconds(Clock::now() - l0);
        settle();
        if (disk == kSlow)
            slow(folder.music.c_str(), kSlowRequestUs);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto form = std::make_unique<TPlaylistForm>(BenchState());
        PlaylistForm = form.get();
        form->FormCreate();
        // A title whose file is slow to read starts from the event loop.
        AwaitSound();
        const auto t1 = Clock::now();
        state.PauseTiming();
        const bool sounding = BenchState().CurChannel != 0;
        // The rebuild behind it ends at its next file.
        if (disk == kSlow)
            slow(nullptr, 0);
        form.reset();
        PlaylistForm = nullptr;
        if (!sounding) {
            state.SkipWithError("no title started");
            break;
        }
        state.ResumeTiming();
        startup += Seconds(t1 - t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["startup_s"] = startup / n;
    state.counters["walk_s"] = walk / n;
    state.counters["load_s"] = load / n;
    // The first sound comes at most 0.3 s after the library file's load.
    state.counters["x_load_target"] = startup / (load + 0.3 * n);
}
BENCHMARK(BM_StartUpOverManyTitles)
    ->ArgName("disk")
    ->Arg(kWarm)
    ->Arg(kCold)
    ->Arg(kSlow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Starts the benchmark again with the slow-disk library preloaded, which is
// off until BM_StartUpOverManyTitles turns it on; returns when it cannot.
void PreloadSlowFs(char** argv) {
#ifdef ZARNU_SLOWFS
    if (SlowFs() != nullptr || std::getenv("ZARNU_SLOWFS_TRIED") != nullptr)
        return;
    std::string preload = ZARNU_SLOWFS;
    if (const char* before = std::getenv("LD_PRELOAD"); before != nullptr && *before != '\0')
        preload += std::string(":") + before;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("ZARNU_SLOWFS_TRIED", "1", 1);
    ::execv("/proc/self/exe", argv);
#else
    (void)argv;
#endif
}

} // namespace

int main(int argc, char** argv) {
    PreloadSlowFs(argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    // Qt took the C locale from the environment: flags and figures use ".".
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PlaylistForm = nullptr;
    jukebox.reset();
    return 0;
}
