// Playback through a real sound server: the test's own PulseAudio daemon
// (user mode, one null sink, its own runtime folder), reached through the
// PulseAudio output and through ALSA's pulse plugin. What the sink plays is
// recorded from its monitor and compared with the file's own samples.

#include "fixtures/Fixtures.h"
#include "fixtures/RunCommand.h"
#include "fixtures/Services.h"
#include "sound/PulseServer.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <thread>

#include <sys/stat.h>

namespace zarnu::sound {
namespace {

using namespace std::chrono_literals;
using zarnu::test::BackgroundProcess;
using zarnu::test::CommandOptions;
using zarnu::test::RunCommand;
using zarnu::test::WaitUntil;

constexpr int kRate = 44100;
// The samples of a 16-bit PCM WAV file, left channel, as floats.
std::vector<float> WavLeft(const std::string& path) {
    const std::string bytes = fixtures::ReadBytes(path);
    std::vector<float> left;
    std::size_t at = 12;
    int channels = 0;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        if (id == "fmt ")
            channels = static_cast<std::uint8_t>(bytes[at + 10]);
        if (id == "data" && channels > 0) {
            for (std::size_t i = at + 8; i + 2 <= at + 8 + size && i + 2 <= bytes.size();
                 i += 2 * static_cast<std::size_t>(channels)) {
                std::int16_t sample = 0;
                std::memcpy(&sample, bytes.data() + i, 2);
                left.push_back(sample / 32768.0f);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return left;
}

std::vector<float> Left(const std::vector<float>& stereo) {
    std::vector<float> left(stereo.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    return left;
}

// First index from `from` where the magnitude exceeds `threshold`; -1 when none.
long Onset(const std::vector<float>& x, long from = 0, float threshold = 1e-3f) {
    for (long i = std::max(from, 0L); i < static_cast<long>(x.size()); ++i)
        if (std::fabs(x[static_cast<std::size_t>(i)]) > threshold)
            return i;
    return -1;
}

// Pearson correlation of recorded[at ..] with reference[from ..] over count samples.
double Correlation(const std::vector<float>& recorded, long at, const std::vector<float>& reference,
                   long from, long count) {
    if (at < 0 || from < 0 || at + count > static_cast<long>(recorded.size()) ||
        from + count > static_cast<long>(reference.size()) || count <= 1)
        return 0;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (long i = 0; i < count; ++i) {
        const double a = recorded[static_cast<std::size_t>(at + i)];
        const double b = reference[static_cast<std::size_t>(from + i)];
        sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
    }
    const double n = static_cast<double>(count);
    const double cov = sab - sa * sb / n;
    const double var = (saa - sa * sa / n) * (sbb - sb * sb / n);
    return var > 0 ? cov / std::sqrt(var) : 0;
}

// The place in `recorded` near `guess` where reference[from ..] lines up
// best, found on a short window, and the correlation over `count` samples there.
struct Alignment {
    long at = -1;
    double correlation = 0;
};
Alignment Align(const std::vector<float>& recorded, long guess, const std::vector<float>& reference,
                long from, long count) {
    Alignment best;
    double bestShort = -2;
    for (long at = guess - 3000; at <= guess + 3000; ++at) {
        const double c = Correlation(recorded, at, reference, from, 2048);
        if (c > bestShort) {
            bestShort = c;
            best.at = at;
        }
    }
    best.correlation = Correlation(recorded, best.at, reference, from, count);
    return best;
}

double Rms(const std::vector<float>& x, long from, long count) {
    double sum = 0;
    long n = 0;
    for (long i = std::max(from, 0L); i < from + count && i < static_cast<long>(x.size()); ++i, ++n)
        sum += double{x[static_cast<std::size_t>(i)]} * x[static_cast<std::size_t>(i)];
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

struct Output {
    int code;
    const char* name;
};

void PrintTo(const Output& output, std::ostream* out) {
    *out << output.name;
}

class SoundServerTest : public ::testing::TestWithParam<Output> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Up()) << server_.Log();
        // Both the PulseAudio client library and ALSA's pulse plugin (loaded
        // by ALSA's configuration when a server answers) find the server here.
        ::setenv("PULSE_SERVER", server_.Server().c_str(), 1);
        ASSERT_TRUE(FSOUND_SetOutput(GetParam().code));
        ASSERT_TRUE(FSOUND_Init(kRate, 1, kInitKeepPlaying));
        ASSERT_EQ(FSOUND_GetOutput(), GetParam().code) << "fell back to the silent output";
        ASSERT_EQ(FSOUND_GetOutputRate(), kRate);
    }
    void TearDown() override {
        FSOUND_Close();
        ::unsetenv("PULSE_SERVER");
    }

    std::string Generate(fixtures::ToneSpec spec, const std::string& name) {
        spec.format = fixtures::Format::Wav;
        spec.sampleRate = kRate;
        spec.channels = 2;
        const std::string path = server_.Root().file(name);
        EXPECT_TRUE(fixtures::WriteTone(path, spec));
        return path;
    }
    TSoundStream Open(const std::string& path) {
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
        EXPECT_NE(stream, 0u) << path;
        return stream;
    }
    // Records the sink's monitor while `play` runs; the left channel.
    template <typename Play> std::vector<float> Record(Play play) {
        const std::string file = server_.Root().file("recorded.raw");
        std::remove(file.c_str());
        {
            BackgroundProcess recorder({"parec", "--server=" + server_.Server(),
                                        std::string("--device=") + kSink + ".monitor",
                                        "--format=float32le", "--rate=44100", "--channels=2",
                                        "--raw", "--latency-msec=20", file});
            EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(file); }, 5s));
            std::this_thread::sleep_for(300ms);
            play();
            std::this_thread::sleep_for(400ms);
        }
        return Left(test::ReadCapture(file));
    }

    PulseServer server_;
};

TEST_P(SoundServerTest, WhatSoundsIsTheFile) {
    fixtures::ToneSpec spec;
    spec.noise = true;
    spec.seconds = 1.5;
    const std::string file = Generate(spec, "noise.wav");
    const std::vector<float> reference = WavLeft(file);
    ASSERT_GT(reference.size(), 60000u);
    const TSoundStream stream = Open(file);
    const std::vector<float> recorded = Record([&] {
        ASSERT_NE(FSOUND_Stream_Play(kAnyFreeChannel, stream), 0);
        ASSERT_TRUE(test::WaitForTime(stream, FSOUND_Stream_GetLengthMs(stream)));
    });
    FSOUND_Stream_Close(stream);

    const long onset = Onset(recorded);
    ASSERT_GE(onset, 0) << "nothing was heard; server log:\n" << server_.Log();
    // The whole file, less a little at its end that the recorder may not have flushed.
    const long count = static_cast<long>(reference.size()) - 2000;
    const Alignment aligned = Align(recorded, onset, reference, 0, count);
    EXPECT_GT(aligned.correlation, 0.99) << "at " << aligned.at << " (onset " << onset << ")";
    std::cout << "correlation " << aligned.correlation << '\n';
    // At full volume, at the file's own level.
    EXPECT_NEAR(Rms(recorded, aligned.at, count) / Rms(reference, 0, count), 1.0, 0.05);
}

TEST_P(SoundServerTest, APauseIsSilentAndPlayingGoesOnWhereItStopped) {
    fixtures::ToneSpec spec;
    spec.noise = true;
    spec.seconds = 2.0;
    const std::string file = Generate(spec, "noise.wav");
    const std::vector<float> reference = WavLeft(file);
    const TSoundStream stream = Open(file);
    int pausedAt = 0;
    const std::vector<float> recorded = Record([&] {
        FSOUND_Stream_Play(kAnyFreeChannel, stream);
        ASSERT_TRUE(test::WaitForTime(stream, 700));
        // The pause as the player makes it: stop, later play on and set the time back.
        pausedAt = FSOUND_Stream_GetTime(stream);
        FSOUND_Stream_Stop(stream);
        std::this_thread::sleep_for(1000ms);
        FSOUND_Stream_Play(kAnyFreeChannel, stream);
        FSOUND_Stream_SetTime(stream, pausedAt);
        ASSERT_TRUE(test::WaitForTime(stream, FSOUND_Stream_GetLengthMs(stream)));
    });
    FSOUND_Stream_Close(stream);

    const long onset = Onset(recorded);
    ASSERT_GE(onset, 0) << server_.Log();
    const long pauseSample = static_cast<long>(pausedAt) * kRate / 1000;
    const Alignment before = Align(recorded, onset, reference, 0, pauseSample - 4000);
    EXPECT_GT(before.correlation, 0.99);
    // A second of silence, give or take the latency at either end.
    const long silenceFrom = before.at + pauseSample + kRate / 5;
    EXPECT_LT(Rms(recorded, silenceFrom, kRate / 2), 1e-4);
    const long resumed = Onset(recorded, silenceFrom);
    ASSERT_GT(resumed, silenceFrom);
    EXPECT_GT((resumed - before.at - pauseSample) * 1000.0 / kRate, 700.0);
    // Compared from 0.2 s on: the mixer may start the stream where it stopped
    // decoding, a little ahead, before the time set back reaches it.
    const long skip = kRate / 5;
    const long rest = static_cast<long>(reference.size()) - pauseSample - skip - 4000;
    const Alignment after = Align(recorded, resumed + skip, reference, pauseSample + skip, rest);
    EXPECT_GT(after.correlation, 0.99) << "resumed at " << resumed;
}

TEST_P(SoundServerTest, TheFadeOutFallsToSilence) {
    fixtures::ToneSpec spec;
    spec.frequency = 441.0;
    spec.seconds = 3.0;
    const TSoundStream stream = Open(Generate(spec, "tone.wav"));
    const std::vector<float> recorded = Record([&] {
        const int channel = FSOUND_Stream_Play(kAnyFreeChannel, stream);
        ASSERT_TRUE(test::WaitForTime(stream, 500));
        // The window's fade-out: 63 steps of 10 ms, then nothing.
        for (int v = 251; v > 0; v -= 4) {
            FSOUND_SetVolume(channel, v);
            std::this_thread::sleep_for(10ms);
        }
        FSOUND_SetVolume(channel, 0);
        std::this_thread::sleep_for(300ms);
    });
    FSOUND_Stream_Close(stream);

    const long onset = Onset(recorded);
    ASSERT_GE(onset, 0) << server_.Log();
    const long window = kRate / 20; // 50 ms, a whole number of periods
    const double full = Rms(recorded, onset + window, window);
    ASSERT_GT(full, 0.1);
    // The level in 50 ms windows from the start of the fade until silence: it
    // never rises, and it takes its time (about 0.63 s) instead of cutting off.
    long fadeStart = onset;
    while (Rms(recorded, fadeStart, window) > 0.98 * full)
        fadeStart += window / 5;
    std::vector<double> levels;
    for (long at = fadeStart; at + window <= static_cast<long>(recorded.size()); at += window) {
        levels.push_back(Rms(recorded, at, window));
        if (levels.back() < 1e-4)
            break;
    }
    ASSERT_LT(levels.back(), 1e-4) << "the fade did not end in silence";
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_LE(levels[i], levels[i - 1] * 1.02 + 1e-4) << "window " << i;
    EXPECT_GE(levels.size(), 10u);
    const auto between = std::count_if(levels.begin(), levels.end(), [&](double level) {
        return level > 0.2 * full && level < 0.8 * full;
    });
    EXPECT_GE(between, 4) << "too few steps between full and silent";
    // And nothing sounds after it.
    EXPECT_LT(Rms(recorded, fadeStart + static_cast<long>(levels.size()) * window, 4 * window),
              1e-4);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundServerTest,
                         ::testing::Values(Output{kOutputPulseAudio, "PulseAudio"},
                                           Output{kOutputAlsa, "AlsaThroughPulse"}),
                         [](const ::testing::TestParamInfo<Output>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace zarnu::sound
