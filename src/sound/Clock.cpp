#include "sound/Clock.h"

#include <atomic>
#include <memory>

namespace zarnu::sound {

namespace {

using NowFunction = std::function<Clock::time_point()>;

// A plain pointer, so that reading it is one atomic load. Never destroyed as a
// static: the sound layer's own state still asks for the time while it stops
// the output and ends its threads at exit.
std::atomic<const NowFunction*> nowFunction{nullptr};

} // namespace

Clock::time_point Now() {
    const NowFunction* now = nowFunction.load(std::memory_order_acquire);
    return now ? (*now)() : Clock::now();
}

void SetNowFunction(std::function<Clock::time_point()> now) {
    auto next = now ? std::make_unique<const NowFunction>(std::move(now)) : nullptr;
    std::unique_ptr<const NowFunction> previous(
        nowFunction.exchange(next.release(), std::memory_order_acq_rel));
}

} // namespace zarnu::sound
