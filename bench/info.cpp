// Reading one title's information as the library scan does (mode 0) on an
// MP3 file, beside a plain open, stat and close of the same file, and beside
// the sound-library route (mode 1). The counters reads/call and bytes/call
// come from the kernel's own accounting of this process (/proc/self/io), so
// they show every read the call makes, whoever makes it.
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/GetInfo.h"
#include "sound/Sound.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarnu;

namespace {

// The jukebox state these benchmarks share, as one session would.
JukeboxState& BenchState() {
    static JukeboxState jukebox;
    return jukebox;
}

struct IoCount {
    long long reads = 0; // read system calls
    long long bytes = 0; // bytes they returned
};

IoCount ReadIoCount() {
    std::ifstream in("/proc/self/io");
    IoCount count;
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == "syscr:")
            count.reads = value;
        else if (key == "rchar:")
            count.bytes = value;
    }
    return count;
}

// A 4 MB constant-bit-rate MP3 with an ID3v1 tag, made once.
struct Files {
    fixtures::TempDir dir;
    std::string mp3;
    // The same audio behind an ID3v2 tag of text frames, without and with a
    // 3 MB picture in front of them.
    std::string tagged, pictured;
    Files() {
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Mp3;
        spec.seconds = 250.0;
        spec.xingHeader = false;
        spec.tags = fixtures::TagKind::Id3v1;
        spec.tag.title = "Lied";
        spec.tag.artist = "Band";
        mp3 = dir.file("Lied.mp3");
        fixtures::WriteTone(mp3, spec);
        fixtures::Id3v2Spec tag;
        tag.version = 3;
        tag.frames = {{"TIT2", fixtures::Id3v2Text(1, "Lied")},
                      {"TPE1", fixtures::Id3v2Text(1, "Band")}};
        const std::string audio = fixtures::ReadBytes(mp3);
        tagged = dir.file("tagged.mp3");
        fixtures::WriteBytes(tagged, fixtures::Id3v2Tag(tag) + audio);
        tag.frames.insert(tag.frames.begin(), {"APIC", fixtures::Id3v2Picture(3 << 20)});
        pictured = dir.file("pictured.mp3");
        fixtures::WriteBytes(pictured, fixtures::Id3v2Tag(tag) + audio);
        FSOUND_SetOutput(kOutputSilent);
        FSOUND_Init(44100, 1, kInitKeepPlaying);
        BenchState().TitleTemplate = DefaultTitleTemplate;
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

// Runs body per iteration and reports the reads it made per call.
template <typename Body> void Measure(benchmark::State& state, Body body) {
    // /proc reads of the counter itself count too: measure them once and take them off.
    const IoCount a = ReadIoCount();
    const IoCount b = ReadIoCount();
    const IoCount overhead{b.reads - a.reads, b.bytes - a.bytes};
    long long reads = 0;
    long long bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const IoCount before = ReadIoCount();
        state.ResumeTiming();
        body();
        state.PauseTiming();
        const IoCount after = ReadIoCount();
        reads += after.reads - before.reads - overhead.reads;
        bytes += after.bytes - before.bytes - overhead.bytes;
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["reads/call"] = static_cast<double>(reads) / n;
    state.counters["bytes/call"] = static_cast<double>(bytes) / n;
}

void BM_OpenStatClose(benchmark::State& state) {
    const std::string& path = TheFiles().mp3;
    Measure(state, [&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat status {};
        ::fstat(fd, &status);
        ::close(fd);
        benchmark::DoNotOptimize(status.st_size);
    });
}
BENCHMARK(BM_OpenStatClose);

void BM_ReadTitleInfoScanMp3(benchmark::State& state) {
    const std::string& path = TheFiles().mp3;
    TPlaylistItem item;
    Measure(state, [&] {
        InitItem(item);
        item.FileName = path;
        ReadTitleInfo(&item, ".mp3", nullptr, 0, BenchState().TitleTemplate);
        benchmark::DoNotOptimize(item.Length);
    });
    state.SetLabel(item.Title + ", " + std::to_string(item.Length) + " ms");
}
BENCHMARK(BM_ReadTitleInfoScanMp3);

// The scan's reader on an ID3v2 tag without and with a 3 MB picture: the
// picture is passed by its size, so it costs no read.
void BM_ReadTitleInfoScanId3v2(benchmark::State& state) {
    const std::string& path = state.range(0) ? TheFiles().pictured : TheFiles().tagged;
    TPlaylistItem item;
    Measure(state, [&] {
        InitItem(item);
        item.FileName = path;
        ReadTitleInfo(&item, ".mp3", nullptr, 0, BenchState().TitleTemplate);
        benchmark::DoNotOptimize(item.Length);
    });
    state.SetLabel(std::string(state.range(0) ? "3 MB picture: " : "no picture: ") + item.Title +
                   ", " + std::to_string(item.Length) + " ms");
}
BENCHMARK(BM_ReadTitleInfoScanId3v2)->Arg(0)->Arg(1);

void BM_ReadTitleInfoClickMp3(benchmark::State& state) {
    const std::string& path = TheFiles().mp3;
    TPlaylistItem item;
    std::vector<std::string> lines;
    Measure(state, [&] {
        InitItem(item);
        item.FileName = path;
        ReadTitleInfo(&item, "", &lines, 1, BenchState().TitleTemplate);
        benchmark::DoNotOptimize(item.Length);
    });
    state.SetLabel(item.Title + ", " + std::to_string(item.Length) + " ms");
}
BENCHMARK(BM_ReadTitleInfoClickMp3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
