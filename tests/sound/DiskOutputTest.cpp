// Real playback through SDL's disk output, which writes what would sound to a
// file in real time: pitch, length, silence after a stop, volume and seeking,
// measured in the captured samples.

#include "fixtures/Fixtures.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace zarnu::sound {
namespace {

using namespace std::chrono_literals;

// Plays generated files through the disk output and measures the captured samples, so that what
// the sound functions report can be compared with what would have been heard. A test writes a
// file, calls Start, opens and plays the stream, and waits on its position. Finish then closes the
// output and returns the capture, from which spans, peaks, zero crossings and frequency stretches
// are taken. Start also stores the rate that turns frames into milliseconds, so it has to come
// before the measuring.
class DiskOutputTest : public ::testing::Test {
  protected:
    void Start(int rate) {
        rate_ = rate;
        testing::UseDiskOutput(dir_.file("capture.raw"));
        ASSERT_TRUE(FSOUND_SetOutput(kOutputAuto));
        ASSERT_EQ(FSOUND_GetNumDrivers(), 1);
        ASSERT_TRUE(FSOUND_Init(rate, 1, kInitKeepPlaying));
        ASSERT_EQ(FSOUND_GetOutputRate(), rate);
    }
    std::vector<float> Finish() {
        // Closed before reading, so that nothing is still being written to the capture.
        FSOUND_Close();
        testing::UseDiskOutput("");
        return test::ReadCapture(dir_.file("capture.raw"));
    }
    TSoundStream Open(const std::string& path) {
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
        EXPECT_NE(stream, 0u) << path;
        return stream;
    }
    void TearDown() override {
        FSOUND_Close();
        testing::UseDiskOutput("");
    }

    fixtures::TempDir dir_;
    int rate_ = 0;
};

TEST_F(DiskOutputTest, ToneSoundsAtItsPitchForItsLength) {
    struct Case {
        fixtures::Format format;
        const char* file;
        int outputRate;
        double toleranceMs;
    };
    // Resampled from 44100 Hz to the mixing rate; the MP3's encoder delay is trimmed.
    const Case cases[] = {{fixtures::Format::Wav, "t.wav", 48000, 2.0},
                          {fixtures::Format::Mp3, "t.mp3", 44100, 4.0}};
    for (const Case& c : cases) {
        fixtures::ToneSpec spec;
        spec.format = c.format;
        spec.seconds = 0.8;
        ASSERT_TRUE(fixtures::WriteTone(dir_.file(c.file), spec));
        Start(c.outputRate);
        const TSoundStream stream = Open(dir_.file(c.file));
        EXPECT_NE(FSOUND_Stream_Play(kAnyFreeChannel, stream), 0);
        // Waits for the whole length by the stream's own clock; the pause after it lets the tail
        // reach the file.
        ASSERT_TRUE(test::WaitForTime(stream, FSOUND_Stream_GetLengthMs(stream)));
        std::this_thread::sleep_for(100ms);
        const auto capture = Finish();

        const test::Span span = test::SoundingSpan(capture);
        ASSERT_GE(span.first, 0) << c.file;
        EXPECT_NEAR(span.Ms(rate_), 800.0, c.toleranceMs) << c.file;
        const auto crossings = test::RisingCrossings(capture, span.first, span.last);
        ASSERT_GT(crossings.size(), 100u);
        // n crossings enclose n - 1 periods. At 48000 Hz a 440 Hz period takes about 109.1 frames,
        // so 352 crossings lie about 38291 frames apart, and 351 * 48000 / 38291 gives 440.
        const double hz = (crossings.size() - 1) * static_cast<double>(rate_) /
                          (crossings.back() - crossings.front());
        EXPECT_NEAR(hz, 440.0, 0.5) << c.file;
    }
}

TEST_F(DiskOutputTest, StopSilencesAndKeepsThePosition) {
    fixtures::ToneSpec spec;
    spec.seconds = 3.0;
    ASSERT_TRUE(fixtures::WriteTone(dir_.file("t.wav"), spec));
    Start(44100);
    const TSoundStream stream = Open(dir_.file("t.wav"));
    const int channel = FSOUND_Stream_Play(kAnyFreeChannel, stream);
    ASSERT_NE(channel, 0);
    ASSERT_TRUE(test::WaitForTime(stream, 200));
    EXPECT_TRUE(FSOUND_SetVolume(channel, 64));
    ASSERT_TRUE(test::WaitForTime(stream, 400));
    EXPECT_TRUE(FSOUND_Stream_Stop(stream));
    // Read directly after the stop and again 300 ms later: the position must not run on while
    // nothing plays.
    const int stoppedAt = FSOUND_Stream_GetTime(stream);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), stoppedAt);
    const auto capture = Finish();

    const test::Span span = test::SoundingSpan(capture, 0.01f);
    ASSERT_GE(span.first, 0);
    // What sounded is what the position says was heard, give or take one device buffer.
    EXPECT_NEAR(span.Ms(rate_), stoppedAt, 30.0);
    // The capture is interleaved stereo, so there are half as many frames as samples.
    const long frames = static_cast<long>(capture.size() / 2);
    // The test slept 300 ms after the stop; 50 ms of that are allowed for buffering and timing.
    EXPECT_GE((frames - span.last) * 1000 / rate_, 250) << "silence after the stop";
    EXPECT_EQ(test::Peak(capture, span.last + 1, frames), 0.0f);
    // Volume 64 of 255 after the first 200 ms.
    const float loud = test::Peak(capture, span.first, span.first + rate_ / 10);
    // Compares the last 50 ms, 2205 frames at 44100 Hz, with the first 100 ms, which end well
    // before the volume changes at 200 ms. The ratio should be about 0.251.
    const float soft = test::Peak(capture, span.last - rate_ / 20, span.last);
    EXPECT_NEAR(soft / loud, 64.0 / 255.0, 0.02);
}

TEST_F(DiskOutputTest, SeekLandsWhereItShould) {
    // Half a second each of 300, 500, 700 and 900 Hz: the pitch tells the position.
    const std::vector<test::Segment> segments = {{300, 500}, {500, 500}, {700, 500}, {900, 500}};
    const std::vector<double> known = {300, 500, 700, 900};
    ASSERT_TRUE(fixtures::WriteBytes(dir_.file("steps.wav"), test::WavOfSegments(segments, 44100)));
    Start(44100);
    const TSoundStream stream = Open(dir_.file("steps.wav"));
    ASSERT_EQ(FSOUND_Stream_GetLengthMs(stream), 2000);

    // Before the first play, then while playing.
    EXPECT_TRUE(FSOUND_Stream_SetTime(stream, 900));
    FSOUND_Stream_Play(kAnyFreeChannel, stream);
    ASSERT_TRUE(test::WaitForTime(stream, 1200));
    EXPECT_TRUE(FSOUND_Stream_SetTime(stream, 1750));
    // Allows 10 ms past the target, so the new position has to show at once and not the old one
    // near 1200.
    EXPECT_LE(FSOUND_Stream_GetTime(stream), 1760);
    ASSERT_TRUE(test::WaitForTime(stream, 2000));
    std::this_thread::sleep_for(50ms);
    const auto capture = Finish();

    const auto stretches = test::FrequencyStretches(capture, rate_, known);
    // Lists the stretches found, so that a wrong count can be understood from the failure message.
    std::string seen;
    for (const auto& s : stretches)
        seen += std::to_string(s.frequency) + " Hz from " + std::to_string(s.startFrame) + " for " +
                std::to_string(s.Ms(rate_)) + " ms; ";
    // From 900 ms there remain 100 ms of 500 Hz, then 700 Hz from 1000 ms until the seek at 1200
    // ms, then 900 Hz from 1750 ms to the end at 2000 ms.
    ASSERT_EQ(stretches.size(), 3u) << seen;
    EXPECT_EQ(stretches[0].frequency, 500);
    EXPECT_NEAR(stretches[0].Ms(rate_), 100.0, 4.0);
    EXPECT_EQ(stretches[1].frequency, 700);
    // Heard until the seek at 1200 ms, and the device buffer already handed over after it.
    EXPECT_GE(stretches[1].Ms(rate_), 196.0);
    // The expected 200 ms and up to 50 ms more for audio already handed to the device.
    EXPECT_LE(stretches[1].Ms(rate_), 250.0);
    EXPECT_EQ(stretches[2].frequency, 900);
    EXPECT_NEAR(stretches[2].Ms(rate_), 250.0, 4.0);
}

} // namespace
} // namespace zarnu::sound
