// Chained Ogg files: two logical streams one after another, as stream
// recorders write them (two generated files put together are one).

#include "fixtures/Fixtures.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace zarnu::sound {
namespace {

using namespace std::chrono_literals;

// Joins two generated Ogg tones into one file and checks that it opens as a single stream, as long
// as both together, in which each part keeps its own pitch and duration. Chain builds the file for
// both tests: one asks for the length on the silent output, the other plays to the disk output and
// reads from the captured frequencies which part sounded and for how long. TearDown closes the
// output and clears the capture path even after a failed assertion.
class ChainedOggTest : public ::testing::Test {
  protected:
    void TearDown() override {
        FSOUND_Close();
        testing::UseDiskOutput("");
    }

    // Two streams: 0.6 s of 440 Hz at 44100 Hz stereo, then 0.9 s of 880 Hz
    // at `secondRate` with `secondChannels`.
    std::string Chain(int secondRate, int secondChannels) {
        // Returns the bytes of the finished file, since a chained Ogg is one complete stream
        // written directly after another.
        const auto tone = [&](const char* name, double seconds, double frequency, int rate,
                              int channels) {
            fixtures::ToneSpec spec;
            spec.format = fixtures::Format::Ogg;
            spec.seconds = seconds;
            spec.frequency = frequency;
            spec.sampleRate = rate;
            spec.channels = channels;
            spec.bitrate = channels == 1 ? 48000 : 96000;
            spec.tags = fixtures::TagKind::Vorbis;
            spec.tag.title = name;
            EXPECT_TRUE(fixtures::WriteTone(dir_.file(name), spec));
            return fixtures::ReadBytes(dir_.file(name));
        };
        const std::string path = dir_.file("chain.ogg");
        EXPECT_TRUE(
            fixtures::WriteBytes(path, tone("a.ogg", 0.6, 440, 44100, 2) +
                                           tone("b.ogg", 0.9, 880, secondRate, secondChannels)));
        return path;
    }

    fixtures::TempDir dir_;
};

TEST_F(ChainedOggTest, LengthIsTheSumOfTheStreams) {
    FSOUND_SetOutput(kOutputSilent);
    ASSERT_TRUE(FSOUND_Init(44100, 1, kInitKeepPlaying));
    // The second stream matches the first, then differs in rate and channels, then in rate alone.
    // Counting all frames at the first rate would show here: 0.9 s at 22050 Hz is 19845 frames,
    // which at 44100 Hz would pass for 450 ms and give 1050 instead of 1500.
    for (const auto& [rate, channels] : {std::pair{44100, 2}, {22050, 1}, {48000, 2}}) {
        SCOPED_TRACE(rate);
        const std::string path = Chain(rate, channels);
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
        ASSERT_NE(stream, 0u);
        EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), 1500);
        FSOUND_Stream_Close(stream);
    }
}

TEST_F(ChainedOggTest, PlaysEveryStreamAtItsOwnRateToTheEnd) {
    const std::string path = Chain(22050, 1);
    // Differs from the rates of both streams, 44100 and 22050, so each has to be converted.
    constexpr int kRate = 48000;
    // -1 plays from the start; 1000 lies 400 ms into the second stream and leaves 500 ms of it.
    for (const int seekTo : {-1, 1000}) {
        SCOPED_TRACE(seekTo);
        testing::UseDiskOutput(dir_.file("capture.raw"));
        ASSERT_TRUE(FSOUND_SetOutput(kOutputAuto));
        ASSERT_TRUE(FSOUND_Init(kRate, 1, kInitKeepPlaying));
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
        ASSERT_NE(stream, 0u);
        if (seekTo >= 0) {
            ASSERT_TRUE(FSOUND_Stream_SetTime(stream, seekTo));
        }
        ASSERT_NE(FSOUND_Stream_Play(kAnyFreeChannel, stream), 0);
        ASSERT_TRUE(test::WaitForTime(stream, 1500));
        // Gives the last samples time to reach the capture before the output closes.
        std::this_thread::sleep_for(100ms);
        FSOUND_Close();
        testing::UseDiskOutput("");
        const auto stretches = test::FrequencyStretches(test::ReadCapture(dir_.file("capture.raw")),
                                                        kRate, {440, 880});
        if (seekTo < 0) {
            ASSERT_EQ(stretches.size(), 2u);
            EXPECT_EQ(stretches[0].frequency, 440);
            EXPECT_NEAR(stretches[0].Ms(kRate), 600, 25);
            EXPECT_EQ(stretches[1].frequency, 880);
            EXPECT_NEAR(stretches[1].Ms(kRate), 900, 25);
        } else {
            // A seek that landed before 600 ms would add a stretch of 440 Hz in front.
            ASSERT_EQ(stretches.size(), 1u);
            EXPECT_EQ(stretches[0].frequency, 880);
            EXPECT_NEAR(stretches[0].Ms(kRate), 500, 25);
        }
    }
}

} // namespace
} // namespace zarnu::sound
