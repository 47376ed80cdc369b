#include "sound/Clock.h"

#include <memory>
#include <mutex>

namespace zarnu::sound {

namespace {

struct NowState {
    std::mutex mutex;
    std::shared_ptr<const std::function<Clock::time_point()>> now;
};

// Never destroyed: the sound layer's own state, a static too, still asks for
// the time while it stops the output and ends its threads at exit, and it may
// have been created before this.
NowState& State() {
    static NowState* const state = new NowState;
    return *state;
}

} // namespace

Clock::time_point Now() {
    NowState& state = State();
    std::shared_ptr<const std::function<Clock::time_point()>> now;
    {
        std::lock_guard lock(state.mutex);
        now = state.now;
    }
    return now ? (*now)() : Clock::now();
}

void SetNowFunction(std::function<Clock::time_point()> now) {
    NowState& state = State();
    std::lock_guard lock(state.mutex);
    state.now =
        now ? std::make_shared<const std::function<Clock::time_point()>>(std::move(now)) : nullptr;
}

} // namespace zarnu::sound
