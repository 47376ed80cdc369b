#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace zarnu::sound {

class Playback;

// The streams that sound on the device, mixed in the output's callback.
class Mixer {
  public:
    void Add(const std::shared_ptr<Playback>& playback);
    void Remove(const Playback* playback);
    void Clear();
    // The device callback: `out` holds `frames` silent stereo frames.
    void Fill(float* out, int frames);

  private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Playback>> playing_;
};

} // namespace zarnu::sound
