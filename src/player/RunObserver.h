#pragma once

namespace zarnu {

// Told by JukeboxPlayer about the runs of titles, on the thread that drives it.
class IRunObserver {
  public:
    virtual ~IRunObserver() = default;

    // Another title is about to start: CurItem is still the one that played
    // (or none, or one that could not start).
    virtual void RunEnding() = 0;
    // CurItem started playing: a new run.
    virtual void RunBegan() = 0;
};

} // namespace zarnu
