// Titles from -30 to -8 LUFS played one after another through the test's own
// PulseAudio server, levelled as a start levels them, and recorded from the
// sink: each within 1 LU of the target or at its peak ceiling, no sample
// above it, and with the levelling off the recording is the file.
#include "player/TitleLevel.h"

#include "fixtures/Fixtures.h"
#include "lib/ebur128/LoudnessMeter.h"
#include "sound/PulseServer.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <numbers>
#include <thread>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;

// A 16-bit stereo WAV file of the same samples on both channels.
std::string StereoWav(const std::vector<float>& samples) {
    std::string data;
    for (const float s : samples) {
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
        sound::test::AppendSample16(data, v);
        sound::test::AppendSample16(data, v);
    }
    return sound::test::Pcm16Wav(data, 2, kRate);
}

// Two seconds of a 1 kHz sine, whose loudness in LUFS is its peak in dBFS,
// with a short burst near full scale each half second when `bursts` is set.
std::vector<float> Title(double lufs, float bursts = 0) {
    std::vector<float> samples(2 * kRate);
    const double amplitude = std::pow(10.0, lufs / 20);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = 2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate;
        const bool burst = bursts > 0 && i % (kRate / 2) < 64;
        samples[i] = static_cast<float>((burst ? bursts : amplitude) * std::sin(x));
    }
    return samples;
}

struct Heard {
    double lufs = 0;
    double peakDb = 0;
    std::vector<float> left;
};

class LevellingServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Up()) << server_.Log();
        ::setenv("PULSE_SERVER", server_.Server().c_str(), 1);
        ASSERT_TRUE(FSOUND_SetOutput(kOutputPulseAudio));
        ASSERT_TRUE(FSOUND_Init(kRate, 1, kInitKeepPlaying));
        ASSERT_EQ(FSOUND_GetOutput(), kOutputPulseAudio) << "fell back to the silent output";
    }
    void TearDown() override {
        FSOUND_Close();
        ::unsetenv("PULSE_SERVER");
    }

    // Plays the file as a start does (its level found, measured if need be),
    // recording the sink's monitor meanwhile.
    Heard Play(const std::string& path, bool level, TitleLevel* found = nullptr) {
        const std::string file = server_.Root().file("recorded.raw");
        std::remove(file.c_str());
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), 0, 0, 0);
        EXPECT_NE(stream, 0u) << path;
        const TitleLevel title = FindTitleLevel(stream, path, table_, level);
        if (found)
            *found = title;
        if (level)
            sound::SetStreamGain(stream, title.gainDb);
        {
            zarnu::test::BackgroundProcess recorder(
                {"parec", "--server=" + server_.Server(),
                 std::string("--device=") + sound::kSink + ".monitor", "--format=float32le",
                 "--rate=44100", "--channels=2", "--raw", "--latency-msec=20", file});
            EXPECT_TRUE(zarnu::test::WaitUntil([&] { return std::filesystem::exists(file); }, 5s));
            std::this_thread::sleep_for(300ms);
            FSOUND_Stream_Play(kAnyFreeChannel, stream);
            EXPECT_TRUE(sound::test::WaitForTime(stream, FSOUND_Stream_GetLengthMs(stream)));
            std::this_thread::sleep_for(400ms);
        }
        FSOUND_Stream_Close(stream);
        const std::vector<float> recorded = sound::test::ReadCapture(file);
        ebur128::LoudnessMeter meter(kRate);
        meter.Add(recorded.data(), recorded.size() / 2);
        Heard heard{meter.IntegratedLufs(), -1000, {}};
        float peak = 0;
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            peak = std::max(peak, std::fabs(recorded[i]));
            if (i % 2 == 0)
                heard.left.push_back(recorded[i]);
        }
        heard.peakDb = 20 * std::log10(peak);
        return heard;
    }

    sound::PulseServer server_;
    LoudnessTable table_;
};

TEST_F(LevellingServerTest, EveryTitleSoundsAtTheTargetOrAtItsPeakCeiling) {
    struct Case {
        double lufs;
        float bursts;
    };
    const Case cases[] = {{-30, 0}, {-24, 0}, {-18, 0}, {-12, 0}, {-8, 0}, {-30, 0.95f}};
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = server_.Root().file("title" + std::to_string(index++) + ".wav");
        ASSERT_TRUE(fixtures::WriteBytes(path, StereoWav(Title(c.lufs, c.bursts))));
        TitleLevel level;
        const Heard heard = Play(path, true, &level);
        std::cout << "file " << c.lufs << " LUFS" << (c.bursts > 0 ? " with bursts" : "")
                  << ": gain " << level.gainDb << " dB, heard " << heard.lufs << " LUFS, peak "
                  << heard.peakDb << " dBFS\n";
        ASSERT_TRUE(level.known);
        EXPECT_LE(heard.peakDb, kPeakCeilingDb + 0.01) << c.lufs;
        if (c.bursts > 0) {
            // Held at its ceiling: its loudest sample is there.
            EXPECT_LT(heard.lufs, kTargetLufs - 1) << c.lufs;
            EXPECT_NEAR(heard.peakDb, kPeakCeilingDb, 0.3) << c.lufs;
        } else {
            EXPECT_NEAR(heard.lufs, kTargetLufs, 1.0) << c.lufs;
        }
    }
}

TEST_F(LevellingServerTest, WithTheLevellingOffTheRecordingIsTheFile) {
    const std::vector<float> samples = Title(-8);
    const std::string path = server_.Root().file("title.wav");
    ASSERT_TRUE(fixtures::WriteBytes(path, StereoWav(samples)));
    const Heard heard = Play(path, false);
    // The file's samples as 16 bits hold them, found in the recording.
    std::vector<float> file(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        file[i] = static_cast<float>(std::lround(samples[i] * 32767)) / 32768.0f;
    long onset = -1;
    for (std::size_t i = 0; i < heard.left.size() && onset < 0; ++i)
        if (heard.left[i] != 0.0f)
            onset = static_cast<long>(i);
    ASSERT_GE(onset, 0) << server_.Log();
    // The first sample of the file is 0: the recording begins with the second.
    const long count = static_cast<long>(file.size()) - 4000;
    ASSERT_LT(onset - 1 + count, static_cast<long>(heard.left.size()));
    float worst = 0;
    for (long i = 0; i < count; ++i)
        worst = std::max(worst, std::fabs(heard.left[static_cast<std::size_t>(onset - 1 + i)] -
                                          file[static_cast<std::size_t>(i)]));
    EXPECT_LT(worst, 1e-6f);
}

} // namespace
} // namespace zarnu
