// Crossfade through the test's own PulseAudio server, recorded from its
// sink: the next title rises while the current one falls, both audible for
// the crossfade's seconds, and no silence between them; a skip fades too.
#include "player/Player.h"

#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "library/Random.h"
#include "sound/PulseServer.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"
#include "support/PlayerTesting.h"
#include "support/TitleLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <numbers>
#include <thread>
#include <tuple>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kWindow = kRate / 100; // 10 ms
constexpr double kAudible = 0.001;   // -60 dBFS

class LastTitle : public RandomSource {
  public:
    double Next() override { return 0.999; }
};

// The amplitude of a sine of `frequency` in `count` samples (Goertzel over
// a Hann window, so the other title's tone does not leak in).
double Amplitude(const float* samples, int count, double frequency) {
    const double k = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < count; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (count - 1));
        const double s = samples[i] * hann + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 4 * std::sqrt(std::max(power, 0.0)) / count;
}

// For each 10 ms of the recording: each title's tone, as an amplitude.
struct Heard {
    std::vector<double> first, second;
};

// In 10 ms: how long both sound together, and the longest silence between
// the first's start and the second's end; and how far the power of both
// strays from the first's alone (in dB) while both sound.
struct Overlap {
    int both = 0;
    int gap = 0;
    double powerStrayDb = 0;
};

Overlap Measure(const Heard& heard) {
    Overlap result;
    const auto audible = [](double amplitude) { return amplitude > kAudible; };
    std::size_t begin = 0, end = heard.first.size();
    while (begin < end && !audible(heard.first[begin]))
        ++begin;
    while (end > begin && !audible(heard.second[end - 1]))
        --end;
    // The first title alone, before it fades.
    const double alone = *std::max_element(heard.first.begin(), heard.first.end());
    int silent = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double a = heard.first[i], b = heard.second[i];
        if (audible(a) && audible(b)) {
            ++result.both;
            const double stray = 10 * std::log10((a * a + b * b) / (alone * alone));
            if (a > 0.05 && b > 0.05) // away from the ends of the fade
                result.powerStrayDb = std::max(result.powerStrayDb, std::fabs(stray));
        }
        silent = audible(a) || audible(b) ? 0 : silent + 1;
        result.gap = std::max(result.gap, silent);
    }
    return result;
}

class CrossfadeServerTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        ASSERT_TRUE(server_.Up()) << server_.Log();
        ::setenv("PULSE_SERVER", server_.Server().c_str(), 1);
        InitGlobals(state);
        state.Normalize = false;
        ASSERT_TRUE(FSOUND_SetOutput(kOutputPulseAudio));
        ASSERT_TRUE(FSOUND_Init(kRate, 1, kInitKeepPlaying));
        ASSERT_EQ(FSOUND_GetOutput(), kOutputPulseAudio) << "fell back to the silent output";
        player_.SetReadWait(test::kWaitForReads);
        player_.SetRandom(&random_);
        player_.SetLibraryFile(server_.Root().file("zarnu.pl"));
        for (const auto& [name, frequency, seconds] :
             {std::tuple{"a.wav", 440.0, 7.0}, {"b.wav", 1000.0, 12.0}}) {
            fixtures::ToneSpec spec;
            spec.seconds = seconds;
            spec.frequency = frequency;
            files_.push_back(server_.Root().file(name));
            ASSERT_TRUE(fixtures::WriteTone(files_.back(), spec));
        }
        test::UseFiles(state, files_);
    }
    void TearDown() override {
        player_.Shutdown();
        test::DropLibrary(state);
        ::unsetenv("PULSE_SERVER");
    }

    // Plays the first title, doing `during` at its 2nd second, until the
    // second title has played 6 s, ticking as the window's timer does; the recording.
    Heard Record(const std::function<void()>& during = {}) {
        const std::string file = server_.Root().file("recorded.raw");
        {
            test::BackgroundProcess recorder({"parec", "--server=" + server_.Server(),
                                              std::string("--device=") + sound::kSink + ".monitor",
                                              "--format=float32le", "--rate=44100", "--channels=2",
                                              "--raw", "--latency-msec=20", file});
            EXPECT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(file); }, 5s));
            std::this_thread::sleep_for(300ms);
            player_.PlayTitle(0);
            const auto started = std::chrono::steady_clock::now();
            bool done = false;
            bool did = false;
            while (std::chrono::steady_clock::now() - started < 30s) {
                std::this_thread::sleep_for(20ms);
                if (during && !did && std::chrono::steady_clock::now() - started > 2s) {
                    during();
                    did = true;
                }
                player_.Tick();
                view_.RunPosted();
                // The first title's fade is over by then, the second's end far.
                if (state.CurItem && state.CurItem->FileName == files_[1] && state.CurStream != 0 &&
                    FSOUND_Stream_GetTime(state.CurStream) >= 6000) {
                    done = true;
                    break;
                }
            }
            EXPECT_TRUE(done);
            // What was heard ends here: the second title is stopped.
            if (state.CurStream != 0)
                FSOUND_Stream_Stop(state.CurStream);
            std::this_thread::sleep_for(400ms);
        }
        const std::vector<float> recorded = sound::test::ReadCapture(file);
        std::vector<float> left;
        for (std::size_t i = 0; i < recorded.size(); i += 2)
            left.push_back(recorded[i]);
        Heard heard;
        // 20 ms around each 10 ms step.
        for (std::size_t at = 0; at + 2 * kWindow <= left.size(); at += kWindow) {
            heard.first.push_back(Amplitude(&left[at], 2 * kWindow, 440));
            heard.second.push_back(Amplitude(&left[at], 2 * kWindow, 1000));
        }
        return heard;
    }

    sound::PulseServer server_;
    LastTitle random_;
    test::FakeView view_;
    JukeboxPlayer player_{view_, state};
    std::vector<std::string> files_;
};

TEST_F(CrossfadeServerTest, BothTitlesSoundForTheCrossfadeAndNoSilenceBetween) {
    struct Case {
        std::int32_t seconds;
        int both; // in 10 ms
    };
    for (const Case c : {Case{4, 400}, Case{0, 0}}) {
        state.Crossfade = c.seconds;
        const Overlap heard = Measure(Record());
        std::cout << "crossfade " << c.seconds << " s: both audible " << heard.both * 10
                  << " ms, longest silence " << heard.gap * 10 << " ms, power within "
                  << heard.powerStrayDb << " dB\n";
        if (c.seconds == 0) {
            // One follows the other, as before (a window of 20 ms, and a
            // loaded machine, take both in for a moment).
            EXPECT_LT(heard.both, 30);
        } else {
            EXPECT_NEAR(heard.both, c.both, 5) << c.seconds << " s";
            EXPECT_EQ(heard.gap, 0);
            // Equal power: as loud together as the first was alone.
            EXPECT_LT(heard.powerStrayDb, 1.0);
        }
    }
}

TEST_F(CrossfadeServerTest, TheSilenceAtATitlesEndIsNotCountedIntoItsEnd) {
    // The first title sounds for 5 s, then 4 s of silence; measured at its
    // start, as levelling measures every title.
    fixtures::ToneSpec spec;
    spec.seconds = 9;
    spec.silentEnd = 4;
    spec.frequency = 440;
    ASSERT_TRUE(fixtures::WriteTone(files_[0], spec));
    state.Normalize = true;
    struct Case {
        std::int32_t seconds;
        int both, gap; // in 10 ms
    };
    // Levelled 12 dB down, each fade's far end drops below audible some
    // 20 ms sooner than at full level.
    for (const Case c : {Case{4, 396, 0}, Case{0, 0, 400}}) {
        state.Crossfade = c.seconds;
        const Overlap heard = Measure(Record());
        std::cout << "crossfade " << c.seconds << " s, 4 s of silence at the end: both audible "
                  << heard.both * 10 << " ms, longest silence " << heard.gap * 10 << " ms\n";
        if (c.seconds == 0) {
            // Without crossfade the title plays to the end of its file.
            EXPECT_LT(heard.both, 30);
            EXPECT_GT(heard.gap, c.gap - 10);
        } else {
            // The next title starts 4 s before the sound ends, not the file.
            EXPECT_NEAR(heard.both, c.both, 5);
            EXPECT_EQ(heard.gap, c.gap);
        }
    }
}

TEST_F(CrossfadeServerTest, ASkipFadesOverASecond) {
    state.Crossfade = 4;
    const Overlap heard = Measure(Record([&] { player_.Vote(0); }));
    std::cout << "skip: both audible " << heard.both * 10 << " ms, longest silence "
              << heard.gap * 10 << " ms, power within " << heard.powerStrayDb << " dB\n";
    EXPECT_NEAR(heard.both, 100, 5);
    EXPECT_EQ(heard.gap, 0);
    EXPECT_LT(heard.powerStrayDb, 1.0);
}

} // namespace
} // namespace zarnu
