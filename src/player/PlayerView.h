#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zarnu {

// The information panel: its caption and its lines, each wrapped at the
// panel's width.
struct InfoPanel {
    std::string caption;
    std::vector<std::string> lines;
};

// What the playback and voting logic shows and drives in the main window.
// The window implements it with its controls; tests implement it with a fake.
class IPlayerView {
  public:
    virtual ~IPlayerView() = default;

    // Sets the information panel and repaints it at once (a file is read next).
    virtual void ShowInfo(const InfoPanel& info) = 0;
    virtual InfoPanel Info() const = 0;
    // The title in both title labels, the length text and the window caption.
    virtual void ShowTitle(const std::string& title, const std::string& total,
                           const std::string& caption) = 0;
    virtual void ShowElapsed(const std::string& text) = 0;
    // The filled part of the position bar: visible exactly when width > 0.
    virtual void ShowBar(std::int32_t width) = 0;
    // The track's inner width: the bar of a title played to its end.
    virtual std::int32_t TrackWidth() const = 0;
    virtual void ShowStatusLine(const std::string& text) = 0;
    // The volume (0 .. 100) was changed: the window shows it for a moment.
    virtual void ShowVolume(std::int32_t /*percent*/) {}
    // The title at library position index shows other texts or votes: the
    // list draws its row anew.
    virtual void TitleChanged(std::int32_t index) = 0;
    virtual void SelectRow(std::int32_t row) = 0;
    virtual void ShowPaused(bool paused) = 0;
    // Window opacity 0 (transparent) .. 255 (opaque), for the fade-out.
    virtual void SetOpacity(int opacity) = 0;
    // The settings dialog on its page of folders, modally.
    virtual void OpenFolderSettings() = 0;

    // The 100 ms refresh timer.
    virtual void SetTimerActive(bool active) = 0;
    virtual bool TimerActive() const = 0;
    // Calls JukeboxPlayer::RetryNext from the event loop after the delay;
    // a second request replaces the first.
    virtual void ScheduleRetry(std::chrono::milliseconds delay) = 0;
    virtual void CancelRetry() = 0;
    // The library is about to be put in place anew (LibraryReplacing, while
    // MainPlaylist and ViewOrder are still the previous ones) and was, with
    // count titles: the title list gets its rows again, keeping its scroll
    // position and selection by title.
    virtual void LibraryReplacing() {}
    // The folders are being read behind the jukebox (BackgroundRebuildRunning).
    virtual void BackgroundRebuildStarted() {}
    virtual void LibraryReplaced(std::int32_t /*count*/) {}
    // Runs `task` on the GUI thread from the event loop; called from any thread.
    virtual void Post(std::function<void()> task) = 0;
};

} // namespace zarnu
