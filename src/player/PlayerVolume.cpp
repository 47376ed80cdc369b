// The jukebox's volume: one factor over every title, after the levelling.

#include "player/Player.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "sound/Sound.h"

#include <algorithm>
#include <iostream>

namespace zarnu {

void JukeboxPlayer::SetVolume(std::int32_t percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent != state_.Volume) {
        state_.Volume = percent;
        volumeChanged_ = true;
        sound::SetMasterVolume(state_.Volume);
        NotifyChanged();
    }
    view_.ShowVolume(state_.Volume);
}

void JukeboxPlayer::StepVolume(std::int32_t direction) {
    // From a value between the steps the first step lands on one.
    const std::int32_t below = state_.Volume / kVolumeStep * kVolumeStep;
    if (direction > 0)
        SetVolume(below + kVolumeStep);
    else if (direction < 0)
        SetVolume(below == state_.Volume ? state_.Volume - kVolumeStep : below);
}

void JukeboxPlayer::SaveChangedVolume() noexcept {
    if (!volumeChanged_)
        return;
    try {
        SaveVolume(state_);
        volumeChanged_ = false;
    } catch (const std::exception& e) {
        std::cerr << "zarnu: " << e.what() << '\n';
    }
}

} // namespace zarnu
