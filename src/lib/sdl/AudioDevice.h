#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace zarnu::sdl {

// An open SDL playback device taking interleaved float stereo from a callback
// that runs on SDL's audio thread.
class AudioDevice {
  public:
    // Fills `frames` stereo frames at `out` (already silent); what it throws
    // leaves the buffer silent.
    using Callback = std::function<void(float* out, int frames)>;

    // Opens the named device of the running driver (nullptr: its default) at
    // `rate`; SDL converts when the hardware differs. nullptr on failure.
    static std::unique_ptr<AudioDevice> Open(const char* device, int rate, Callback callback);
    // Closes the device; the callback has returned for the last time when this ends.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    void Start();
    int Rate() const noexcept { return rate_; }
    int BufferFrames() const noexcept { return bufferFrames_; }

  private:
    explicit AudioDevice(Callback callback) : callback_(std::move(callback)) {}
    static void Fill(void* self, std::uint8_t* stream, int bytes) noexcept;

    Callback callback_;
    // Touched by SDL's audio thread only: its first call raises its priority.
    bool priorityRaised_ = false;
    std::uint32_t id_ = 0;
    int rate_ = 0;
    int bufferFrames_ = 0;
};

} // namespace zarnu::sdl
