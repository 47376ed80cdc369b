// The mixer driven as SDL drives it, one buffer at a time: streams summed,
// their channels kept apart, lists freed only when the callback is done with
// them, and the callback neither locking nor allocating while the control
// thread seeks, pauses and changes the streams.

#include "sound/Mixer.h"
#include "fixtures/Fixtures.h"
#include "sound/Playback.h"
#include "sound/RealtimeTesting.h"
#include "sound/SoundTestSupport.h"
#include "sound/Source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zarnu::sound {
namespace {

using namespace std::chrono_literals;

// Calls the mixer's Fill directly, one buffer at a time, and checks the samples it returns. Files
// of constant level make the expected output a plain sum, so gains, clipping, glides and fades can
// be compared with exact numbers. Started opens a file and begins its decoding, and the tests then
// add the playback to the mixer and call Fill until the expected level appears, because decoding
// runs on threads of its own. The last test moves Fill to a second thread while the first keeps
// changing the streams.
constexpr int kRate = 44100;
// In frames: 512 samples, or about 5.8 ms at 44100 Hz.
constexpr int kBuffer = 256;

// The constant sample values of a test file, with the volume from 0 to 255 at which it plays.
struct Level {
    std::int16_t left;
    std::int16_t right;
    int volume = 255;
};

class MixerTest : public ::testing::Test {
  protected:
    // The counter gives each file a new name, so a file that a running stream still reads is not
    // overwritten. The default of 20 s outlasts the 5 s that the tests wait at most.
    std::string File(const Level& level, int seconds = 20) {
        const std::string path = dir_.file("s" + std::to_string(files_++) + ".wav");
        EXPECT_TRUE(fixtures::WriteBytes(
            path, test::ConstantStereoWav(level.left, level.right, seconds * kRate, kRate)));
        return path;
    }
    // Returns without waiting for decoded audio, so the first buffers may still be silent and
    // callers have to poll for the level.
    std::shared_ptr<Playback> Started(const std::string& path, int volume = 255) {
        std::shared_ptr<const Source> source = OpenSource(path.c_str());
        EXPECT_NE(source, nullptr);
        auto playback = std::make_shared<Playback>(source);
        playback->SetVolume(volume);
        playback->Start(kRate);
        return playback;
    }
    std::shared_ptr<Playback> Started(const Level& level) {
        return Started(File(level), level.volume);
    }

    // One buffer as the device asks for it.
    std::vector<float> Fill() {
        // Zeroed first, so that a mixer with nothing to add leaves silence and not stray values.
        std::vector<float> out(2 * kBuffer, 0.0f);
        mixer_.Fill(out.data(), kBuffer);
        return out;
    }

    fixtures::TempDir dir_;
    int files_ = 0;
    // Declared after dir_ and therefore destroyed before it: playbacks the mixer still holds are
    // let go before the directory with their files.
    Mixer mixer_;
};

bool Holds(const std::vector<float>& out, float left, float right) {
    for (std::size_t i = 0; i < out.size(); i += 2) {
        // The tolerance is a little over three steps of a 16-bit sample, enough for rounding in
        // the gains and sums.
        if (std::fabs(out[i] - left) > 1e-4f || std::fabs(out[i + 1] - right) > 1e-4f)
            return false;
    }
    return true;
}

// The expected output for one sample: 8192 at volume 51 is 0.25 * 0.2 = 0.05.
float Sample(std::int16_t value, int volume = 255) {
    return static_cast<float>(value) / 32768.0f * static_cast<float>(volume) / 255.0f;
}

TEST_F(MixerTest, StreamsAreSummedChannelByChannel) {
    struct Case {
        const char* name;
        std::vector<Level> streams;
        float left;
        float right;
    };
    // Left and right differ in the first two cases, so swapped channels or a missing stream would
    // show. The first sums to about 0.35 and 0.2; the last would reach 2.25 without clipping.
    const Case cases[] = {
        {"three streams",
         {{3277, -6554}, {1638, 9830}, {6554, 3277}},
         Sample(3277) + Sample(1638) + Sample(6554),
         Sample(-6554) + Sample(9830) + Sample(3277)},
        {"four streams at their volumes",
         {{16384, 0}, {8192, -8192, 51}, {0, 16384, 128}, {-4096, -2048, 255}},
         Sample(16384) + Sample(8192, 51) + Sample(-4096),
         Sample(-8192, 51) + Sample(16384, 128) + Sample(-2048)},
        {"a sum beyond full scale is clipped",
         {{24576, -24576}, {24576, -24576}, {24576, -24576}},
         1.0f,
         -1.0f},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<Playback>> playing;
        for (const Level& level : c.streams) {
            playing.push_back(Started(level));
            mixer_.Add(playing.back());
        }
        // Until every decoding thread has filled its ring.
        std::vector<float> out;
        const auto limit = std::chrono::steady_clock::now() + 5s;
        // Each check fetches a new buffer and keeps it in out, so the messages below show the last
        // one tried. The time limit turns a level that is not reached into a failure instead of a
        // hang.
        while (!Holds(out = Fill(), c.left, c.right) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(Holds(out, c.left, c.right))
            << c.name << ": left " << out[0] << ", right " << out[1];
        // The level must also last: a ring that ran dry between two buffers would show as a gap.
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(1ms);
            out = Fill();
            ASSERT_TRUE(Holds(out, c.left, c.right))
                << c.name << " buffer " << i << ": left " << out[0] << ", right " << out[1];
        }
        // Otherwise these streams would be part of the next case's sum.
        for (const auto& playback : playing)
            mixer_.Remove(playback.get());
    }
}

TEST_F(MixerTest, LevelAndVolumeScaleTheStreamAndAChangeGlidesOverOneBuffer) {
    auto playback = Started(Level{16384, -8192});
    playback->SetLevel(0.5f);
    mixer_.SetVolume(0.8f);
    mixer_.Add(playback);
    // All gains multiply: 0.5 * 0.5 * 0.8 gives 0.2 on the left, and the right gives -0.1.
    const float left = Sample(16384) * 0.5f * 0.8f;
    const float right = Sample(-8192) * 0.5f * 0.8f;
    std::vector<float> out;
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!Holds(out = Fill(), left, right) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(Holds(out, left, right)) << "left " << out[0] << ", right " << out[1];

    // Twice as loud: the next buffer rises step by step to the new gain, and
    // the one after holds it.
    playback->SetLevel(1.0f);
    out = Fill();
    // Compares each left sample with the one a frame earlier, two places back in the interleaved
    // buffer.
    for (std::size_t i = 2; i < out.size(); i += 2)
        ASSERT_GT(out[i], out[i - 2]) << "frame " << i / 2;
    // The glide starts from the old gain: spread evenly over 256 frames, the first step adds about
    // 0.4 percent, within the 1 percent allowed.
    EXPECT_LT(out[0], left * 1.01f);
    EXPECT_NEAR(out[out.size() - 2], 2 * left, 1e-4f);
    EXPECT_TRUE(Holds(Fill(), 2 * left, 2 * right));
    mixer_.SetVolume(0.0f);
    // This buffer still glides down to zero, so the one after it is checked.
    Fill();
    EXPECT_TRUE(Holds(Fill(), 0.0f, 0.0f));
}

TEST_F(MixerTest, AFadeFollowsItsEqualPowerCurveAndStaysThere) {
    for (const bool in : {true, false}) {
        auto playback = Started(Level{16384, 16384});
        mixer_.Add(playback);
        const float full = Sample(16384);
        std::vector<float> out;
        const auto limit = std::chrono::steady_clock::now() + 5s;
        while (!Holds(out = Fill(), full, full) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(Holds(out, full, full));
        const std::int64_t buffer = static_cast<std::int64_t>(out.size() / 2);
        // The length is in frames: 8 * 256 = 2048, so the fade ends with the eighth buffer and the
        // last two show that it holds.
        playback->Fade(in, 8 * buffer);
        for (int part = 1; part <= 10; ++part) {
            out = Fill();
            // Where each buffer ends: sine up, cosine down, then held.
            const double t = std::min(1.0, part / 8.0);
            // Halfway, at part 4, the angle is 45 degrees and both directions give 0.707, the
            // point where two crossing fades have equal power.
            const double angle = t * std::numbers::pi / 2;
            const double gain = in ? std::sin(angle) : std::cos(angle);
            EXPECT_NEAR(out[out.size() - 2], full * gain, 1e-4) << (in ? "in " : "out ") << part;
        }
        mixer_.Remove(playback.get());
        Fill();
    }
}

TEST_F(MixerTest, AReplacedListLivesUntilTheCallbackHasMovedOn) {
    auto playback = Started(Level{1000, 2000});
    // Watches without keeping the playback alive; after the reset below, what still holds it is
    // the mixer.
    const std::weak_ptr<Playback> watched = playback;
    mixer_.Add(playback);
    Fill(); // the callback has seen the list with the stream
    mixer_.Remove(playback.get());
    playback.reset();
    // A callback that began before the removal may still hold the old list.
    EXPECT_FALSE(watched.expired());
    Fill();                 // one began after it
    // Matches no stream, so the list keeps its content, but it still counts as a change.
    mixer_.Remove(nullptr); // any later change frees what is done with
    EXPECT_TRUE(watched.expired());
}

TEST_F(MixerTest, TheCallbackNeitherLocksNorAllocatesWhileTheStreamsChange) {
    test::RealtimeViolations violations;
    fixtures::ToneSpec spec;
    spec.seconds = 15.0;
    const std::string file = dir_.file("tone.wav");
    ASSERT_TRUE(fixtures::WriteTone(file, spec));
    std::vector<std::shared_ptr<Playback>> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(Started(file));
        mixer_.Add(streams.back());
    }
    std::atomic<bool> quit{false};
    std::atomic<int> sounding{0};
    // Plays the part of the device: this thread alone calls Fill, while the test thread does all
    // the controlling.
    std::thread device([&] {
        std::vector<float> out(2 * kBuffer);
        while (!quit) {
            std::fill(out.begin(), out.end(), 0.0f);
            mixer_.Fill(out.data(), kBuffer);
            // Counts buffers with sound, so the test cannot pass on a mixer that stayed silent.
            if (out[0] != 0.0f)
                ++sounding;
            std::this_thread::sleep_for(1ms);
        }
    });
    // A fixed seed repeats the same steps on each run, though how they interleave with the other
    // thread still varies.
    std::mt19937 random(3);
    for (int step = 0; step < 250; ++step) {
        auto& stream = streams[random() % streams.size()];
        switch (random() % 6) {
        case 0:
            stream->SetTime(random() % 15'000);
            break;
        case 1:
            stream->Stop();
            break;
        case 2:
            stream->Start(kRate);
            break;
        case 3:
            stream->SetVolume(static_cast<int>(random() % 256));
            // Levels run from 0 to 1.98, so amplification above 1 is covered too.
            stream->SetLevel(static_cast<float>(random() % 100) / 50.0f);
            stream->Fade(random() % 2 == 0, static_cast<std::int64_t>(random() % 2000));
            mixer_.SetVolume(static_cast<float>(random() % 101) / 100.0f);
            break;
        case 4: // closed while playing, and another one started
            mixer_.Remove(stream.get());
            stream->EndDecoding();
            // stream refers to the element in the vector, so this replaces it and drops the test's
            // hold on the old playback, perhaps while the other thread is still mixing from the
            // old list.
            stream = Started(file);
            mixer_.Add(stream);
            break;
        default:
            (void)stream->Time();
        }
        std::this_thread::sleep_for(1ms);
    }
    quit = true;
    // The device thread has to end before the count is read, or a late buffer could still add to
    // it.
    device.join();
    EXPECT_EQ(violations.Count(), 0) << violations.Summary();
    EXPECT_GT(sounding.load(), 0);
}

} // namespace
} // namespace zarnu::sound
