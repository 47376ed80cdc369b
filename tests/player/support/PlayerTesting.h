// Helpers for the jukebox tests: a driven clock for the silent output, a
// library of generated tones, and a fake of the window the player talks to.
#pragma once

#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "library/Playlist.h"
#include "player/PlayerView.h"
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace zarnu::test {

// The silent output's time, moved on by the test alone.
class FakeSoundClock {
  public:
    FakeSoundClock() : now_(std::chrono::steady_clock::now()) {
        sound::testing::SetClock([this] { return now_; });
    }
    ~FakeSoundClock() { sound::testing::SetClock({}); }
    FakeSoundClock(const FakeSoundClock&) = delete;
    FakeSoundClock& operator=(const FakeSoundClock&) = delete;

    void Advance(std::chrono::milliseconds ms) { now_ += ms; }

  private:
    std::chrono::steady_clock::time_point now_;
};

// Short sine tones as WAV files, each with its own pitch.
inline std::vector<std::string> WriteTones(const fixtures::TempDir& dir, int count, double seconds,
                                           const std::string& prefix = "tone") {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Wav;
        spec.seconds = seconds;
        spec.frequency = 330.0 + 110.0 * i;
        spec.channels = 1;
        spec.sampleRate = 22050;
        const std::string file = dir.file(prefix + std::to_string(i) + ".wav");
        EXPECT_TRUE(fixtures::WriteTone(file, spec)) << file;
        files.push_back(file);
    }
    return files;
}

// A library file as a last session left it: these 2 s tones, titled by
// their names, each with the votes and plays given.
inline void SaveToneLibrary(const std::string& file, const std::vector<std::string>& tones,
                            std::int32_t rating = NotRated, std::int32_t plays = 0) {
    TPlaylist last;
    for (const std::string& path : tones) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        item.Title = std::filesystem::path(path).stem().string();
        item.Rating = rating;
        item.Plays = plays;
        item.Length = 2000;
        last.AddItem(item);
    }
    last.SaveToFile(file);
}

// MainPlaylist := these files, unread and never voted on; ViewOrder in library order.
inline void UseFiles(JukeboxState& state, const std::vector<std::string>& files) {
    auto list = std::make_unique<TPlaylist>();
    for (const std::string& file : files) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = file;
        list->AddItem(item);
    }
    state.CurItem = nullptr;
    state.MainPlaylist = std::move(list);
    state.ViewOrder.resize(files.size());
    std::iota(state.ViewOrder.begin(), state.ViewOrder.end(), 0);
}

// Starts the silent output, which keeps real time (or the fake clock's).
inline void StartSilentSound(JukeboxState& state) {
    state.SoundOutput = kOutputSilent;
    state.SoundDevice.clear();
    state.SoundRate = 44100;
    FSOUND_SetOutput(state.SoundOutput);
    FSOUND_Init(state.SoundRate, 1, kInitKeepPlaying);
}

inline void StopSound(JukeboxState& state) {
    if (state.CurStream != 0)
        FSOUND_Stream_Close(state.CurStream);
    state.CurStream = 0;
    state.CurChannel = 0;
    FSOUND_Close();
}

// Long enough for any read of a title's file: the player then applies each
// read before it returns, as tests of its logic expect.
inline constexpr std::chrono::milliseconds kWaitForReads{60'000};

// What the player showed, as a window would have shown it.
class FakeView : public IPlayerView {
  public:
    InfoPanel info{"Willkommen!", {"Willkommen zu", "Zarnu-Jukebox!"}};
    std::string title = "Zarnu-Jukebox";
    std::string total = "\u2014";
    std::string caption = "Zarnu-Jukebox";
    std::string elapsed = "\u2014";
    std::string status;
    std::int32_t bar = 0;
    std::int32_t trackWidth = 543;
    std::int32_t selectedRow = -1;
    bool paused = false;
    bool timer = false;
    int titleShows = 0;
    int listRepaints = 0;
    std::vector<std::int32_t> changedTitles; // library positions, in the order told
    std::vector<int> opacities;
    std::optional<std::chrono::milliseconds> retry;
    int retryRequests = 0;
    int folderSettingsOpened = 0;

    void ShowInfo(const InfoPanel& panel) override { info = panel; }
    InfoPanel Info() const override { return info; }
    void ShowTitle(const std::string& t, const std::string& len, const std::string& cap) override {
        title = t;
        total = len;
        caption = cap;
        ++titleShows;
    }
    void ShowElapsed(const std::string& text) override { elapsed = text; }
    void ShowBar(std::int32_t width) override { bar = width; }
    std::int32_t TrackWidth() const override { return trackWidth; }
    void ShowStatusLine(const std::string& text) override { status = text; }
    void TitleChanged(std::int32_t index) override {
        ++listRepaints;
        changedTitles.push_back(index);
    }
    void SelectRow(std::int32_t row) override { selectedRow = row; }
    void ShowPaused(bool p) override { paused = p; }
    void SetOpacity(int opacity) override { opacities.push_back(opacity); }
    void OpenFolderSettings() override { ++folderSettingsOpened; }
    void SetTimerActive(bool active) override { timer = active; }
    bool TimerActive() const override { return timer; }
    void ScheduleRetry(std::chrono::milliseconds delay) override {
        retry = delay;
        ++retryRequests;
    }
    void CancelRetry() override { retry.reset(); }
    // Tasks posted for the event loop, run by RunPosted.
    void Post(std::function<void()> task) override {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    void RunPosted() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(postedMutex_);
            tasks.swap(posted_);
        }
        for (auto& task : tasks)
            task();
    }

  private:
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

} // namespace zarnu::test
