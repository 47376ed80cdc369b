// Output systems and drivers, and playback on the silent output, timed by a
// clock the tests move.

#include "fixtures/Fixtures.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarnu::sound {
namespace {

using namespace std::chrono_literals;

// Plays generated tones on the silent output, whose time moves when a test advances a fake clock,
// and checks positions, restarts and the choice of output. The fixture selects the output,
// initialises the sound layer and opens a two-second stream, in that order, before each of its
// tests. NoRealOutputs changes the environment so that real outputs fail and the fallback can be
// checked. The sound layer's state is shared by the whole process, so a test that initialises it
// also closes it, directly or in TearDown.
class SilentPlaybackTest : public ::testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on an open
    // stream of exactly 2000 ms, the end position they compare with.
    void SetUp() override {
        fixtures::ToneSpec spec;
        spec.seconds = 2.0;
        ASSERT_TRUE(fixtures::WriteTone(dir_.file("t.wav"), spec));
        ASSERT_TRUE(FSOUND_SetOutput(kOutputSilent));
        ASSERT_TRUE(FSOUND_Init(44100, 1, kInitKeepPlaying));
        stream_ = FSOUND_Stream_Open(dir_.file("t.wav").c_str(), kStreamAccurateLength, 0, 0);
        ASSERT_NE(stream_, 0u);
        ASSERT_EQ(FSOUND_Stream_GetLengthMs(stream_), 2000);
    }
    // Runs even when SetUp failed part way. It also ends stream_, which the tests leave open.
    void TearDown() override { FSOUND_Close(); }

    fixtures::TempDir dir_;
    // As a member it exists before SetUp and outlasts TearDown, so the sound layer never runs
    // without it in these tests.
    test::FakeClock clock_;
    TSoundStream stream_ = 0;
};

TEST_F(SilentPlaybackTest, TimeRunsOnTheClockAndStopsAtTheEnd) {
    EXPECT_EQ(FSOUND_Stream_GetTime(stream_), 0);
    const int channel = FSOUND_Stream_Play(kAnyFreeChannel, stream_);
    EXPECT_NE(channel, 0);
    EXPECT_TRUE(FSOUND_SetVolume(channel, 128));
    clock_.Advance(750ms);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream_), 750);
    // 750 + 5000 = 5750 ms have passed, far beyond the 2000 ms title, so the time must be held at
    // the length.
    clock_.Advance(5000ms);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream_), 2000); // at the end: the length
}

TEST_F(SilentPlaybackTest, StopKeepsThePositionAndPlayGoesOn) {
    FSOUND_Stream_Play(kAnyFreeChannel, stream_);
    clock_.Advance(400ms);
    EXPECT_TRUE(FSOUND_Stream_Stop(stream_));
    // Time passing while stopped must not count: the position stays at 400, not 10400.
    clock_.Advance(10s);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream_), 400);
    EXPECT_TRUE(FSOUND_Stream_SetTime(stream_, 1500)); // as a resume does it
    EXPECT_NE(FSOUND_Stream_Play(kAnyFreeChannel, stream_), 0);
    clock_.Advance(200ms);
    // Counted from the position that was set, not from the stop at 400: 1500 + 200 = 1700.
    EXPECT_EQ(FSOUND_Stream_GetTime(stream_), 1700);
}

TEST_F(SilentPlaybackTest, SetTimeClampsToTheTitle) {
    const struct {
        int ms;
        int expected;
    } cases[] = {{-500, 0},     {0, 0},         {1234, 1234},     {2000, 2000},
                 {99999, 2000}, {INT32_MIN, 0}, {INT32_MAX, 2000}};
    for (const auto& c : cases) {
        // A position outside the title is still a success; it is moved to the nearer end instead
        // of being refused.
        EXPECT_TRUE(FSOUND_Stream_SetTime(stream_, c.ms));
        EXPECT_EQ(FSOUND_Stream_GetTime(stream_), c.expected) << c.ms;
    }
    FSOUND_Stream_Play(kAnyFreeChannel, stream_);
    // Seeking during playback moves the starting point of the clock: 1900 + 300 = 2200, held at
    // 2000.
    FSOUND_Stream_SetTime(stream_, 1900);
    clock_.Advance(300ms);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream_), 2000);
}

TEST_F(SilentPlaybackTest, PlayAfterTheEndStartsAgain) {
    FSOUND_Stream_Play(kAnyFreeChannel, stream_);
    clock_.Advance(3s);
    ASSERT_EQ(FSOUND_Stream_GetTime(stream_), 2000);
    // Unlike a stop in mid-title, a stop at the end does not keep the position for the next play,
    // which starts from 0 and reaches 100.
    FSOUND_Stream_Stop(stream_);
    FSOUND_Stream_Play(kAnyFreeChannel, stream_);
    clock_.Advance(100ms);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream_), 100);
}

TEST_F(SilentPlaybackTest, CloseEndsEveryStream) {
    FSOUND_Stream_Play(kAnyFreeChannel, stream_);
    FSOUND_Close();
    // The old handle stays harmless after the shutdown: its length reads 0 and closing it reports
    // failure.
    EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream_), 0);
    EXPECT_FALSE(FSOUND_Stream_Close(stream_));
    // A sound restart: the setup calls follow again.
    EXPECT_TRUE(FSOUND_SetOutput(kOutputSilent));
    // A rate other than SetUp's 44100 shows that the second Init took effect and no old value was
    // left over.
    EXPECT_TRUE(FSOUND_Init(22050, 1, kInitKeepPlaying));
    EXPECT_EQ(FSOUND_GetOutputRate(), 22050);
}

TEST(OutputSystems, SilentOutputHasOneDriver) {
    ASSERT_TRUE(FSOUND_SetOutput(kOutputSilent));
    EXPECT_EQ(FSOUND_GetOutput(), kOutputSilent);
    EXPECT_EQ(FSOUND_GetNumDrivers(), 1);
    ASSERT_NE(FSOUND_GetDriverName(0), nullptr);
    EXPECT_EQ(FSOUND_GetDriverName(1), nullptr);
    EXPECT_EQ(FSOUND_GetDriverName(-1), nullptr);
    EXPECT_TRUE(FSOUND_SetDriver(0));
    // The refused index must leave driver 0 selected, which is checked again after Init.
    EXPECT_FALSE(FSOUND_SetDriver(1));
    EXPECT_TRUE(FSOUND_Init(48000, 1, kInitKeepPlaying));
    EXPECT_EQ(FSOUND_GetOutput(), kOutputSilent);
    EXPECT_EQ(FSOUND_GetDriver(), 0);
    EXPECT_EQ(FSOUND_GetOutputRate(), 48000);
    EXPECT_FALSE(FSOUND_SetOutput(kOutputAlsa)); // not while running
    FSOUND_Close();
}

TEST(OutputSystems, UnknownCodesAreRefused) {
    ASSERT_TRUE(FSOUND_SetOutput(kOutputSilent));
    for (const int code : {-2, 4, 5, 6, 8, 100})
        EXPECT_FALSE(FSOUND_SetOutput(code)) << code;
    // None of the refused codes may disturb the output chosen before the loop.
    EXPECT_EQ(FSOUND_GetOutput(), kOutputSilent);
}

// Points every real output SDL knows at a server or device that does not
// exist, so that none can start, whatever sound hardware the machine has.
class NoRealOutputs {
  public:
    NoRealOutputs() {
        fixtures::WriteBytes(emptyAlsaConfig_.file("asound.conf"), "");
        Set("SDL_AUDIODRIVER", nullptr); // SDL's own choice among the real outputs
        Set("SDL_PATH_DSP", nullptr);
        Set("PULSE_SERVER", "unix:/nonexistent/zarnu-no-server");
        Set("PIPEWIRE_REMOTE", "zarnu-no-server");
        Set("ALSA_CONFIG_PATH", emptyAlsaConfig_.file("asound.conf").c_str()); // no devices
        Set("AUDIODEV", "/nonexistent/zarnu-no-device");                       // ALSA and OSS
        Set("AUDIODEVICE", "snd/zarnu-no-device");                             // sndio
    }
    // Undoes the changes newest first, so a name set twice would still end with the value it had
    // before the first Set.
    ~NoRealOutputs() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    // A copy would restore the environment a second time, possibly over later changes.
    NoRealOutputs(const NoRealOutputs&) = delete;
    NoRealOutputs& operator=(const NoRealOutputs&) = delete;

  private:
    // Remembers the old value, then sets the new one; a null value removes the variable. The old
    // text is copied into a string first because setenv may invalidate the pointer from getenv.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    // Destroyed after the destructor's body has run, so ALSA_CONFIG_PATH no longer names this
    // folder when it goes.
    fixtures::TempDir emptyAlsaConfig_;
    // In order of change; nullopt means the variable was not set, which differs from being set to
    // an empty text.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(OutputSystems, RealOutputsThatCannotStartFallBackToTheSilentClock) {
    fixtures::TempDir dir;
    fixtures::ToneSpec spec;
    ASSERT_TRUE(fixtures::WriteTone(dir.file("t.wav"), spec));
    // Must stand before the first SetOutput and live through the whole loop, so that each output
    // is tried in the changed environment.
    const NoRealOutputs noRealOutputs;
    // Each pass needs its own Close at the end, because SetOutput is refused while the sound layer
    // runs.
    for (const int code :
         {kOutputAuto, kOutputPulseAudio, kOutputAlsa, kOutputPipeWire, kOutputOss}) {
        ASSERT_TRUE(FSOUND_SetOutput(code));
        const int drivers = FSOUND_GetNumDrivers();
        EXPECT_GE(drivers, 0);
        for (int i = 0; i < drivers; ++i)
            EXPECT_NE(FSOUND_GetDriverName(i), nullptr);
        // False tells that the wanted output did not start, yet the layer is running: the
        // requested rate holds, the output is now the silent one, and streams open and play.
        EXPECT_FALSE(FSOUND_Init(44100, 1, kInitKeepPlaying)) << code;
        EXPECT_EQ(FSOUND_GetOutputRate(), 44100);
        EXPECT_EQ(FSOUND_GetOutput(), kOutputSilent) << code;
        EXPECT_EQ(FSOUND_GetNumDrivers(), 1);
        test::FakeClock clock;
        const TSoundStream stream =
            FSOUND_Stream_Open(dir.file("t.wav").c_str(), kStreamAccurateLength, 0, 0);
        EXPECT_NE(stream, 0u);
        EXPECT_NE(FSOUND_Stream_Play(kAnyFreeChannel, stream), 0);
        clock.Advance(std::chrono::milliseconds(300));
        EXPECT_EQ(FSOUND_Stream_GetTime(stream), 300) << code;
        FSOUND_Close();
    }
}

TEST(OutputSystems, BadMixingRatesBecomeTheDefault) {
    ASSERT_TRUE(FSOUND_SetOutput(kOutputSilent));
    // 7999 lies one below 8000, the rate accepted after the loop, so the pair pins the lower
    // limit.
    for (const int rate : {0, -1, 7999, 1'000'000}) {
        FSOUND_Init(rate, 1, 0);
        EXPECT_EQ(FSOUND_GetOutputRate(), 44100) << rate;
        FSOUND_Close();
    }
    FSOUND_Init(8000, 1, 0);
    EXPECT_EQ(FSOUND_GetOutputRate(), 8000);
    FSOUND_Close();
}

} // namespace
} // namespace zarnu::sound
