// The sound layer's speed targets, each against its reference in the same run:
// opening a 10 MB constant-bit-rate MP3 without Xing header and taking its
// exact length, against decoding the file whole; opening a tagged Ogg, WMA or
// WAV file and reading its length and tags, as the library rebuild does, against
// a stat of the file; and decoding with resampling as playback does it, against
// real time.

#include "sound/Sound.h"
#include "fixtures/Fixtures.h"
#include "sound/Decoder.h"
#include "sound/Source.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <map>
#include <string>

namespace zarnu {
namespace {

using Seconds = std::chrono::duration<double>;

// A 10 MB MP3 of 128 kbit/s made of a short encoded piece repeated: raw MPEG
// frames without an info frame can be strung together.
const std::string& TenMegabyteMp3() {
    static fixtures::TempDir dir;
    static const std::string path = [] {
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Mp3;
        spec.seconds = 20.0;
        spec.noise = true;
        spec.xingHeader = false;
        const std::string piece = dir.file("piece.mp3");
        if (!fixtures::WriteTone(piece, spec))
            return std::string();
        const std::string bytes = fixtures::ReadBytes(piece);
        std::string big;
        while (big.size() < 10u * 1024 * 1024)
            big += bytes;
        fixtures::WriteBytes(dir.file("big.mp3"), big);
        return dir.file("big.mp3");
    }();
    return path;
}

// Decodes the whole file at its own rate; the time it took.
double DecodeWhole(const std::string& path, int outputRate, std::int64_t* frames = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const auto source = sound::OpenSource(path.c_str());
    auto decoder = sound::CreateDecoder(*source, outputRate > 0 ? outputRate : source->sampleRate);
    std::vector<float> out;
    std::int64_t count = 0;
    for (bool more = true; more;) {
        out.clear();
        more = decoder->Read(out);
        count += static_cast<std::int64_t>(out.size() / 2);
    }
    if (frames)
        *frames = count;
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

void OpenAndLength(benchmark::State& state) {
    const std::string& path = TenMegabyteMp3();
    if (path.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    const double decodeWhole = DecodeWhole(path, 0);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
        benchmark::DoNotOptimize(FSOUND_Stream_GetLengthMs(stream));
        FSOUND_Stream_Close(stream);
        total += Seconds(std::chrono::steady_clock::now() - start).count();
    }
    const double perOpen = total / static_cast<double>(state.iterations());
    state.counters["open_ms"] = perOpen * 1000;
    state.counters["decode_whole_ms"] = decodeWhole * 1000;
    state.counters["times_faster_than_decoding"] = decodeWhole / perOpen; // target: at least 20
}
BENCHMARK(OpenAndLength)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One tagged 2 s file of each kind the rebuild reads through the sound layer.
const std::string& TaggedFile(fixtures::Format format) {
    static fixtures::TempDir dir;
    static std::map<fixtures::Format, std::string> paths;
    auto& path = paths[format];
    if (path.empty()) {
        fixtures::ToneSpec spec;
        spec.format = format;
        spec.seconds = 2.0;
        spec.tags = format == fixtures::Format::Ogg   ? fixtures::TagKind::Vorbis
                    : format == fixtures::Format::Wma ? fixtures::TagKind::Asf
                                                      : fixtures::TagKind::RiffInfo;
        spec.tag = fixtures::SampleTags();
        const std::string name = dir.file(format == fixtures::Format::Ogg   ? "tagged.ogg"
                                          : format == fixtures::Format::Wma ? "tagged.wma"
                                                                            : "tagged.wav");
        path = fixtures::WriteTone(name, spec) ? name : std::string("-");
    }
    return path;
}

// Open, length, every tag field and close, as the title information reader does it.
void OpenLengthTags(benchmark::State& state) {
    const auto format = static_cast<fixtures::Format>(state.range(0));
    const std::string& path = TaggedFile(format);
    if (path == "-") {
        state.SkipWithError("no fixture");
        return;
    }
    struct stat st {};
    const auto statStart = std::chrono::steady_clock::now();
    constexpr int kStats = 1000;
    for (int i = 0; i < kStats; ++i)
        benchmark::DoNotOptimize(stat(path.c_str(), &st));
    const double perStat = Seconds(std::chrono::steady_clock::now() - statStart).count() / kStats;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
        benchmark::DoNotOptimize(FSOUND_Stream_GetLengthMs(stream));
        int count = 0;
        FSOUND_Stream_GetNumTagFields(stream, &count);
        for (int i = 0; i < count; ++i) {
            const char* value = nullptr;
            FSOUND_Stream_GetTagField(stream, i, nullptr, nullptr, &value, nullptr);
            benchmark::DoNotOptimize(value);
        }
        if (stream == 0 || count == 0)
            state.SkipWithError("not opened or no tags");
        FSOUND_Stream_Close(stream);
        total += Seconds(std::chrono::steady_clock::now() - start).count();
    }
    const double perOpen = total / static_cast<double>(state.iterations());
    state.SetLabel(format == fixtures::Format::Ogg   ? "ogg"
                   : format == fixtures::Format::Wma ? "wma"
                                                     : "wav");
    state.counters["open_us"] = perOpen * 1e6;
    state.counters["x_stat"] = perOpen / perStat;
}
BENCHMARK(OpenLengthTags)
    ->Arg(static_cast<int>(fixtures::Format::Ogg))
    ->Arg(static_cast<int>(fixtures::Format::Wma))
    ->Arg(static_cast<int>(fixtures::Format::Wav))
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Playback's own work on one thread: decode a 20 s MP3 and resample it from 44100 to 48000 Hz.
void DecodeAndResample(benchmark::State& state) {
    static fixtures::TempDir dir;
    static const std::string path = [] {
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Mp3;
        spec.seconds = 20.0;
        spec.noise = true;
        return fixtures::WriteTone(dir.file("play.mp3"), spec) ? dir.file("play.mp3")
                                                               : std::string();
    }();
    if (path.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    double cpu = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        DecodeWhole(path, 48000, &frames);
        cpu += CpuSeconds() - before;
    }
    const double audio =
        static_cast<double>(frames) / 48000.0 * static_cast<double>(state.iterations());
    state.counters["times_real_time"] = audio / cpu; // target: at least 200
    state.counters["core_share_percent"] = 100.0 * cpu / audio;
}
BENCHMARK(DecodeAndResample)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zarnu

BENCHMARK_MAIN();
