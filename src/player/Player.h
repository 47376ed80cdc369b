#pragma once

#include "common/AutoSave.h"
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "player/BackgroundRebuild.h"
#include "player/FolderWatch.h"
#include "player/LoudnessAnalysis.h"
#include "player/PlaybackListener.h"
#include "player/PlayerView.h"
#include "player/TitleReads.h"
#include "sound/Sound.h"
#include "update/UnreadableFolder.h"
#include "util/InstanceLock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarnu {

class RandomSource;

// Playback, voting and the endless advance of the jukebox, over the state
// of the jukebox (CurStream, CurItem, Paused, ...) that its owner hands it.
// It owns no widgets: the window shows what it is told through IPlayerView
// and forwards the listener's clicks and its timer here.
class JukeboxPlayer {
  public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    // LastSeekX before the first seek of a title: no mouse position has it.
    static constexpr std::int32_t kNoSeek = -2147483647;
    // Pause before the next draw when a title could not be started.
    static constexpr std::chrono::milliseconds kRetryDelay{1000};
    static constexpr std::chrono::milliseconds kFadeStep{10};
    // How long a start or a click waits for its file before the window goes
    // on and the information follows from the event loop.
    static constexpr std::chrono::milliseconds kReadWait{20};

    // Who reports a press or drag on the position bar.
    enum class SeekPanel { Track, Bar }; // PPos0, PPos1

    // The state outlives the player.
    JukeboxPlayer(IPlayerView& view, JukeboxState& state);

    // The state it plays from and changes.
    JukeboxState& Jukebox() { return state_; }
    const JukeboxState& Jukebox() const { return state_; }

    void SetRetryDelay(std::chrono::milliseconds delay) { retryDelay_ = delay; }
    void SetReadWait(std::chrono::milliseconds wait) { readWait_ = wait; }
    // The wait of the players made from now on: test programs whose checks
    // follow a click at once wait for every read, however slow the build.
    static void SetDefaultReadWait(std::chrono::milliseconds wait) { defaultReadWait_ = wait; }
    void SetSleep(Sleep sleep) { sleep_ = std::move(sleep); }
    // Draws from this source instead of the program-wide one (null: program-wide).
    void SetRandom(RandomSource* random) { random_ = random; }
    // Asked before each draw of the next title: a title's place in the library
    // to play instead (a guest's wish); none, or a title that cannot play
    // now, leaves it to the draw. Empty: always the draw.
    using NextChoice = std::function<std::optional<std::int32_t>()>;
    void SetNextChoice(NextChoice choice) { nextChoice_ = std::move(choice); }
    void SetLibraryFile(std::string fileName) {
        libraryFile_ = std::move(fileName);
        autoSave_.SetFileName(libraryFile_);
    }
    // The clock that decides when a save during the session is due.
    void SetSaveClock(AutoSave::Now now) { autoSave_.SetClock(std::move(now)); }
    // The library file is written only while lock, the working folder's
    // instance lock, is held (before Start: a lock that could not be taken is
    // tried again at each save, and the start tells why it is not held).
    void GuardSaves(InstanceLock lock);

    // Start-up: seeds the draws, reads the settings and the library file,
    // starts the sound library, rebuilds the library through rebuildLibrary
    // (the window shows its progress) and starts the first title. When
    // stopRequested answers true before the rebuild or after it, the start
    // ends there and returns false: the library stays as loaded or as
    // rebuilt, and no title starts.
    bool Start(const std::function<void()>& rebuildLibrary,
               const std::function<bool()>& stopRequested = {});

    // Whether a start with titles in the library file plays at once and
    // rebuilds behind it (the default), or rebuilds first.
    void SetBackgroundStart(bool on) { backgroundStart_ = on; }
    // The rebuild behind the start is under way; the files it met so far.
    bool BackgroundRebuildRunning() const { return background_.Running(); }
    std::int32_t BackgroundRebuildProgress() const { return background_.Progress(); }
    // Ends the rebuild behind the start without its result: before the
    // settings change what it reads. A result it handed over already is
    // dropped too.
    void CancelBackgroundRebuild();
    // The same for settings that may need no rebuild: ResumeBackgroundRebuild
    // then starts a rebuild cut short (or asked for) again, unless a rebuild
    // has run since (RebuildDone).
    void HoldBackgroundRebuild();
    void ResumeBackgroundRebuild();
    // Reads the folders again behind the jukebox, as after a start with a
    // library file (once more when a rebuild is under way).
    void ReadFoldersAgain();
    // Watches the folders the rebuild walked, and the places of the include
    // folders it missed; a change there reads the folders again.
    void FollowFolders(const RebuildStats& stats);
    // The folder watch, once a rebuild has set it up (tests).
    FolderWatch* Watch() { return watch_.get(); }
    // A watch limit for the tests (0: the kernel's).
    void SetWatchLimit(std::size_t limit) { watchLimit_ = limit; }
    // Waits for the rebuild behind the start to hand its result to the event loop.
    void WaitForBackgroundRebuild() { background_.Wait(); }

    void InitSound();
    // Normalize changed: the current stream plays at its levelling gain, or
    // as the file is while Normalize is off, and the background measurement
    // follows.
    void ApplyLevelling();
    // The measurements of this library's titles.
    LoudnessTable& Loudness() { return loudness_; }
    // The background measurement of the library's titles: on while Normalize
    // is, with the most likely next draws first; paused while a rebuild runs.
    void AnalyseLibrary();
    void PauseAnalysis() { analysis_.Pause(); }
    LoudnessAnalysis& Analysis() { return analysis_; }
    void PlayTitle(std::int32_t index);
    void Tick();
    // The Snapcast output's server away or back: the status line and the panel say so.
    void CheckSnapcast();
    void TogglePause();
    void SeekToBar(SeekPanel sender, std::int32_t x);
    void DragOnBar(SeekPanel sender, bool leftHeld, std::int32_t x);
    void Vote(std::int32_t v);
    // Vote would ignore v because the run has all the votes MaxVotings allows.
    bool VoteRefused(std::int32_t v) const;
    // A guest's vote (+1 or -1) on the current run: it changes the rating as
    // a vote of the window does, but never counts against MaxVotings.
    void GuestVote(std::int32_t v);
    // The guests voted the current title down: the run ends as a vote down
    // of the window ends it.
    void EndRunForGuests();
    void PlayNext();
    // The listener picked a row of the title list (-1: none): its file's
    // information is read and shown, and its length may change.
    void ShowTitleInfo(std::int32_t row);
    // The delayed draw after a title that could not be started.
    void RetryNext();
    // Applies the reads of titles' files that are done (from the event loop).
    void TakeTitleReads();
    // Waits for the reads under way and applies them: before the settings or
    // the library change, which they read, and before the sound library closes.
    void FinishTitleReads();
    // A title's start waits for its file.
    bool StartPending() const { return startRead_ != 0; }

    void UpdateStatusLine();
    // The overall statistics in the information panel; a vote or a counted
    // play refreshes them while the panel still shows them.
    void ShowStatistics();
    // The include folders that the last rebuild did not find and the folders
    // it could not read, named in the information panel after the start.
    void SetMissingFolders(std::vector<std::string> folders,
                           std::vector<UnreadableFolder> unreadable = {}) {
        missingFolders_ = std::move(folders);
        unreadableFolders_ = std::move(unreadable);
    }
    // Answers the message the information panel shows, as a click on the
    // panel asks: with no folders set it opens the settings on their page; a
    // message about missing folders goes away.
    void AnswerNotice();
    // The information panel shows the welcome of a start without folders.
    bool ShowsWelcome() const { return notice_ == Notice::Welcome; }

    // The volume over every title, 0 .. 100 (the window's keys, the desktop):
    // heard at once, shown briefly, kept in the settings at the end.
    void SetVolume(std::int32_t percent);
    // One step up (+1) or down (-1), as the keys "+" and "-" go.
    void StepVolume(std::int32_t direction);
    static constexpr std::int32_t kVolumeStep = 5;

    // Fade-out when the window closes (runs once).
    void Close();
    // The save at the end of the session, once: false when it failed
    // (SaveFailure says why).
    bool FinalSave() noexcept;
    std::optional<std::string> SaveFailure() const { return autoSave_.LastFailure(); }
    // Saves the library unless FinalSave did, closes the stream and the sound library.
    void Shutdown();
    // Writes MainPlaylist to the library file; a failure is told on standard
    // error and returns false, the titles stay in memory.
    bool SaveLibrary() noexcept;
    // The library was rebuilt: it is written in the background unless it
    // came out unchanged from a file that loaded whole, and its titles are
    // folded for the search now rather than at the first key.
    void RebuildDone(bool unchanged = false) noexcept;
    // Waits until the background writer has written what it was given.
    void FlushSaves() { autoSave_.Flush(); }

    // The current title could not be started and the next draw is due.
    bool RetryPending() const { return retryPending_; }

    // What the desktop's media controls show.
    enum class State { Stopped, Playing, Pausing };
    // Playing and Paused need a current title that started; Stopped otherwise.
    State PlaybackState() const;
    // The position the window shows: where the title was paused, or where it plays.
    std::int32_t Position() const;
    // Moves the play position as a press on the position bar does (also while
    // paused, where resuming goes back to the paused position).
    void SeekTo(std::int32_t ms);

    // The current title's artist, album, track and picture, as its start read
    // them; empty while no title plays.
    const MprisDetails& CurrentDetails() const { return details_; }

    // Listeners are told from the thread that drives the player; they must
    // outlive it or be removed first.
    void AddListener(IPlaybackListener& listener);
    void RemoveListener(IPlaybackListener& listener);

    std::int32_t LastSeekX = kNoSeek;

  private:
    // A message the information panel shows until a title starts or it is clicked.
    enum class Notice { None, Welcome, UnusableSettings, MissingFolders, Library, Snapcast };
    // After loading the library file: what it means for the saves and the notice.
    void CheckLoadedLibrary();
    // A word about the library file for standard error and the information panel.
    void TellAtStart(InfoPanel panel);
    void ShowStartNotice();
    void StartBackgroundRebuild();
    void BackgroundRebuildDone(RebuiltLibrary& rebuilt);
    // RebuildDone's bookkeeping without the folds and the analysis's new list.
    void RebuildCounted(bool unchanged) noexcept;
    // The search's folds and the loudness analysis for a new library.
    void PrepareTitles() noexcept;
    void StartTitle(std::int32_t index, bool selectRow);
    void FinishStart(TitleReads::Read& read);
    void FinishInfo(TitleReads::Read& read);
    void AwaitRead(std::uint64_t id);
    void ShowPanel(const InfoPanel& info);
    void ShowReadPanel(std::uint64_t id, const InfoPanel& info);
    void FailTitle(int soundError, std::string soundReason);
    void RefreshStatistics();
    void NotifyChanged();
    void SaveChangedVolume() noexcept;
    void Notify(void (IPlaybackListener::*event)());
    void NotifyMoved(std::int32_t ms);
    void LevelCurrentTitle();
    // The current stream fades out over `ms` under the title PlayNext starts next.
    void HandOver(std::int32_t ms);
    // Closes the stream that fades out, once its fade is over or `now`.
    void EndFading(bool now);
    // The guests' most wished title, taking its wish; none when no wish waits
    // or the wished title could not be started.
    TPlaylistItem* TakeWish();
    // The random draw of the next title, leaving out the titles that failed.
    TPlaylistItem* DrawNext();
    // Draws the next title now and has its loudness measured.
    void DrawAhead();

    IPlayerView& view_;
    JukeboxState& state_;
    std::chrono::milliseconds retryDelay_ = kRetryDelay;
    Sleep sleep_;
    RandomSource* random_ = nullptr;
    // The next title, drawn before the current one ends (-1: not yet): the
    // draw that PlayNext would make, only earlier.
    std::int32_t drawnAhead_ = -1;
    // The title before, fading out on its own until fadingEnds_ (0: none);
    // the fade the next start rises by (handed over) and the current one's.
    TSoundStream fading_ = 0;
    std::chrono::steady_clock::time_point fadingEnds_{};
    std::int32_t handOverMs_ = 0;
    std::int32_t fadeInMs_ = 0;
    static constexpr std::int32_t kSkipFadeMs = 1000;
    static constexpr std::chrono::milliseconds kFadeTail{200}; // what the device still holds
    static constexpr std::int32_t kDrawAheadMs = 15'000;
    NextChoice nextChoice_;
    std::string libraryFile_ = LibraryFileName;
    AutoSave autoSave_{state_, libraryFile_};
    bool retryPending_ = false;
    // This run already added its one to Plays (a guest's vote did, which
    // VoteCount does not count).
    bool playCounted_ = false;
    // Titles of this library that could not be started, by position: left out
    // of the draws until the next rebuild, so one unrated bad file (which
    // outweighs every rated title) cannot keep the jukebox silent.
    std::vector<bool> unplayable_;
    std::vector<std::string> missingFolders_;
    std::vector<UnreadableFolder> unreadableFolders_;
    std::optional<std::string> settingsProblem_; // why zarnu.ini was not used
    std::optional<InfoPanel> libraryNotice_;     // the library file is not written, or restored
    std::optional<std::string> shownFailure_;    // the failed save the status line shows
    Notice notice_ = Notice::None;
    sound::SnapcastLink shownLink_ = sound::SnapcastLink::Off;
    // What the message about missing folders covers, shown again when it is clicked.
    InfoPanel coveredInfo_;
    std::optional<InfoPanel> shownStatistics_; // what ShowStatistics last showed
    bool finalSaveDone_ = false;
    bool volumeChanged_ = false;     // since the settings were read
    bool rewriteLoadedFile_ = false; // the loaded library file needs writing whole
    bool fadedOut_ = false;
    bool destroyed_ = false;
    std::vector<IPlaybackListener*> listeners_;
    static inline std::chrono::milliseconds defaultReadWait_ = kReadWait;
    std::chrono::milliseconds readWait_ = defaultReadWait_;
    MprisDetails details_;
    TitleLevel level_;              // the current title's, as its start found it
    std::uint64_t startRead_ = 0;   // the read of the title being started
    bool selectOnStart_ = false;    // its row is selected once it plays
    std::uint64_t panelRead_ = 0;   // the read whose lines the panel waits for
    std::uint64_t coveredRead_ = 0; // the read whose lines a notice covers
    LoudnessTable loudness_;        // measured titles, shared with the reads
    LoudnessAnalysis analysis_{loudness_};
    bool backgroundStart_ = true;
    bool readAgain_ = false;            // asked while a rebuild behind ran
    bool backgroundHeld_ = false;       // cut short by HoldBackgroundRebuild
    bool backgroundPending_ = false;    // started, its result not yet taken in
    std::uint64_t backgroundRound_ = 0; // the rebuild behind whose result counts
    std::size_t watchLimit_ = 0;
    bool toldWatchLimit_ = false;
    bool startDone_ = false;
    RebuildStats lastStats_; // of the last rebuild, for the watch
    std::unique_ptr<FolderWatch> watch_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // for the tasks it posts
    BackgroundRebuild background_;
    // Last: its thread ends before anything it may wake goes.
    TitleReads reads_{[this] { view_.Post([this] { TakeTitleReads(); }); }, loudness_};
};

} // namespace zarnu
