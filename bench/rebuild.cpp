// The library rebuild on trees of 20,000 and 100,000 files, with a warm cache
// and with the page cache dropped before each run, against the plain walk with
// a stat of every file measured in the same run and the same way: from an
// empty library, a full read of a known tree, the unchanged tree, and the tree
// with one file changed; and against the floor of a rebuild that reads every
// file, the walk with the first 4 KB and the last 128 bytes of each file read
// (x_headtail). The time of reading one file of each kind is given in CPU
// against an MP3 file's (cpu_x_mp3-v1, cpu_x_mp3-v2). Dropping the page cache
// needs root; without it the cold figures are skipped.
#include "PlainWalk.h"
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/GetInfo.h"
#include "sound/Sound.h"
#include "update/FolderScan.h"
#include "update/Update.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>

// Live and peak heap bytes of the C++ allocations, for the memory figures.
namespace {

using zarnu::bench::PlainWalk;

// The jukebox state these benchmarks share, as one session would.
zarnu::JukeboxState& BenchState() {
    static zarnu::JukeboxState jukebox;
    return jukebox;
}
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void* Allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    const auto now = liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                     static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Release(void* p) noexcept {
    if (p == nullptr)
        return;
    liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace zarnu {
namespace {

using fixtures::Format;
using fixtures::TagKind;
using Clock = std::chrono::steady_clock;

constexpr int kFilesPerAlbum = 50;
constexpr int kAlbumsPerArtist = 4;

// The kinds of the tree: 70 % MP3 (half of them with an ID3v2 tag in front of
// the audio, all with ID3v1), 15 % Ogg Vorbis, 10 % WMA, 5 % WAV. The kinds
// of no share are made once, for the time of reading one file of each.
struct Kind {
    const char* name;
    Format format;
    TagKind tags;
    int share; // of 20
    std::size_t pictureBytes = 0;
};
constexpr Kind kKinds[] = {
    {"mp3-v1", Format::Mp3, TagKind::Id3v1, 7},
    {"mp3-v2", Format::Mp3, TagKind::Id3v2AndId3v1, 7},
    {"ogg", Format::Ogg, TagKind::Vorbis, 3},
    {"wma", Format::Wma, TagKind::Asf, 2},
    {"wav", Format::Wav, TagKind::RiffInfo, 1},
    {"flac", Format::Flac, TagKind::Vorbis, 0, 40000},
    {"opus", Format::Opus, TagKind::Vorbis, 0, 40000},
    {"m4a-aac", Format::Aac, TagKind::Mp4, 0, 40000},
    {"m4a-alac", Format::Alac, TagKind::Mp4, 0, 40000},
    {"aiff", Format::Aiff, TagKind::Id3v2, 0, 40000},
};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

// A generated tree, made once per run: one real file per kind, copied.
struct BenchTree {
    fixtures::TempDir dir;
    int files;
    std::string root;
    std::map<std::string, std::vector<std::string>> byKind;
    bool ok = true;

    explicit BenchTree(int count) : files(count), root(dir.path() + "/Musik") {
        std::vector<std::string> sources;
        for (const Kind& kind : kKinds) {
            fixtures::ToneSpec spec;
            spec.format = kind.format;
            spec.seconds = 2.0;
            spec.channels = 2;
            spec.sampleRate = kind.format == Format::Opus ? 48000 : 44100;
            spec.bitrate = 128000;
            spec.tags = kind.tags;
            spec.tag = fixtures::SampleTags();
            spec.tag.pictureBytes = kind.pictureBytes;
            const std::string path =
                dir.file(std::string("source-") + kind.name + fixtures::ExtensionOf(kind.format));
            ok = ok && fixtures::WriteTone(path, spec);
            sources.push_back(path);
            if (kind.share == 0)
                byKind[kind.name].push_back(path);
        }
        std::vector<int> pattern; // kind of each of 20 consecutive files
        for (int k = 0; k < kKindCount; ++k)
            for (int i = 0; i < kKinds[k].share; ++i)
                pattern.push_back(k);
        for (int i = 0; i < files && ok; ++i) {
            const int album = i / kFilesPerAlbum;
            const std::string folder = root + "/Interpret " +
                                       std::to_string(album / kAlbumsPerArtist) + "/Album " +
                                       std::to_string(album % kAlbumsPerArtist);
            if (i % kFilesPerAlbum == 0)
                std::filesystem::create_directories(folder);
            const Kind& kind = kKinds[pattern[static_cast<std::size_t>((i * 7) % 20)]];
            const std::string path = folder + "/" + std::to_string(i % kFilesPerAlbum) + " Titel " +
                                     std::to_string(i) + fixtures::ExtensionOf(kind.format);
            std::filesystem::copy_file(sources[static_cast<std::size_t>(&kind - kKinds)], path);
            byKind[kind.name].push_back(path);
        }
    }
};

// Argument 0 of every benchmark: the size of the tree, in thousands of files.
BenchTree& Tree(std::int64_t thousands = 20) {
    static std::map<std::int64_t, std::unique_ptr<BenchTree>> trees;
    std::unique_ptr<BenchTree>& tree = trees[thousands];
    if (!tree)
        tree = std::make_unique<BenchTree>(static_cast<int>(thousands * 1000));
    return *tree;
}

// Whether this run may drop the page cache (root only).
bool CanDropCaches() {
    static const bool can = ::access("/proc/sys/vm/drop_caches", W_OK) == 0;
    return can;
}

// Writes back dirty pages, then drops the page cache and the cached folder
// entries and inodes, so that the next walk reads everything from the disk.
void DropCaches() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool written = ::write(fd, "3", 1) == 1;
    ::close(fd);
    benchmark::DoNotOptimize(written);
}

void StartSound() {
    static const bool started = [] {
        FSOUND_SetOutput(kOutputSilent);
        return FSOUND_Init(44100, 1, kInitKeepPlaying);
    }();
    (void)started;
}

void Prepare(const BenchTree& tree) {
    StartSound();
    InitGlobals(BenchState());
    BenchState().TitleTemplate = DefaultTitleTemplate;
    BenchState().IncludeDirs = {tree.root};
}

// The floor of a rebuild that reads every file: the plain walk, and the
// first 4 KB and the last 128 bytes of each file read.
std::int64_t HeadAndTailWalk(const std::string& folder) {
    std::int64_t bytes = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    char buffer[4096];
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            bytes += HeadAndTailWalk(path);
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        bytes += ::pread(fd, buffer, sizeof buffer, 0);
        bytes += ::pread(fd, buffer, 128, std::max<off_t>(st.st_size - 128, 0));
        ::close(fd);
    }
    closedir(dir);
    return bytes;
}

// Seconds per plain walk, by tree size and cache (warm 0, cold 1), from BM_PlainWalk.
std::map<std::pair<std::int64_t, std::int64_t>, double> walkSeconds;
// The same for the head-and-tail read, from BM_HeadAndTail.
std::map<std::pair<std::int64_t, std::int64_t>, double> headTailSeconds;
// Thread CPU seconds per file read by BM_ReadInfo, by kind.
std::map<std::string, double> cpuPerFile;

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Skips a cold benchmark when the page cache cannot be dropped, and one whose
// tree could not be made; true when the benchmark may run.
bool Ready(benchmark::State& state, const BenchTree& tree, bool cold) {
    if (!tree.ok) {
        state.SkipWithError("fixture generation failed");
        return false;
    }
    if (cold && !CanDropCaches()) {
        state.SkipWithError("cannot drop the page cache (needs root): no cold figures");
        return false;
    }
    return true;
}

// Before each timed run: a warm cache holds what the runs before read; a
// cold one holds nothing.
void SetCache(const BenchTree& tree, bool cold, bool first) {
    if (cold)
        DropCaches();
    else if (first)
        benchmark::DoNotOptimize(PlainWalk(tree.root));
}

// Arguments: thousands of files, cold.
void BM_PlainWalk(benchmark::State& state) {
    BenchTree& tree = Tree(state.range(0));
    const bool cold = state.range(1) != 0;
    if (!Ready(state, tree, cold))
        return;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetCache(tree, cold, total == 0);
        state.ResumeTiming();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(PlainWalk(tree.root));
        total += Seconds(start);
    }
    walkSeconds[{state.range(0), state.range(1)}] = total / static_cast<double>(state.iterations());
    state.counters["files"] = tree.files;
}

// Arguments: thousands of files, cold.
void BM_HeadAndTail(benchmark::State& state) {
    BenchTree& tree = Tree(state.range(0));
    const bool cold = state.range(1) != 0;
    if (!Ready(state, tree, cold))
        return;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetCache(tree, cold, total == 0);
        if (!cold && total == 0)
            benchmark::DoNotOptimize(HeadAndTailWalk(tree.root));
        state.ResumeTiming();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(HeadAndTailWalk(tree.root));
        total += Seconds(start);
    }
    headTailSeconds[{state.range(0), state.range(1)}] =
        total / static_cast<double>(state.iterations());
    state.counters["files"] = tree.files;
}

double WalkSeconds(const benchmark::State& state, std::int64_t cold) {
    const auto it = walkSeconds.find({state.range(0), cold});
    return it == walkSeconds.end() ? 0.0 : it->second;
}

// The walk of the rebuild without reading anything: listing, stat, extension.
void BM_ScanOnly(benchmark::State& state) {
    BenchTree& tree = Tree(state.range(0));
    if (!Ready(state, tree, false))
        return;
    const FolderExclusions none({});
    PlainWalk(tree.root);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        FolderScan scan(none);
        scan.Start(tree.root);
        FoundFile file;
        int n = 0;
        while (scan.Next(file))
            ++n;
        benchmark::DoNotOptimize(n);
        total += Seconds(start);
    }
    state.counters["x_walk"] =
        total / static_cast<double>(state.iterations()) / WalkSeconds(state, 0);
}

// One kind's title information, per file, on one thread.
void BM_ReadInfo(benchmark::State& state) {
    Prepare(Tree());
    const Kind& kind = kKinds[state.range(0)];
    std::vector<std::string>& paths = Tree().byKind[kind.name];
    const std::string ext = fixtures::ExtensionOf(kind.format);
    std::size_t i = 0;
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = paths[i++ % paths.size()];
        ReadTitleInfo(&item, ext, nullptr, 0, BenchState().TitleTemplate);
        benchmark::DoNotOptimize(item.Length);
    }
    const double cpu = (ThreadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    cpuPerFile[kind.name] = cpu;
    state.SetLabel(kind.name);
    state.counters["share"] = kind.share / 20.0;
    // The CPU a file of this kind costs against an MP3 file's, with and
    // without an ID3v2 tag (the first two kinds, measured first).
    for (const char* mp3 : {"mp3-v1", "mp3-v2"})
        if (const auto it = cpuPerFile.find(mp3); it != cpuPerFile.end() && it->second > 0)
            state.counters[std::string("cpu_x_") + mp3] = cpu / it->second;
}

// What the rebuild starts from.
enum class From {
    Nothing = 0,   // an empty library: every file is new
    FullRead = 1,  // the library of the unchanged tree, every file read again
    Unchanged = 2, // the same library: no file read
    OneChanged = 3 // the same library, one file touched since: one file read
};

// The whole rebuild. Arguments: thousands of files, what it starts from,
// worker threads, cold.
void BM_Rebuild(benchmark::State& state) {
    BenchTree& tree = Tree(state.range(0));
    const auto from = static_cast<From>(state.range(1));
    const bool cold = state.range(3) != 0;
    if (!Ready(state, tree, cold))
        return;
    Prepare(tree);
    RebuildOptions options;
    options.workers = static_cast<int>(state.range(2));
    options.full = from == From::FullRead;

    // The previous library and its own heap size.
    std::string previous;
    {
        UpdatePlaylist(BenchState(), nullptr, options);
        previous = BenchState().MainPlaylist->SaveToData();
        BenchState().MainPlaylist.reset();
    }
    const std::optional<LibraryBuild> build = BenchState().MainPlaylistBuild;
    const std::int64_t before = liveBytes.load();
    auto loaded = std::make_unique<TPlaylist>();
    loaded->LoadFromData(previous);
    const std::int64_t libraryBytes = liveBytes.load() - before;
    loaded.reset();

    // The touched file alternates between two times, so it differs from the
    // stored one in every run.
    const std::string& touched = tree.byKind["mp3-v1"].front();
    struct stat touchedStat {};
    ::stat(touched.c_str(), &touchedStat);

    double total = 0;
    double peakRatio = 0;
    std::int32_t opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchState().MainPlaylist = std::make_unique<TPlaylist>();
        BenchState().MainPlaylistBuild = build;
        if (from != From::Nothing)
            BenchState().MainPlaylist->LoadFromData(previous);
        if (from == From::OneChanged) {
            timespec times[2] = {{0, UTIME_OMIT}, touchedStat.st_mtim};
            times[1].tv_sec += 60 * (1 + state.iterations() % 2);
            ::utimensat(AT_FDCWD, touched.c_str(), times, 0);
        }
        const std::int64_t base = liveBytes.load() - (from != From::Nothing ? libraryBytes : 0);
        SetCache(tree, cold, false);
        peakBytes.store(liveBytes.load());
        state.ResumeTiming();

        const auto start = Clock::now();
        const RebuildStats stats = UpdatePlaylist(BenchState(), nullptr, options);
        total += Seconds(start);

        state.PauseTiming();
        peakRatio = std::max(peakRatio, static_cast<double>(peakBytes.load() - base) /
                                            static_cast<double>(libraryBytes));
        if (stats.files != tree.files)
            state.SkipWithError("the rebuild missed files");
        opened = stats.opened;
        BenchState().MainPlaylist.reset();
        state.ResumeTiming();
    }
    const double walk = WalkSeconds(state, cold ? 1 : 0);
    const auto headTail = headTailSeconds.find({state.range(0), cold ? 1 : 0});
    if (headTail != headTailSeconds.end() && headTail->second > 0)
        state.counters["x_headtail"] =
            total / static_cast<double>(state.iterations()) / headTail->second;
    state.counters["files"] = tree.files;
    state.counters["opened"] = opened;
    state.counters["x_walk"] =
        walk > 0 ? total / static_cast<double>(state.iterations()) / walk : 0;
    state.counters["peak_x_lib"] = peakRatio;
    state.counters["lib_MB"] = static_cast<double>(libraryBytes) / 1e6;
    const timespec original[2] = {{0, UTIME_OMIT}, touchedStat.st_mtim};
    ::utimensat(AT_FDCWD, touched.c_str(), original, 0);
}

constexpr std::int64_t kAuto = RebuildOptions::kAutoWorkers;

BENCHMARK(BM_PlainWalk)
    ->ArgsProduct({{20, 100}, {0, 1}})
    ->ArgNames({"kfiles", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_HeadAndTail)
    ->ArgsProduct({{20, 100}, {0, 1}})
    ->ArgNames({"kfiles", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ScanOnly)->Arg(20)->ArgName("kfiles")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadInfo)
    ->DenseRange(0, kKindCount - 1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
// The ways of reading, on the smaller tree.
BENCHMARK(BM_Rebuild)
    ->ArgsProduct({{20}, {0}, {0, 1, 2, kAuto}, {0}})
    ->ArgNames({"kfiles", "from", "workers", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The start of the program: a full read against the unchanged tree, warm and cold.
BENCHMARK(BM_Rebuild)
    ->ArgsProduct({{20, 100}, {1, 2, 3}, {kAuto}, {0, 1}})
    ->ArgNames({"kfiles", "from", "workers", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace zarnu

BENCHMARK_MAIN();
