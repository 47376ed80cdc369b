#include "player/Player.h"

#include "util/File.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "common/Statistics.h"
#include "info/GetInfo.h"
#include "library/LibraryTemporaries.h"
#include "library/PlaylistItem.h"
#include "library/Random.h"
#include "library/SafetyCopy.h"
#include "player/BackgroundRebuild.h"
#include "player/InfoNotices.h"
#include "player/TitleFolds.h"
#include "sound/Sound.h"
#include "update/Update.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

namespace zarnu {

namespace {

const char* const kFileInfoCaption = "Datei-Informationen";
const char* const kReadingLine = "Lese Informationen ...";

// The Snapcast output's server as the settings name it.
std::string SnapServerText(const JukeboxSettings& settings) {
    return settings.SnapHost + ":" + std::to_string(settings.SnapPort);
}

std::int32_t ClampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

JukeboxPlayer::JukeboxPlayer(IPlayerView& view, JukeboxState& state)
    : view_(view), state_(state),
      sleep_([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }) {}

bool JukeboxPlayer::Start(const std::function<void()>& rebuildLibrary,
                          const std::function<bool()>& stopRequested) {
    const auto stop = [&stopRequested] { return stopRequested && stopRequested(); };
    SeedProgramRandom(
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    InitGlobals(state_);
    // What saves cut short by a kill left behind goes before anything is written.
    RemoveStaleLibraryTemporaries(libraryFile_);
    RemoveStaleTemporaryFiles(ConfigFileBeside(libraryFile_));
    RemoveStaleTemporaryFiles(LoudnessFileBeside(libraryFile_));
    settingsProblem_ = LoadSettings(state_);
    LoadLoudnessFile(loudness_, LoudnessFileBeside(libraryFile_));
    analysis_.SetFile(LoudnessFileBeside(libraryFile_));
    state_.MainPlaylist = std::make_unique<TPlaylist>();
    state_.MainPlaylist->LoadFromFile(libraryFile_);
    CheckLoadedLibrary();
    InitSound();
    // A rebuild can take minutes; a stop (a logout) must not wait for it, and
    // one that came during it must not be left to the event loop, which
    // would play on.
    if (stop())
        return false;
    // With titles from the library file the jukebox plays at once, and the
    // folders are read behind it; else the window shows the rebuild's progress.
    const bool playFirst = backgroundStart_ && state_.MainPlaylist->Count() > 0;
    if (playFirst) {
        for (std::int32_t p = 0; p < state_.MainPlaylist->Count(); ++p)
            state_.MainPlaylist->GetItem(p)->Index = p;
        SetSortOrder(state_, state_.SortOrder);
        view_.LibraryReplaced(state_.MainPlaylist->Count());
        MainTitleFolds(state_);
    } else {
        try {
            rebuildLibrary();
        } catch (const RebuildCancelled&) {
            return false; // the library is the one loaded
        }
    }
    if (stop())
        return false;
    UpdateStatusLine();
    PlayNext();
    ShowStartNotice();
    startDone_ = true;
    if (playFirst)
        StartBackgroundRebuild();
    else if (watch_)
        FollowFolders(lastStats_);
    return true;
}

void JukeboxPlayer::StartBackgroundRebuild() {
    std::weak_ptr<int> alive = alive_;
    const std::uint64_t round = ++backgroundRound_;
    backgroundPending_ = true;
    background_.Start(*state_.MainPlaylist, state_.MainPlaylistBuild, state_.TitleTemplate,
                      state_.IncludeDirs, state_.ExcludeDirs,
                      [this, alive, round](const std::shared_ptr<RebuiltLibrary>& rebuilt) {
                          if (rebuilt)
                              view_.Post([this, alive, round, rebuilt] {
                                  // Not when cancelled after it was handed over.
                                  if (!alive.expired() && round == backgroundRound_)
                                      BackgroundRebuildDone(*rebuilt);
                              });
                      });
    view_.BackgroundRebuildStarted();
}

void JukeboxPlayer::CancelBackgroundRebuild() {
    background_.Cancel();
    ++backgroundRound_;
    backgroundPending_ = false;
}

void JukeboxPlayer::HoldBackgroundRebuild() {
    // A result handed over but not yet taken in counts as cut short: the
    // settings may change what it was read with.
    backgroundHeld_ = backgroundHeld_ || backgroundPending_ || readAgain_;
    readAgain_ = false;
    CancelBackgroundRebuild();
}

void JukeboxPlayer::ResumeBackgroundRebuild() {
    if (!backgroundHeld_)
        return;
    backgroundHeld_ = false;
    StartBackgroundRebuild();
}

void JukeboxPlayer::ReadFoldersAgain() {
    if (background_.Running()) {
        readAgain_ = true;
        return;
    }
    StartBackgroundRebuild();
}

void JukeboxPlayer::FollowFolders(const RebuildStats& stats) {
    if (&stats != &lastStats_)
        lastStats_ = stats;
    if (!watch_)
        watch_ = std::make_unique<FolderWatch>([this] { ReadFoldersAgain(); }, watchLimit_);
    watch_->Watch(stats.folderPaths, stats.unlistableIncludeDirs);
    if (watch_->Limited() && !toldWatchLimit_ && startDone_ && notice_ == Notice::None) {
        toldWatchLimit_ = true;
        notice_ = Notice::Library;
        coveredInfo_ = view_.Info();
        const InfoPanel panel{"Ordnerüberwachung",
                              {"Zu viele Ordner zum Überwachen:", "die Playlist-Ordner werden alle",
                               "10 Sekunden neu eingelesen."}};
        view_.ShowInfo(panel);
    }
}

void JukeboxPlayer::BackgroundRebuildDone(RebuiltLibrary& rebuilt) {
    background_.Wait();
    backgroundPending_ = false;
    // A read under way must not outlive the records it reads into.
    FinishTitleReads();
    if (!rebuilt.stats.unchanged)
        view_.LibraryReplacing();
    const bool replaced = AdoptRebuiltLibrary(state_, rebuilt, &background_.StartVotes());
    if (replaced) {
        unplayable_.clear();
        view_.LibraryReplaced(state_.MainPlaylist->Count());
    }
    RebuildCounted(!replaced);
    SetMissingFolders(rebuilt.stats.unlistableIncludeDirs, rebuilt.stats.unreadableFolders);
    UpdateStatusLine();
    // The library file's titles could not be played (their files gone, say):
    // the new library may have some that can.
    if (replaced && state_.CurStream == 0 && !StartPending())
        PlayNext();
    const bool missing = !missingFolders_.empty() || !unreadableFolders_.empty();
    if (notice_ == Notice::None && missing) {
        ShowStartNotice();
    } else if (notice_ == Notice::MissingFolders && !missing) {
        // The folders are back: the notice goes as a click would take it.
        AnswerNotice();
    } else if (notice_ == Notice::MissingFolders) {
        ShowPanel(MissingFoldersPanel(missingFolders_, unreadableFolders_));
    }
    // The rest waits for the next turns of the event loop: after a flood of
    // new files each part takes tens of milliseconds, together too long a
    // stall for the window. The search folds on its own when it comes first.
    std::weak_ptr<int> alive = alive_;
    view_.Post([this, alive] {
        if (!alive.expired())
            PrepareTitles();
    });
    view_.Post([this, alive, stats = std::move(rebuilt.stats)] {
        if (alive.expired())
            return;
        FollowFolders(stats);
        if (readAgain_) {
            readAgain_ = false;
            StartBackgroundRebuild();
        }
    });
}

void JukeboxPlayer::RebuildDone(bool unchanged) noexcept {
    RebuildCounted(unchanged);
    PrepareTitles();
}

void JukeboxPlayer::RebuildCounted(bool unchanged) noexcept {
    backgroundHeld_ = false; // what a held rebuild would have read is read
    unplayable_.clear();
    drawnAhead_ = -1;
    // A damaged file or one that gave way to its safety copy is written anew all the same.
    if (!unchanged || rewriteLoadedFile_)
        autoSave_.RebuildDone();
    rewriteLoadedFile_ = false;
}

void JukeboxPlayer::PrepareTitles() noexcept {
    AnalyseLibrary();
    MainTitleFolds(state_);
}

void JukeboxPlayer::GuardSaves(InstanceLock lock) {
    const bool held = lock.Held();
    autoSave_.GuardWith(std::move(lock), LockFileBeside(libraryFile_), libraryFile_);
    if (!held)
        TellAtStart(UnlockedLibraryPanel(autoSave_.LastFailure().value_or("")));
}

void JukeboxPlayer::CheckLoadedLibrary() {
    if (const std::error_code refused = state_.MainPlaylist->LoadRefused()) {
        const std::string why = UnusableFileText(libraryFile_, refused);
        autoSave_.Forbid(why);
        TellAtStart(UnreadableLibraryPanel(why));
    } else if (state_.MainPlaylist->LoadedSafetyCopy()) {
        TellAtStart(RestoredLibraryPanel(libraryFile_, SafetyCopyPath(libraryFile_)));
    }
    if (state_.MainPlaylist->LoadDamaged())
        autoSave_.KeepDamagedFile();
    rewriteLoadedFile_ =
        state_.MainPlaylist->LoadDamaged() || state_.MainPlaylist->LoadedSafetyCopy();
}

void JukeboxPlayer::TellAtStart(InfoPanel panel) {
    // Also to a terminal at once: the window shows after the rebuild.
    std::cerr << "zarnu: " << PanelText(panel) << '\n';
    // The first word stays: a file that is not written outweighs a restored one.
    if (!libraryNotice_)
        libraryNotice_ = std::move(panel);
}

void JukeboxPlayer::ShowStartNotice() {
    if (libraryNotice_) {
        notice_ = Notice::Library;
        coveredInfo_ = view_.Info();
        view_.ShowInfo(*libraryNotice_);
    } else if (settingsProblem_) {
        notice_ = Notice::UnusableSettings;
        ShowPanel(UnusableSettingsPanel(*settingsProblem_));
    } else if (state_.IncludeDirs.empty() && state_.MainPlaylist->Count() == 0) {
        notice_ = Notice::Welcome;
        ShowPanel(WelcomePanel());
    } else if (!missingFolders_.empty() || !unreadableFolders_.empty()) {
        notice_ = Notice::MissingFolders;
        coveredInfo_ = view_.Info();
        // The lines of a start still reading go beneath the notice.
        coveredRead_ = panelRead_;
        ShowPanel(MissingFoldersPanel(missingFolders_, unreadableFolders_));
    }
}

void JukeboxPlayer::AnswerNotice() {
    if (notice_ == Notice::Welcome || notice_ == Notice::UnusableSettings) {
        view_.OpenFolderSettings();
    } else if (notice_ == Notice::MissingFolders || notice_ == Notice::Library ||
               notice_ == Notice::Snapcast) {
        notice_ = Notice::None;
        ShowPanel(coveredInfo_);
        panelRead_ = std::exchange(coveredRead_, 0);
    }
}

void JukeboxPlayer::ApplyLevelling() {
    LevelCurrentTitle();
    AnalyseLibrary();
}

void JukeboxPlayer::LevelCurrentTitle() {
    if (state_.CurStream != 0)
        sound::SetStreamGain(state_.CurStream, state_.Normalize ? level_.gainDb : 0.0);
}

void JukeboxPlayer::AnalyseLibrary() {
    if (!state_.Normalize || !state_.MainPlaylist) {
        analysis_.Pause();
        return;
    }
    std::vector<std::pair<double, const std::string*>> titles;
    titles.reserve(static_cast<std::size_t>(state_.MainPlaylist->Count()));
    for (std::int32_t i = 0; i < state_.MainPlaylist->Count(); ++i) {
        const TPlaylistItem* item = state_.MainPlaylist->GetItem(i);
        titles.emplace_back(ItemWeight(*item), &item->FileName);
    }
    std::stable_sort(titles.begin(), titles.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    paths.reserve(titles.size());
    for (const auto& title : titles)
        paths.push_back(*title.second);
    analysis_.Analyse(std::move(paths));
}

void JukeboxPlayer::InitSound() {
    FSOUND_SetOutput(state_.SoundOutput);
    const int n = FSOUND_GetNumDrivers();
    // Among drivers of equal name the highest number wins.
    for (int i = n - 1; i >= 0; --i) {
        const char* name = FSOUND_GetDriverName(i);
        if (state_.SoundDevice == (name ? name : "")) {
            FSOUND_SetDriver(i);
            break;
        }
    }
    sound::SetMasterVolume(state_.Volume);
    sound::SetSnapcastServer(state_.SnapHost, state_.SnapPort);
    FSOUND_Init(state_.SoundRate, 1, kInitKeepPlaying);
}

void JukeboxPlayer::PlayTitle(std::int32_t index) {
    StartTitle(index, false);
}

void JukeboxPlayer::StartTitle(std::int32_t index, bool selectRow) {
    Notify(&IPlaybackListener::RunEnding);
    playCounted_ = false;
    view_.SetTimerActive(false);
    view_.CancelRetry();
    retryPending_ = false;
    drawnAhead_ = -1; // drawn for the end of the title before
    fadeInMs_ = std::exchange(handOverMs_, 0);
    startRead_ = 0; // a start still reading is superseded
    if (state_.CurStream != 0) {
        FSOUND_Stream_Close(state_.CurStream);
        state_.CurStream = 0;
    }
    state_.CurItem = state_.MainPlaylist ? state_.MainPlaylist->GetItem(index) : nullptr;
    state_.CurLength = 0;
    details_ = {};
    if (!state_.CurItem) {
        state_.CurChannel = 0;
        NotifyChanged();
        return;
    }

    notice_ = Notice::None;
    ShowPanel({kFileInfoCaption, {kReadingLine}});
    selectOnStart_ = selectRow;
    startRead_ = reads_.Start(*state_.CurItem, 2, state_.TitleTemplate, state_.Normalize);
    panelRead_ = startRead_;
    AwaitRead(startRead_);
}

void JukeboxPlayer::AwaitRead(std::uint64_t id) {
    // A quick file shows at once; a slow one follows from the event loop, as
    // every one does with no wait at all.
    if (readWait_ > std::chrono::milliseconds::zero() && reads_.WaitFor(id, readWait_))
        TakeTitleReads();
}

void JukeboxPlayer::TakeTitleReads() {
    for (TitleReads::Read& read : reads_.Take()) {
        if (read.mode == 2)
            FinishStart(read);
        else
            FinishInfo(read);
    }
}

void JukeboxPlayer::FinishTitleReads() {
    reads_.WaitAll();
    TakeTitleReads();
}

namespace {

// What a read found, into the library's record (which may have been voted on meanwhile).
void TakeReadItem(JukeboxState& state, const TPlaylistItem& read, TPlaylistItem& item) {
    if (item.Title != read.Title)
        SetMainTitle(state, item.Index, read.Title);
    item.Length = read.Length;
    UpdateItemTexts(item);
}

} // namespace

void JukeboxPlayer::ShowPanel(const InfoPanel& info) {
    panelRead_ = 0;
    view_.ShowInfo(info);
}

void JukeboxPlayer::ShowReadPanel(std::uint64_t id, const InfoPanel& info) {
    if (panelRead_ == id) {
        panelRead_ = 0;
        view_.ShowInfo(info);
    } else if (coveredRead_ == id) {
        coveredRead_ = 0;
        coveredInfo_ = info;
    }
}

void JukeboxPlayer::FinishStart(TitleReads::Read& read) {
    if (read.id != startRead_ || !state_.CurItem) {
        // Superseded: what it found of the title still counts, as after a click.
        if (read.stream != 0)
            FSOUND_Stream_Close(read.stream);
        read.stream = 0;
        FinishInfo(read);
        return;
    }
    startRead_ = 0;
    TakeReadItem(state_, read.item, *state_.CurItem);
    state_.CurStream = read.stream;
    level_ = read.level;
    LevelCurrentTitle();
    details_ = std::move(read.details);
    ShowReadPanel(read.id, {kFileInfoCaption, std::move(read.lines)});

    UpdateStatusLine();
    view_.TitleChanged(state_.CurItem->Index);
    state_.CurLength = state_.CurItem->Length;
    // A title that cannot sound (no stream, or no length to end it by) would
    // leave the jukebox silent or start the next one from inside this start.
    if (state_.CurStream == 0 || state_.CurLength <= 0) {
        FailTitle(read.soundError, read.soundReason);
        NotifyChanged();
        return;
    }

    view_.ShowTitle(state_.CurItem->Title, FormatDuration(state_.CurItem->Length),
                    "zarnu :: " + state_.CurItem->Title);
    LastSeekX = kNoSeek;
    state_.VoteCount = 0;
    if (fadeInMs_ > 0)
        sound::FadeStream(state_.CurStream, true, fadeInMs_);
    if (!state_.Paused)
        state_.CurChannel = FSOUND_Stream_Play(kAnyFreeChannel, state_.CurStream);
    if (selectOnStart_) {
        const auto row =
            std::find(state_.ViewOrder.begin(), state_.ViewOrder.end(), state_.CurItem->Index);
        if (row != state_.ViewOrder.end())
            view_.SelectRow(static_cast<std::int32_t>(row - state_.ViewOrder.begin()));
    }
    // Before the first tick, which may already end this run.
    Notify(&IPlaybackListener::RunBegan);
    Tick();
    view_.SetTimerActive(true);
    NotifyChanged();
}

void JukeboxPlayer::FailTitle(int soundError, std::string soundReason) {
    unplayable_.resize(static_cast<std::size_t>(state_.MainPlaylist->Count()));
    if (state_.CurItem->Index >= 0 && state_.CurItem->Index < state_.MainPlaylist->Count())
        unplayable_[static_cast<std::size_t>(state_.CurItem->Index)] = true;
    // No stream: the sound layer said why; a stream without length holds nothing to play.
    if (state_.CurStream != 0) {
        soundError = kSoundErrorNone;
        soundReason.clear();
        FSOUND_Stream_Close(state_.CurStream);
        state_.CurStream = 0;
    }
    state_.CurChannel = 0;
    LastSeekX = kNoSeek;
    state_.VoteCount = 0;
    // The title that failed shows with no length and the reason, until the
    // next draw a moment later; the run ends without a vote and that draw
    // comes from the event loop, so a row of bad files neither nests nor spins.
    view_.ShowTitle(state_.CurItem->Title, "\u2014", "zarnu :: " + state_.CurItem->Title);
    ShowPanel(UnplayablePanel(state_.CurItem->FileName, soundError, soundReason));
    view_.ShowElapsed(FormatDuration(0));
    view_.ShowBar(0);
    retryPending_ = true;
    view_.ScheduleRetry(retryDelay_);
}

void JukeboxPlayer::RetryNext() {
    if (!retryPending_)
        return;
    retryPending_ = false;
    PlayNext();
}

void JukeboxPlayer::CheckSnapcast() {
    const sound::SnapcastLink link = sound::SnapcastStatus();
    if (link == shownLink_)
        return;
    const auto away = [](sound::SnapcastLink l) {
        return l == sound::SnapcastLink::Lost || l == sound::SnapcastLink::Local;
    };
    const bool wasAway = away(shownLink_);
    shownLink_ = link;
    UpdateStatusLine();
    if (away(link)) {
        if (notice_ == Notice::None) {
            coveredInfo_ = view_.Info();
            coveredRead_ = panelRead_;
        }
        if (notice_ == Notice::None || notice_ == Notice::Snapcast) {
            notice_ = Notice::Snapcast;
            ShowPanel(
                SnapcastAwayPanel(SnapServerText(state_), link == sound::SnapcastLink::Local));
        }
    } else if (wasAway && notice_ == Notice::Snapcast) {
        notice_ = Notice::None;
        ShowPanel(coveredInfo_);
        panelRead_ = std::exchange(coveredRead_, 0);
    }
}

void JukeboxPlayer::Tick() {
    CheckSnapcast();
    if (autoSave_.LastFailure() != shownFailure_)
        UpdateStatusLine();
    const std::int32_t pos = state_.CurStream != 0 ? FSOUND_Stream_GetTime(state_.CurStream) : 0;
    view_.ShowElapsed(FormatDuration(pos));
    const std::int64_t w =
        state_.CurLength > 0 ? std::int64_t{pos} * view_.TrackWidth() / state_.CurLength : 0;
    view_.ShowBar(ClampToInt32(w));
    EndFading(false);
    // With crossfade the next title starts that many seconds before this
    // one's sound ends (the silence after it not counted), and this one
    // fades out on its own; without, it plays to the end of its file.
    const std::int32_t end =
        state_.Crossfade > 0 && level_.soundEndMs > 0 && level_.soundEndMs < state_.CurLength
            ? static_cast<std::int32_t>(level_.soundEndMs)
            : state_.CurLength;
    if (state_.Crossfade > 0 && state_.CurStream != 0 && state_.CurItem && !retryPending_ &&
        !StartPending() && !state_.Paused && pos < state_.CurLength &&
        end - pos <= state_.Crossfade * 1000) {
        HandOver(end - pos);
        Vote(0);
        return;
    }
    // The next title is drawn shortly before this one ends, so that its
    // loudness is measured by the time it starts.
    if (state_.Normalize && state_.CurStream != 0 && pos < state_.CurLength &&
        end - pos <= kDrawAheadMs)
        DrawAhead();
    if (pos >= state_.CurLength)
        Vote(0);
}

void JukeboxPlayer::TogglePause() {
    state_.Paused = !state_.Paused;
    if (state_.Paused) {
        view_.SetTimerActive(false);
        // May end the title and load the next one, unstarted.
        Tick();
        state_.PausePos = state_.CurStream != 0 ? FSOUND_Stream_GetTime(state_.CurStream) : 0;
        if (state_.CurStream != 0)
            FSOUND_Stream_Stop(state_.CurStream);
        EndFading(true);
        state_.CurChannel = 0;
    } else {
        state_.CurChannel =
            state_.CurStream != 0 ? FSOUND_Stream_Play(kAnyFreeChannel, state_.CurStream) : 0;
        if (state_.CurStream != 0)
            FSOUND_Stream_SetTime(state_.CurStream, state_.PausePos);
        view_.SetTimerActive(true);
    }
    view_.ShowPaused(state_.Paused);
    NotifyChanged();
}

void JukeboxPlayer::SeekToBar(SeekPanel sender, std::int32_t x) {
    // Any button pressed on the bar seeks like the left one.
    DragOnBar(sender, true, x);
}

void JukeboxPlayer::DragOnBar(SeekPanel sender, bool leftHeld, std::int32_t x) {
    if (state_.CurStream == 0 || !leftHeld)
        return;
    // The bar's own coordinates start at the track's inner left edge.
    const std::int32_t inner = sender == SeekPanel::Track ? x - 1 : x;
    if (inner == LastSeekX)
        return;
    LastSeekX = inner;
    const std::int32_t width = view_.TrackWidth();
    if (width <= 0)
        return;
    const std::int32_t ms = ClampToInt32(std::int64_t{inner} * state_.CurLength / width);
    FSOUND_Stream_SetTime(state_.CurStream, ms);
    NotifyMoved(ms);
}

void JukeboxPlayer::SeekTo(std::int32_t ms) {
    if (state_.CurStream == 0)
        return;
    // The next press on the bar seeks again, wherever it falls.
    LastSeekX = kNoSeek;
    FSOUND_Stream_SetTime(state_.CurStream, ms);
    NotifyMoved(ms);
}

JukeboxPlayer::State JukeboxPlayer::PlaybackState() const {
    if (destroyed_ || !state_.CurItem || state_.CurStream == 0 || retryPending_)
        return State::Stopped;
    return state_.Paused ? State::Pausing : State::Playing;
}

std::int32_t JukeboxPlayer::Position() const {
    if (PlaybackState() == State::Stopped)
        return 0;
    return state_.Paused ? state_.PausePos : FSOUND_Stream_GetTime(state_.CurStream);
}

void JukeboxPlayer::AddListener(IPlaybackListener& listener) {
    listeners_.push_back(&listener);
}

void JukeboxPlayer::RemoveListener(IPlaybackListener& listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener),
                     listeners_.end());
}

void JukeboxPlayer::Notify(void (IPlaybackListener::*event)()) {
    // A listener may act on the player (a media key pauses): iterate a copy.
    const std::vector<IPlaybackListener*> listeners = listeners_;
    for (IPlaybackListener* listener : listeners)
        (listener->*event)();
}

void JukeboxPlayer::NotifyChanged() {
    Notify(&IPlaybackListener::PlaybackChanged);
}

void JukeboxPlayer::NotifyMoved(std::int32_t ms) {
    const std::vector<IPlaybackListener*> listeners = listeners_;
    for (IPlaybackListener* listener : listeners)
        listener->PositionMoved(ms);
}

void JukeboxPlayer::Vote(std::int32_t v) {
    if (!state_.CurItem || retryPending_ || StartPending())
        return;
    if (VoteRefused(v))
        return;
    ApplyVote(*state_.CurItem, v, state_.VoteCount <= 0 && !playCounted_);
    playCounted_ = true;
    state_.VoteCount += 1;
    autoSave_.VoteChanged();
    view_.TitleChanged(state_.CurItem->Index);
    RefreshStatistics();
    if (v <= 0) {
        // The run is over: a crash from here on loses at most a few minutes of votes.
        autoSave_.RunCompleted();
        // With crossfade on, a skip or a vote down fades instead of cutting.
        if (state_.Crossfade > 0 && state_.CurStream != 0 && !state_.Paused)
            HandOver(kSkipFadeMs);
        PlayNext();
    }
}

bool JukeboxPlayer::VoteRefused(std::int32_t v) const {
    return state_.CurItem && !retryPending_ && !StartPending() && v != 0 &&
           state_.VoteCount >= state_.MaxVotings;
}

void JukeboxPlayer::GuestVote(std::int32_t v) {
    if (!state_.CurItem || retryPending_ || StartPending() || (v != 1 && v != -1))
        return;
    ApplyVote(*state_.CurItem, v, state_.VoteCount <= 0 && !playCounted_);
    playCounted_ = true;
    autoSave_.VoteChanged();
    view_.TitleChanged(state_.CurItem->Index);
    RefreshStatistics();
}

void JukeboxPlayer::EndRunForGuests() {
    if (!state_.CurItem || retryPending_ || StartPending())
        return;
    autoSave_.RunCompleted();
    PlayNext();
}

TPlaylistItem* JukeboxPlayer::TakeWish() {
    const std::optional<std::int32_t> chosen = nextChoice_ ? nextChoice_() : std::nullopt;
    if (!chosen)
        return nullptr;
    const bool failed = !unplayable_.empty() && *chosen >= 0 &&
                        static_cast<std::size_t>(*chosen) < unplayable_.size() &&
                        unplayable_[static_cast<std::size_t>(*chosen)];
    return failed ? nullptr : state_.MainPlaylist->GetItem(*chosen);
}

TPlaylistItem* JukeboxPlayer::DrawNext() {
    RandomSource& random = random_ ? *random_ : ProgramRandom();
    if (unplayable_.size() != static_cast<std::size_t>(state_.MainPlaylist->Count()))
        unplayable_.clear();
    TPlaylistItem* item = state_.MainPlaylist->ChooseRandom(random, unplayable_);
    if (!item && !unplayable_.empty()) {
        // Every title failed: give them all another chance (files may be back),
        // still one attempt per retry delay.
        unplayable_.clear();
        item = state_.MainPlaylist->ChooseRandom(random);
    }
    return item;
}

void JukeboxPlayer::DrawAhead() {
    if (!state_.MainPlaylist || drawnAhead_ >= 0)
        return;
    // The draw sees the current title as the end of its run leaves it (its
    // play counted, a vote of 0), as the draw at the end would.
    std::optional<TPlaylistItem> current;
    if (state_.CurItem) {
        current = *state_.CurItem;
        ApplyVote(*state_.CurItem, 0, state_.VoteCount <= 0 && !playCounted_);
    }
    const TPlaylistItem* item = DrawNext();
    if (current)
        *state_.CurItem = std::move(*current);
    if (item) {
        drawnAhead_ = item->Index;
        analysis_.Ahead(item->FileName);
    }
}

void JukeboxPlayer::HandOver(std::int32_t ms) {
    EndFading(true);
    fading_ = state_.CurStream;
    state_.CurStream = 0;
    handOverMs_ = std::max<std::int32_t>(ms, 1);
    fadingEnds_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(handOverMs_) + kFadeTail;
    sound::FadeStream(fading_, false, handOverMs_);
}

void JukeboxPlayer::EndFading(bool now) {
    if (fading_ == 0 || (!now && std::chrono::steady_clock::now() < fadingEnds_))
        return;
    FSOUND_Stream_Close(fading_);
    fading_ = 0;
}

void JukeboxPlayer::PlayNext() {
    if (!state_.MainPlaylist) {
        EndFading(true);
        handOverMs_ = 0;
        return;
    }
    // A waiting wish goes before the title drawn ahead, which may have been
    // drawn before the wish came.
    TPlaylistItem* item = TakeWish();
    if (!item && drawnAhead_ >= 0)
        item = state_.MainPlaylist->GetItem(drawnAhead_);
    drawnAhead_ = -1;
    if (!item)
        item = DrawNext();
    if (!item) {
        // An empty library (after a rebuild, too) has no title to show.
        handOverMs_ = 0;
        NotifyChanged();
        return;
    }
    StartTitle(item->Index, true);
}

void JukeboxPlayer::ShowTitleInfo(std::int32_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= state_.ViewOrder.size() || !state_.MainPlaylist)
        return;
    TPlaylistItem* item = state_.MainPlaylist->GetItem(state_.ViewOrder[row]);
    // Shown at once: the file is read next, and that may take a while.
    notice_ = Notice::None;
    ShowPanel({kFileInfoCaption, {kReadingLine}});
    if (item) {
        panelRead_ = reads_.Start(*item, 1, state_.TitleTemplate, state_.Normalize);
        AwaitRead(panelRead_);
        return;
    }
    UpdateStatusLine();
    view_.TitleChanged(state_.ViewOrder[row]);
}

void JukeboxPlayer::FinishInfo(TitleReads::Read& read) {
    // The library may have been rebuilt meanwhile: the record must still be the file read.
    TPlaylistItem* item =
        state_.MainPlaylist ? state_.MainPlaylist->GetItem(read.item.Index) : nullptr;
    if (item && item->FileName == read.item.FileName)
        TakeReadItem(state_, read.item, *item);
    ShowReadPanel(read.id, {kFileInfoCaption, std::move(read.lines)});
    // The title's length may have changed.
    UpdateStatusLine();
    view_.TitleChanged(read.item.Index);
}

void JukeboxPlayer::UpdateStatusLine() {
    // A failed save stays in sight until a save succeeds: the votes are not on disk.
    shownFailure_ = autoSave_.LastFailure();
    if (shownFailure_) {
        view_.ShowStatusLine("Speichern fehlgeschlagen: " + *shownFailure_);
        return;
    }
    if (shownLink_ == sound::SnapcastLink::Lost || shownLink_ == sound::SnapcastLink::Local) {
        view_.ShowStatusLine(SnapcastAwayStatus(shownLink_ == sound::SnapcastLink::Local));
        return;
    }
    view_.ShowStatusLine(state_.MainPlaylist ? StatusLineText(*state_.MainPlaylist)
                                             : StatusLineText(TPlaylist()));
}

void JukeboxPlayer::ShowStatistics() {
    notice_ = Notice::None;
    InfoPanel panel{"Gesamtstatistik", state_.MainPlaylist ? StatisticsLines(*state_.MainPlaylist)
                                                           : StatisticsLines(TPlaylist())};
    ShowPanel(panel);
    shownStatistics_ = std::move(panel);
}

void JukeboxPlayer::RefreshStatistics() {
    if (!shownStatistics_)
        return;
    // Only while the panel still shows them: anything else shown since stays.
    const InfoPanel shown = view_.Info();
    if (shown.caption != shownStatistics_->caption || shown.lines != shownStatistics_->lines) {
        shownStatistics_.reset();
        return;
    }
    ShowStatistics();
}

void JukeboxPlayer::Close() {
    if (fadedOut_)
        return;
    fadedOut_ = true;
    if (state_.Fadeout == 0 || state_.CurChannel == 0)
        return;
    const bool window = state_.Fadeout == 2;
    if (window)
        view_.SetOpacity(255);
    for (int v = 251; v > 0; v -= 4) {
        FSOUND_SetVolume(state_.CurChannel, v);
        if (window)
            view_.SetOpacity(v);
        sleep_(kFadeStep);
    }
    FSOUND_SetVolume(state_.CurChannel, 0);
    if (window)
        view_.SetOpacity(0);
}

bool JukeboxPlayer::SaveLibrary() noexcept {
    return autoSave_.SaveNow();
}

bool JukeboxPlayer::FinalSave() noexcept {
    finalSaveDone_ = true;
    SaveChangedVolume();
    analysis_.Pause();
    SaveLoudnessFile(loudness_, LoudnessFileBeside(libraryFile_));
    return SaveLibrary();
}

void JukeboxPlayer::Shutdown() {
    watch_.reset();
    background_.Cancel();
    view_.SetTimerActive(false);
    view_.CancelRetry();
    // No title starts any more; the streams of reads under way close before the sound library.
    startRead_ = 0;
    FinishTitleReads();
    analysis_.Pause();
    EndFading(true);
    if (!finalSaveDone_) {
        SaveChangedVolume();
        SaveLoudnessFile(loudness_, LoudnessFileBeside(libraryFile_));
        SaveLibrary();
    }
    if (state_.CurStream != 0) {
        FSOUND_Stream_Close(state_.CurStream);
        state_.CurStream = 0;
    }
    state_.CurChannel = 0;
    FSOUND_Close();
    destroyed_ = true;
    NotifyChanged();
}

} // namespace zarnu
