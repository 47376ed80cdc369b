// SDL's audio thread runs the callback under a real-time policy wherever the
// system grants one, so a busy machine cannot hold it back.

#include "lib/sdl/AudioDevice.h"
#include "lib/sdl/AudioSystem.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zarnu::sdl {
namespace {

using namespace std::chrono_literals;

// Whether this process may give a thread a real-time policy, tried on a
// thread of its own that ends right after.
bool SystemGrantsRealtime() {
    bool granted = false;
    std::thread probe([&] { granted = MakeThreadRealtime(); });
    probe.join();
    return granted;
}

TEST(AudioThreadPriority, CallbackRunsRealtimeWhereTheSystemGrantsIt) {
    const auto system = AudioSystem::Start("dummy");
    ASSERT_TRUE(system);
    std::atomic<int> policy{-1};
    auto device = AudioDevice::Open(nullptr, 44100, [&](float*, int) {
        policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    });
    ASSERT_TRUE(device);
    device->Start();
    for (int i = 0; i < 200 && policy == -1; ++i)
        std::this_thread::sleep_for(10ms);
    device.reset();
    ASSERT_NE(policy, -1) << "the callback never ran";
    if (SystemGrantsRealtime())
        EXPECT_EQ(policy, SCHED_RR);
    else
        EXPECT_EQ(policy, SCHED_OTHER) << "nothing granted, nothing changed";
}

} // namespace
} // namespace zarnu::sdl
