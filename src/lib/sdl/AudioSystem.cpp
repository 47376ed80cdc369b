#include "lib/sdl/AudioSystem.h"

#include <SDL2/SDL.h>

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

bool RaiseAudioThreadPriority() {
    return SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) == 0;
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
