#include "lib/sdl/AudioDevice.h"

#include "lib/sdl/AudioSystem.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace zarnu::sdl {

std::unique_ptr<AudioDevice> AudioDevice::Open(const char* device, int rate, Callback callback) {
    std::unique_ptr<AudioDevice> result(new AudioDevice(std::move(callback)));
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    // About 20 ms per buffer: short enough for a prompt stop, long enough not to starve.
    Uint16 frames = 256;
    while (frames < 4096 && frames * 50 < rate)
        frames = static_cast<Uint16>(frames * 2);
    wanted.samples = frames;
    wanted.callback = &AudioDevice::Fill;
    wanted.userdata = result.get();
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to whatever the hardware takes, so the
    // callback always sees the format and rate asked for here.
    result->id_ = SDL_OpenAudioDevice(device, 0, &wanted, &obtained, 0);
    if (result->id_ == 0)
        return nullptr;
    result->rate_ = obtained.freq;
    result->bufferFrames_ = obtained.samples;
    return result;
}

AudioDevice::~AudioDevice() {
    SDL_CloseAudioDevice(id_);
}

void AudioDevice::Start() {
    SDL_PauseAudioDevice(id_, 0);
}

void AudioDevice::Fill(void* self, std::uint8_t* stream, int bytes) noexcept {
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    auto* device = static_cast<AudioDevice*>(self);
    if (!device->priorityRaised_) {
        // SDL gave its thread a nice level only; system calls, no lock.
        MakeThreadRealtime();
        device->priorityRaised_ = true;
    }
    try {
        device->callback_(reinterpret_cast<float*>(stream),
                          bytes / static_cast<int>(2 * sizeof(float)));
    } catch (...) {
        // Nothing may unwind into SDL's thread: this buffer stays silent.
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
    }
}

} // namespace zarnu::sdl
