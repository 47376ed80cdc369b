// The output's callback neither locks nor allocates nor frees: the watch
// itself, and real playback through SDL's disk output watched by it.

#include "fixtures/Fixtures.h"
#include "sound/Mixer.h"
#include "sound/Realtime.h"
#include "sound/RealtimeTesting.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zarnu::sound {
namespace {

using namespace std::chrono_literals;

#if !ZARNU_RT_CHECK
// Performs a lock, an allocation and a free inside an AudioCallbackScope and checks that
// RealtimeViolations records each, then plays several streams through the disk output and expects
// no record at all. The first test gives the second its meaning, because a count of zero says
// something only if the watch is known to notice. Both tests are skipped when ZARNU_RT_CHECK is
// off.
#define ZARNU_NEEDS_RT_CHECK() GTEST_SKIP() << "built without ZARNU_RT_CHECK"
#else
#define ZARNU_NEEDS_RT_CHECK() (void)0
#endif

// Keeps the compiler from leaving out an allocation whose result goes unused.
void* volatile sink = nullptr;

TEST(RealtimeWatch, ReportsWhatTheCallbackMustNotDo) {
    ZARNU_NEEDS_RT_CHECK();
    struct Case {
        const char* name;
        const char* reported;
        std::function<void()> act;
        bool needsMallocWatch = false;
    };
    CheckedMutex mutex;
    // The cases share state and depend on their order: "new" leaves the pointer that "delete"
    // frees, and "malloc" fills the sink that "free" empties.
    int* kept = nullptr;
    std::vector<float> grown;
    const Case cases[] = {
        {"new", "allocation", [&] { kept = new int(1); }},
        {"delete", "free", [&] { delete kept; }},
        {"vector growth", "allocation", [&] { grown.resize(4096); }},
        {"lock", "lock", [&] { std::lock_guard lock(mutex); }},
        {"malloc", "allocation", [] { sink = std::malloc(16); }, true},
        {"free", "free", [] { std::free(sink); }, true},
    };
    for (const Case& c : cases) {
        if (c.needsMallocWatch && !test::WatchesMalloc())
            continue;
        test::RealtimeViolations violations;
        {
            // The scope closes before the expectation, whose message building allocates and would
            // otherwise be watched as well.
            const AudioCallbackScope scope;
            c.act();
        }
        // At least one, since a single act may be made of several allocations or locks.
        EXPECT_GE(violations.Of(c.reported), 1) << c.name << ": " << violations.Summary();
    }
    // Outside the callback, and on another thread while one is inside it, all is allowed.
    test::RealtimeViolations violations;
    // These flags hold this thread inside its scope while the other one locks, allocates and
    // frees. Without them the other thread could be finished before the scope opened, and the
    // check would say nothing about threads.
    std::atomic<bool> inside{false};
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!inside)
            std::this_thread::yield();
        std::lock_guard lock(mutex);
        delete new int(2);
        done = true;
    });
    {
        const AudioCallbackScope scope;
        inside = true;
        while (!done)
            std::this_thread::yield();
    }
    other.join();
    delete new int(3);
    EXPECT_EQ(violations.Count(), 0) << violations.Summary();
}

class WatchedDiskOutput : public ::testing::Test {
  protected:
    void TearDown() override {
        // The output is closed before its path is cleared and before dir_, which holds the
        // capture, is destroyed. This runs even when a failed ASSERT has left the test early.
        FSOUND_Close();
        testing::UseDiskOutput("");
    }
    TSoundStream OpenTone(const std::string& name, double frequency) {
        fixtures::ToneSpec spec;
        spec.seconds = 3.0;
        spec.frequency = frequency;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
        // test checks the handles instead.
        EXPECT_TRUE(fixtures::WriteTone(dir_.file(name), spec));
        return FSOUND_Stream_Open(dir_.file(name).c_str(), kStreamAccurateLength, 0, 0);
    }
    fixtures::TempDir dir_;
};

TEST_F(WatchedDiskOutput, StartPauseSeekStopAndSeveralStreamsNeitherLockNorAllocate) {
    ZARNU_NEEDS_RT_CHECK();
    test::RealtimeViolations violations;
    testing::UseDiskOutput(dir_.file("capture.raw"));
    ASSERT_TRUE(FSOUND_SetOutput(kOutputAuto));
    ASSERT_TRUE(FSOUND_Init(44100, 1, kInitKeepPlaying));
    const TSoundStream a = OpenTone("a.wav", 300);
    const TSoundStream b = OpenTone("b.wav", 500);
    const TSoundStream c = OpenTone("c.wav", 700);
    ASSERT_TRUE(a != 0 && b != 0 && c != 0);

    const int channel = FSOUND_Stream_Play(kAnyFreeChannel, a);
    FSOUND_Stream_Play(kAnyFreeChannel, b);
    FSOUND_Stream_Play(kAnyFreeChannel, c);
    FSOUND_SetVolume(channel, 100);
    // Waits until playback has really advanced, so the changes below meet a running callback.
    ASSERT_TRUE(test::WaitForTime(a, 150));
    FSOUND_Stream_SetTime(b, 2000);
    FSOUND_Stream_Stop(c); // a pause
    std::this_thread::sleep_for(60ms);
    FSOUND_Stream_SetTime(c, 1000); // a seek while paused
    FSOUND_Stream_Play(kAnyFreeChannel, c);
    for (int x = 0; x < 20; ++x) { // dragging along the bar
        // The targets run from 0 to 1900 ms, inside the 3 s tone.
        FSOUND_Stream_SetTime(a, 100 * x);
        std::this_thread::sleep_for(3ms);
    }
    FSOUND_Stream_Close(b); // while it plays
    const TSoundStream d = OpenTone("d.wav", 900);
    FSOUND_Stream_Play(kAnyFreeChannel, d);
    ASSERT_TRUE(test::WaitForTime(d, 150));
    FSOUND_Stream_Stop(a);
    FSOUND_Stream_Stop(d);
    std::this_thread::sleep_for(40ms);
    FSOUND_Close();
    testing::UseDiskOutput("");

    EXPECT_EQ(violations.Count(), 0) << violations.Summary();
    const auto capture = test::ReadCapture(dir_.file("capture.raw"));
    // A callback that did nothing would also pass the count above, so the capture must hold sound.
    // Two samples make a frame, hence the half.
    EXPECT_GT(test::Peak(capture, 0, static_cast<long>(capture.size() / 2)), 0.1f)
        << "the callback mixed the streams";
}

} // namespace
} // namespace zarnu::sound
