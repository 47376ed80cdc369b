#include "lib/sdl/AudioSystem.h"

#include <SDL2/SDL.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>

namespace zarnu::sdl {

std::unique_ptr<AudioSystem> AudioSystem::Start(const char* driver) {
    if (SDL_AudioInit(driver) != 0)
        return nullptr;
    return std::unique_ptr<AudioSystem>(new AudioSystem());
}

AudioSystem::~AudioSystem() {
    SDL_AudioQuit();
}

std::string AudioSystem::Driver() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

namespace {

// Below a sound server's own threads, which sit at 5 and more: the callback
// feeds them and must not take their processor away.
constexpr int kRealtimePriority = 4;

bool BecomeRealtime(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

} // namespace

bool MakeThreadRealtime() noexcept {
    // A busy machine preempts even the highest nice level for milliseconds,
    // longer than a buffer may wait.
    if (BecomeRealtime(kRealtimePriority))
        return true;
    rlimit limit{};
    return getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 &&
           BecomeRealtime(static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kRealtimePriority)));
}

bool RaiseAudioThreadPriority() {
    return MakeThreadRealtime() || SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) == 0;
}

std::vector<std::string> AudioSystem::PlaybackDevices() const {
    std::vector<std::string> devices;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        devices.emplace_back(name ? name : "");
    }
    return devices;
}

} // namespace zarnu::sdl
