#pragma once

#include "lib/sdl/AudioDevice.h"
#include "lib/sdl/AudioSystem.h"
#include "sound/SnapcastOutput.h"

#include <memory>
#include <string>
#include <vector>

namespace zarnu::sound {

// The output system: its selection, its playback devices and the open device.
// An output that cannot start falls back to the silent clock, which reports
// itself as output 0 with one device.
class Output {
  public:
    bool Select(int code);
    int Code() const;
    int DriverCount();
    const char* DriverName(int index);
    bool SelectDriver(int index);
    int Driver() const;

    // Opens the device at `rate` (stereo) feeding it from `callback`; false when
    // only the silent clock runs although a device was asked for.
    bool Start(int rate, const sdl::AudioDevice::Callback& callback);
    void Stop();
    bool Started() const noexcept { return started_; }
    int Rate() const noexcept { return started_ ? rate_ : 0; }
    // The rate of the open device; 0 while the silent clock runs.
    int DeviceRate() const noexcept { return device_ || snapcast_ ? rate_ : 0; }

    // The snapserver the Snapcast output sends to, from its next start.
    void SetSnapcastServer(std::string host, int port);
    SnapcastState Snapcast() const noexcept {
        return snapcast_ ? snapcast_->State() : SnapcastState::Off;
    }

    // Makes the next Start write to `file` through SDL's disk output ("" ends
    // it); with the Snapcast output, the disk output is its local fallback.
    static void UseDiskFile(const std::string& file);

  private:
    bool Silent() const;
    void EnsureSystem();
    void DropSystem();

    int selected_ = -1;
    int driver_ = 0;
    std::unique_ptr<sdl::AudioSystem> system_;
    bool systemTried_ = false;
    std::vector<std::string> devices_;
    std::unique_ptr<sdl::AudioDevice> device_;
    bool started_ = false;
    int inUse_ = -1;
    int rate_ = 0;
    std::string snapHost_ = "localhost";
    int snapPort_ = 4953;
    std::unique_ptr<SnapcastOutput> snapcast_;
};

} // namespace zarnu::sound
