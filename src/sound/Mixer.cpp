#include "sound/Mixer.h"

#include "sound/Clock.h"
#include "sound/Playback.h"

#include <algorithm>

namespace zarnu::sound {

void Mixer::Add(const std::shared_ptr<Playback>& playback) {
    std::lock_guard lock(mutex_);
    if (std::find(playing_.begin(), playing_.end(), playback) == playing_.end())
        playing_.push_back(playback);
}

void Mixer::Remove(const Playback* playback) {
    std::lock_guard lock(mutex_);
    std::erase_if(playing_, [&](const auto& p) { return p.get() == playback; });
}

void Mixer::Clear() {
    std::lock_guard lock(mutex_);
    playing_.clear();
}

void Mixer::Fill(float* out, int frames) {
    const auto now = Now();
    std::lock_guard lock(mutex_);
    for (const auto& playback : playing_)
        playback->Mix(out, frames, now);
    if (playing_.size() > 1) {
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

} // namespace zarnu::sound
