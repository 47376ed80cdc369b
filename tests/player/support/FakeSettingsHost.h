// A main window stand-in for the settings dialog: records each call with the
// state the dialog left at that moment, and runs the silent sound output.
#pragma once

#include "common/JukeboxState.h"
#include "player/SettingsHost.h"
#include "sound/Sound.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zarnu::test {

class FakeSettingsHost : public ISettingsHost {
  public:
    // Records what state holds at each call.
    explicit FakeSettingsHost(const JukeboxState& state) : state_(state) {}

    std::vector<std::string> calls;
    ReleasedFolders released; // given to the last rebuild
    std::function<void()> onRebuild;
    std::function<void()> onPlayNext;
    std::function<void()> onInitSound;
    // CurStream as InitSound found it: the dialog must have closed it.
    std::uint32_t streamAtInit = 0xFFFFFFFF;

    void RebuildLibrary(const ReleasedFolders& given) override {
        calls.push_back("RebuildLibrary");
        released = given;
        if (onRebuild) {
            onRebuild();
        }
    }
    void PlayNext() override {
        calls.push_back("PlayNext");
        if (onPlayNext) {
            onPlayNext();
        }
    }
    void InitSound() override {
        calls.push_back("InitSound");
        streamAtInit = state_.CurStream;
        StartSilentSound();
        if (onInitSound) {
            onInitSound();
        }
    }
    void GuestSettingsChanged() override { calls.push_back("GuestSettingsChanged"); }
    void ApplyLevelling() override {
        calls.push_back("ApplyLevelling " + std::to_string(state_.Normalize));
    }
    void PlayTitle(std::int32_t index) override {
        calls.push_back("PlayTitle " + std::to_string(index));
    }

    // Tests never reach a real sound device, whatever output the dialog stored.
    static void StartSilentSound() {
        FSOUND_SetOutput(kOutputSilent);
        FSOUND_Init(44100, 1, kInitKeepPlaying);
    }

  private:
    const JukeboxState& state_;
};

} // namespace zarnu::test
