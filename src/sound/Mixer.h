#pragma once

#include "sound/Realtime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zarnu::sound {

class Playback;

// The streams that sound on the device, mixed in the output's callback. The
// list is an immutable value: the control thread builds a new one and
// publishes it with one atomic store, the callback only loads the current
// one and, when done with it, acknowledges its generation. A list replaced
// is freed by the control thread once a newer one has been acknowledged.
class Mixer {
  public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void Add(const std::shared_ptr<Playback>& playback);
    void Remove(const Playback* playback);
    // Only while no callback runs (the output stopped): frees every list.
    void Clear();
    // The device callback, one call at a time: `out` holds `frames` silent
    // stereo frames. Takes no lock and allocates and frees nothing.
    void Fill(float* out, int frames) noexcept;
    // The volume over every stream, a factor on the samples (1: unchanged).
    void SetVolume(float gain) noexcept { volume_.store(gain); }

  private:
    struct List {
        std::vector<std::shared_ptr<Playback>> playbacks;
        std::uint64_t generation = 0;
    };
    void PublishLocked(std::vector<std::shared_ptr<Playback>> playbacks);
    void FreeAcknowledgedLocked();

    CheckedMutex control_; // among control threads
    std::unique_ptr<const List> current_;
    std::vector<std::unique_ptr<const List>> retired_;
    std::atomic<const List*> published_{nullptr};
    std::atomic<std::uint64_t> acknowledged_{0};
    std::atomic<float> volume_{1.0f};
};

} // namespace zarnu::sound
