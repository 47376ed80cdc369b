/*
 * Turns a selected output code into an open sound device, a Snapcast sender or a silent state with
 * neither. While stopped, Select sets the code, DriverCount and DriverName list its devices,
 * starting the SDL audio system on first need, and SelectDriver keeps an index into that list.
 * Start opens what was chosen and sets started_, which locks the selection until Stop lets go of
 * the device and the system.
 */
#include "sound/Output.h"

#include "sound/Sound.h"

#include <cstdlib>

namespace zarnu::sound {

namespace {

constexpr const char* kSilentDevice = "Silent output";
constexpr const char* kSnapcastDevice = "Snapcast";
constexpr int kDefaultRate = 44100;

// Static inside the function, so the name is shared by every Output and exists from its first use.
std::string& DiskFile() {
    static std::string file;
    return file;
}

// A disk file overrides whichever code is selected.
const char* SdlDriverFor(int code) {
    if (!DiskFile().empty())
        return "disk";
    switch (code) {
    case kOutputPulseAudio:
        return "pulseaudio";
    case kOutputAlsa:
        return "alsa";
    case kOutputPipeWire:
        return "pipewire";
    case kOutputOss:
        return "dsp";
    default:
        return nullptr; // SDL's own choice
    }
}

// Maps the driver SDL really started back to a code, so the automatic choice reports what it
// became: "alsa" gives kOutputAlsa. A name without a code, such as "disk", keeps the selected one.
int CodeFor(const std::string& driver, int selected) {
    if (driver == "pulseaudio")
        return kOutputPulseAudio;
    if (driver == "alsa")
        return kOutputAlsa;
    if (driver == "pipewire")
        return kOutputPipeWire;
    if (driver == "dsp")
        return kOutputOss;
    return selected;
}

bool IsKnownOutput(int code) {
    switch (code) {
    case kOutputAuto:
    case kOutputSilent:
    case kOutputPulseAudio:
    case kOutputAlsa:
    case kOutputPipeWire:
    case kOutputOss:
    case kOutputSnapcast:
        return true;
    default:
        return false;
    }
}

} // namespace

void Output::UseDiskFile(const std::string& file) {
    DiskFile() = file;
    // SDL takes the disk output's file from the environment only; the tests
    // set it before any output starts.
    if (!file.empty())
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
}

// After Start the open device decides, not the selection. This is also true while Snapcast runs,
// since device_ stays null then, so callers test for Snapcast separately.
bool Output::Silent() const {
    if (started_)
        return !device_;
    // A disk file makes even kOutputSilent open a device.
    return selected_ == kOutputSilent && DiskFile().empty();
}

void Output::EnsureSystem() {
    if (systemTried_ || Silent())
        return;
    // Set before the attempt, so a failed start is not repeated by each query; DropSystem allows
    // another try.
    systemTried_ = true;
    system_ = sdl::AudioSystem::Start(SdlDriverFor(selected_));
    // SDL's dummy driver, chosen through the environment, only imitates a clock: use ours.
    if (system_ && system_->Driver() == "dummy")
        system_.reset();
    devices_ = system_ ? system_->PlaybackDevices() : std::vector<std::string>();
}

void Output::DropSystem() {
    // The device closes while the system it was opened on still exists.
    device_.reset();
    system_.reset();
    systemTried_ = false;
    devices_.clear();
}

bool Output::Select(int code) {
    if (started_ || !IsKnownOutput(code))
        return false;
    // Choosing the same code again keeps the device list and index; for another code the old index
    // would mean nothing.
    if (code != selected_) {
        DropSystem();
        selected_ = code;
        driver_ = 0;
    }
    return true;
}

int Output::Code() const {
    return started_ ? inUse_ : selected_;
}

int Output::DriverCount() {
    if (Silent() || selected_ == kOutputSnapcast)
        return 1;
    EnsureSystem();
    return static_cast<int>(devices_.size());
}

const char* Output::DriverName(int index) {
    if (index < 0 || index >= DriverCount())
        return nullptr;
    // Has to come before the Silent() test, which would name a running Snapcast output as silent.
    if (selected_ == kOutputSnapcast)
        return kSnapcastDevice;
    // Points into devices_, so the name is valid only until DropSystem clears the list.
    return Silent() ? kSilentDevice : devices_[static_cast<std::size_t>(index)].c_str();
}

bool Output::SelectDriver(int index) {
    if (started_ || index < 0 || index >= DriverCount())
        return false;
    driver_ = index;
    return true;
}

int Output::Driver() const {
    return Silent() || selected_ == kOutputSnapcast ? 0 : driver_;
}

bool Output::Start(int rate, const sdl::AudioDevice::Callback& callback) {
    if (started_)
        return false;
    // A rate outside 8000 to 192000 is replaced, not clamped: 4000 becomes 44100.
    rate_ = rate >= 8000 && rate <= 192000 ? rate : kDefaultRate;
    if (selected_ == kOutputSnapcast) {
        // The server's source takes one format; the streams are resampled to it.
        rate_ = SnapcastOutput::kRate;
        DropSystem();
        snapcast_ = std::make_unique<SnapcastOutput>(snapHost_, snapPort_, callback,
                                                     DiskFile().empty() ? nullptr : "disk");
        started_ = true;
        inUse_ = kOutputSnapcast;
        return true;
    }
    const bool wantsDevice = !Silent();
    if (wantsDevice) {
        EnsureSystem();
        if (system_) {
            const bool named = driver_ >= 0 && static_cast<std::size_t>(driver_) < devices_.size();
            device_ = sdl::AudioDevice::Open(
                named ? devices_[static_cast<std::size_t>(driver_)].c_str() : nullptr, rate_,
                callback);
            // A listed device may fail to open, so the default one is tried; without a name that
            // was already the first attempt.
            if (!device_ && named)
                device_ = sdl::AudioDevice::Open(nullptr, rate_, callback);
        }
    }
    started_ = true;
    if (!device_) {
        // Nothing sounds, but every stream runs on on the silent clock.
        DropSystem();
        inUse_ = kOutputSilent;
        // Started either way, so Stop is needed even after false.
        return !wantsDevice;
    }
    inUse_ = CodeFor(system_->Driver(), selected_);
    device_->Start();
    return true;
}

void Output::SetSnapcastServer(std::string host, int port) {
    snapHost_ = host.empty() ? "localhost" : std::move(host);
    // Port 70000, for example, becomes 4953.
    snapPort_ = port > 0 && port < 65536 ? port : 4953;
}

void Output::Stop() {
    // Its thread, the callback, has ended when it is gone.
    snapcast_.reset();
    DropSystem();
    started_ = false;
}

} // namespace zarnu::sound
