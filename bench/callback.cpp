// The output callback's worst case: a thread calls the mixer as the device
// would, one buffer at a time at the pace of real time, while four streams
// decode into their buffers and the control thread seeks, pauses, resumes,
// reads positions and adds and removes a stream as fast as it can. Reported
// against the reference of the same run, the buffer's own duration; the
// target is no callback over 1 ms.

#include "fixtures/Fixtures.h"
#include "sound/Mixer.h"
#include "sound/Playback.h"
#include "sound/Source.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zarnu {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
constexpr int kBufferFrames = 256; // about 6 ms: many callbacks in a short run

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

const std::string& NoiseMp3() {
    static fixtures::TempDir dir;
    static const std::string path = [] {
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Mp3;
        spec.seconds = 30.0;
        spec.noise = true;
        return fixtures::WriteTone(dir.file("noise.mp3"), spec) ? dir.file("noise.mp3")
                                                                : std::string();
    }();
    return path;
}

// Calls the mixer every buffer's duration and keeps how long each call took.
class DeviceThread {
  public:
    explicit DeviceThread(sound::Mixer& mixer) {
        times_.reserve(100000); // before the thread starts: no allocation while it measures
        thread_ = std::thread([this, &mixer] {
            std::vector<float> out(2 * kBufferFrames);
            const auto period = std::chrono::microseconds(1'000'000LL * kBufferFrames / kRate);
            auto next = Clock::now();
            while (!quit_.load()) {
                std::fill(out.begin(), out.end(), 0.0f);
                const auto start = Clock::now();
                mixer.Fill(out.data(), kBufferFrames);
                times_.push_back(Clock::now() - start);
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    }
    std::vector<Clock::duration> Finish() {
        quit_ = true;
        thread_.join();
        return std::move(times_);
    }

  private:
    std::atomic<bool> quit_{false};
    std::vector<Clock::duration> times_;
    std::thread thread_;
};

void CallbackUnderControl(benchmark::State& state) {
    const std::string& path = NoiseMp3();
    if (path.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    const auto seconds = std::chrono::milliseconds(state.range(0));
    std::vector<Clock::duration> times;
    long operations = 0;
    for (auto _ : state) {
        sound::Mixer mixer;
        std::vector<std::shared_ptr<sound::Playback>> streams;
        for (int i = 0; i < 4; ++i) {
            std::shared_ptr<const sound::Source> source = sound::OpenSource(path.c_str());
            streams.push_back(std::make_shared<sound::Playback>(source));
            streams.back()->Start(kRate);
            mixer.Add(streams.back());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the buffers fill
        DeviceThread device(mixer);
        std::mt19937 random(1);
        const auto end = Clock::now() + seconds;
        while (Clock::now() < end) {
            auto& stream = streams[random() % streams.size()];
            switch (random() % 4) {
            case 0:
                stream->SetTime(static_cast<std::int64_t>(random() % 25'000));
                break;
            case 1:
                stream->Stop();
                stream->Start(kRate);
                break;
            case 2:
                mixer.Remove(stream.get());
                mixer.Add(stream);
                break;
            default:
                benchmark::DoNotOptimize(stream->Time());
            }
            ++operations;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        times = device.Finish();
        mixer.Clear();
    }
    if (times.empty()) {
        state.SkipWithError("no callback ran");
        return;
    }
    std::sort(times.begin(), times.end());
    const double worst = Ms(times.back());
    const double buffer = 1000.0 * kBufferFrames / kRate;
    state.counters["callbacks"] = static_cast<double>(times.size());
    state.counters["control_ops"] = static_cast<double>(operations);
    state.counters["worst_ms"] = worst; // target: under 1
    state.counters["p999_ms"] = Ms(times[times.size() * 999 / 1000]);
    state.counters["median_us"] = 1000.0 * Ms(times[times.size() / 2]);
    state.counters["over_1ms"] = static_cast<double>(
        times.end() - std::upper_bound(times.begin(), times.end(), std::chrono::milliseconds(1)));
    state.counters["worst_share_of_buffer"] = worst / buffer;
}
BENCHMARK(CallbackUnderControl)
    ->Arg(5000)
    ->ArgName("ms")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace zarnu

BENCHMARK_MAIN();
