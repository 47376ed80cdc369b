// The library rebuild on a tree of 20,000 files, warm cache, against the plain
// walk with a stat of every file measured in the same run.
#include "common/Globals.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/GetInfo.h"
#include "sound/Sound.h"
#include "update/FolderScan.h"
#include "update/Update.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>

// Live and peak heap bytes of the C++ allocations, for the memory figures.
namespace {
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

constexpr int kFiles = 20000;
constexpr int kFilesPerAlbum = 50;
constexpr int kAlbumsPerArtist = 4;

// The kinds of the tree: 70 % MP3 (half of them with an ID3v2 tag in front of
// the audio, all with ID3v1), 15 % Ogg Vorbis, 10 % WMA, 5 % WAV.
struct Kind {
    const char* name;
    Format format;
    TagKind tags;
    int share; // of 20
};
constexpr Kind kKinds[] = {
    {"mp3-v1", Format::Mp3, TagKind::Id3v1, 7}, {"mp3-v2", Format::Mp3, TagKind::Id3v2AndId3v1, 7},
    {"ogg", Format::Ogg, TagKind::Vorbis, 3},   {"wma", Format::Wma, TagKind::Asf, 2},
    {"wav", Format::Wav, TagKind::RiffInfo, 1},
};

const char* Extension(Format format) {
    switch (format) {
    case Format::Mp3:
        return ".mp3";
    case Format::Ogg:
        return ".ogg";
    case Format::Wma:
        return ".wma";
    case Format::Wav:
        return ".wav";
    case Format::Mp2:
        return ".mp2";
    }
    return "";
}

// The generated tree, made once per run: one real file per kind, copied.
struct BenchTree {
    fixtures::TempDir dir;
    std::string root;
    std::map<std::string, std::vector<std::string>> byKind;
    bool ok = true;

    BenchTree() : root(dir.path() + "/Musik") {
        std::vector<std::string> sources;
        for (const Kind& kind : kKinds) {
            fixtures::ToneSpec spec;
            spec.format = kind.format;
            spec.seconds = 2.0;
            spec.channels = 2;
            spec.sampleRate = 44100;
            spec.bitrate = 128000;
            spec.tags = kind.tags;
            spec.tag = fixtures::SampleTags();
            const std::string path =
                dir.file(std::string("source-") + kind.name + Extension(kind.format));
            ok = ok && fixtures::WriteTone(path, spec);
            sources.push_back(path);
        }
        std::vector<int> pattern; // kind of each of 20 consecutive files
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < kKinds[k].share; ++i)
                pattern.push_back(k);
        for (int i = 0; i < kFiles && ok; ++i) {
            const int album = i / kFilesPerAlbum;
            const std::string folder = root + "/Interpret " +
                                       std::to_string(album / kAlbumsPerArtist) + "/Album " +
                                       std::to_string(album % kAlbumsPerArtist);
            if (i % kFilesPerAlbum == 0)
                std::filesystem::create_directories(folder);
            const Kind& kind = kKinds[pattern[static_cast<std::size_t>((i * 7) % 20)]];
            const std::string path = folder + "/" + std::to_string(i % kFilesPerAlbum) + " Titel " +
                                     std::to_string(i) + Extension(kind.format);
            std::filesystem::copy_file(sources[static_cast<std::size_t>(&kind - kKinds)], path);
            byKind[kind.name].push_back(path);
        }
    }
};

BenchTree& Tree() {
    static BenchTree tree;
    return tree;
}

void StartSound() {
    static const bool started = [] {
        FSOUND_SetOutput(kOutputSilent);
        return FSOUND_Init(44100, 1, kInitKeepPlaying);
    }();
    (void)started;
}

void Prepare() {
    StartSound();
    InitGlobals();
    TitleTemplate = DefaultTitleTemplate;
    IncludeDirs = {Tree().root};
}

// The reference: every folder listed and every entry stat'ed, by full path.
std::int64_t PlainWalk(const std::string& folder) {
    std::int64_t bytes = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            bytes += PlainWalk(path);
        else
            bytes += st.st_size;
    }
    closedir(dir);
    return bytes;
}

double walkSeconds = 0; // per iteration, from BM_PlainWalk

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void BM_PlainWalk(benchmark::State& state) {
    if (!Tree().ok) {
        state.SkipWithError("fixture generation failed");
        return;
    }
    PlainWalk(Tree().root); // warm the cache
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(PlainWalk(Tree().root));
        total += Seconds(start);
    }
    walkSeconds = total / static_cast<double>(state.iterations());
    state.counters["files"] = kFiles;
}

// The walk of the rebuild without reading anything: listing, stat, extension.
void BM_ScanOnly(benchmark::State& state) {
    const FolderExclusions none({});
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        FolderScan scan(none);
        scan.Start(Tree().root);
        FoundFile file;
        int n = 0;
        while (scan.Next(file))
            ++n;
        benchmark::DoNotOptimize(n);
        total += Seconds(start);
    }
    state.counters["x_walk"] = total / static_cast<double>(state.iterations()) / walkSeconds;
}

// One kind's title information, per file, on one thread.
void BM_ReadInfo(benchmark::State& state) {
    Prepare();
    const Kind& kind = kKinds[state.range(0)];
    const std::vector<std::string>& paths = Tree().byKind[kind.name];
    const std::string ext = Extension(kind.format);
    std::size_t i = 0;
    for (auto _ : state) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = paths[i++ % paths.size()];
        ReadTitleInfo(&item, ext, nullptr, 0);
        benchmark::DoNotOptimize(item.Length);
    }
    state.SetLabel(kind.name);
    state.counters["share"] = kind.share / 20.0;
}

// The whole rebuild. Argument 0: worker threads; argument 1: 0 starts from an
// empty library (every file new), 1 from the library of a previous rebuild of
// the unchanged tree (every file known).
void BM_Rebuild(benchmark::State& state) {
    Prepare();
    RebuildOptions options;
    options.workers = static_cast<int>(state.range(0));
    const bool second = state.range(1) != 0;

    // The previous library and its own heap size.
    std::string previous;
    {
        UpdatePlaylist(nullptr, options);
        previous = MainPlaylist->SaveToData();
        MainPlaylist.reset();
    }
    const std::int64_t before = liveBytes.load();
    auto loaded = std::make_unique<TPlaylist>();
    loaded->LoadFromData(previous);
    const std::int64_t libraryBytes = liveBytes.load() - before;
    loaded.reset();

    double total = 0;
    double peakRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MainPlaylist = std::make_unique<TPlaylist>();
        if (second)
            MainPlaylist->LoadFromData(previous);
        const std::int64_t base = liveBytes.load() - (second ? libraryBytes : 0);
        peakBytes.store(liveBytes.load());
        state.ResumeTiming();

        const auto start = Clock::now();
        const RebuildStats stats = UpdatePlaylist(nullptr, options);
        total += Seconds(start);

        state.PauseTiming();
        peakRatio = std::max(peakRatio, static_cast<double>(peakBytes.load() - base) /
                                            static_cast<double>(libraryBytes));
        if (stats.files != kFiles)
            state.SkipWithError("the rebuild missed files");
        MainPlaylist.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = kFiles;
    state.counters["x_walk"] = total / static_cast<double>(state.iterations()) / walkSeconds;
    state.counters["peak_x_lib"] = peakRatio;
    state.counters["lib_MB"] = static_cast<double>(libraryBytes) / 1e6;
}

BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadInfo)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_Rebuild)
    ->ArgsProduct({{0, 1, 2, RebuildOptions::kAutoWorkers}, {0, 1}})
    ->ArgNames({"workers", "second"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace zarnu

BENCHMARK_MAIN();
