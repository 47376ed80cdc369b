#pragma once

#include <cstdint>

namespace zarnu {

// Told by JukeboxPlayer when what the desktop sees of the playback changes:
// the media controls show it, the sleep inhibitor follows it, the guests'
// votes follow the runs.
class IPlaybackListener {
  public:
    virtual ~IPlaybackListener() = default;

    // The current title, its length or the pause state may have changed.
    virtual void PlaybackChanged() = 0;
    // The play position of the current title was moved to `ms`.
    virtual void PositionMoved(std::int32_t ms) = 0;
    // Another title is about to start: CurItem is still the one that played
    // (or none, or one that could not start).
    virtual void RunEnding() {}
    // CurItem started playing: a new run, told before its first tick.
    virtual void RunBegan() {}
};

} // namespace zarnu
