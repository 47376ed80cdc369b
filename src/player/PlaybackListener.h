#pragma once

#include <cstdint>

namespace zarnu {

// Told by JukeboxPlayer when what the desktop sees of the playback changes:
// the media controls show it, the sleep inhibitor follows it, the guests'
// votes follow the runs. Listeners must not throw: the player is in the
// middle of a change when it tells them.
class IPlaybackListener {
  public:
    virtual ~IPlaybackListener() = default;

    // The current title, its length or the pause state may have changed.
    virtual void PlaybackChanged() noexcept = 0;
    // The play position of the current title was moved to `ms`.
    virtual void PositionMoved(std::int32_t ms) noexcept = 0;
    // Another title is about to start: CurItem is still the one that played
    // (or none, or one that could not start).
    virtual void RunEnding() noexcept {}
    // CurItem started playing: a new run, told before its first tick.
    virtual void RunBegan() noexcept {}
};

} // namespace zarnu
