#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zarnu::sdl {

// SDL's audio subsystem, started with one audio driver. Only one may exist at a time.
class AudioSystem {
  public:
    // Starts the named driver ("pulseaudio", "alsa", ...), or SDL's own choice for
    // nullptr; nullptr when the driver cannot start.
    static std::unique_ptr<AudioSystem> Start(const char* driver);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The driver in use, as SDL names it.
    std::string Driver() const;
    // The playback devices of the driver, in SDL's order.
    std::vector<std::string> PlaybackDevices() const;

  private:
    AudioSystem() = default;
};

// Gives the calling thread a real-time policy (round robin, not inherited
// by children) where the system grants it (root or RLIMIT_RTPRIO); system
// calls only, so the audio callback may call it. False where refused.
bool MakeThreadRealtime() noexcept;
// MakeThreadRealtime, else the priority SDL gives its own audio threads (a
// higher nice level); false where the system refuses both.
bool RaiseAudioThreadPriority();

} // namespace zarnu::sdl
