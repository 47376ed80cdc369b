#include "sound/Clock.h"

#include <memory>
#include <mutex>

namespace zarnu::sound {

namespace {

std::mutex& NowMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const std::function<Clock::time_point()>>& NowFunction() {
    static std::shared_ptr<const std::function<Clock::time_point()>> now;
    return now;
}

} // namespace

Clock::time_point Now() {
    std::shared_ptr<const std::function<Clock::time_point()>> now;
    {
        std::lock_guard lock(NowMutex());
        now = NowFunction();
    }
    return now ? (*now)() : Clock::now();
}

void SetNowFunction(std::function<Clock::time_point()> now) {
    std::lock_guard lock(NowMutex());
    NowFunction() =
        now ? std::make_shared<const std::function<Clock::time_point()>>(std::move(now)) : nullptr;
}

} // namespace zarnu::sound
