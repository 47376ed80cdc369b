#pragma once

#include "common/JukeboxState.h"
#include "common/LoadSave.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zarnu {

class InstanceLock;

// Writes MainPlaylist to the library file during the session, so that a
// crash or a power cut loses at most a few minutes of votes: after a run that
// ended with a vote, when a vote changed something since the last save and
// that save lies kInterval back (the first one counts from the creation), and
// after every rebuild. The library is turned into the file's bytes on the
// calling (GUI) thread, which takes milliseconds; writing and flushing them to
// disk, which can take far longer, happens on a writer thread of its own.
// When the writer is still busy, the newest snapshot replaces any waiting one.
// Each written library has what it was read with (MainPlaylistBuild) recorded
// in the settings file beside it afterwards.
// All members but the writer are for the GUI thread only.
class AutoSave {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    static constexpr std::chrono::minutes kInterval{5};

    // Saves the library of state, which outlives it.
    explicit AutoSave(const JukeboxState& state, std::string fileName = LibraryFileName,
                      Now now = Clock::now);
    // Lets the writer finish what it was given, then stops it.
    ~AutoSave();
    AutoSave(const AutoSave&) = delete;
    AutoSave& operator=(const AutoSave&) = delete;

    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // Takes the time from now from here on; the interval starts anew.
    void SetClock(Now now);

    // The library file loaded with damage: the first write keeps it as it is
    // under its damaged name before overwriting it.
    void KeepDamagedFile() noexcept;

    // The library file is there but could not be read: it is never written
    // (its votes would be lost), and every save fails with this reason.
    void Forbid(std::string reason);
    // Writes only while holding lock, the folder's instance lock on lockFile
    // (standIn as InstanceLock::Acquire takes it): one that is not held is
    // tried again before each write, and until it is taken every save fails,
    // saying why. Without this call the saves take no lock.
    void GuardWith(InstanceLock&& lock, std::string lockFile, std::string standIn);

    // A registered vote changed a title's Rating or Plays.
    void VoteChanged() noexcept { changed_ = true; }
    // A run ended with its vote: saves in the background when due.
    void RunCompleted() noexcept;
    // The library was rebuilt: saves in the background.
    void RebuildDone() noexcept;
    // The save at exit: waits for the writer, drops a snapshot still waiting
    // (the library is newer) and writes here. A failure is told on standard
    // error and gives false.
    bool SaveNow() noexcept;

    // Why the last save failed, until a save succeeds; nothing while the
    // last one succeeded. For any thread.
    std::optional<std::string> LastFailure() const;

    // Waits until the writer has written every snapshot handed to it.
    void Flush();
    // Saves begun so far, in the background or by SaveNow.
    int Saves() const { return saves_; }

  private:
    struct Job {
        std::string fileName;
        std::string data;
        std::optional<LibraryBuild> build; // what the snapshot was read with
    };

    void SaveInBackground() noexcept;
    void WriterLoop();
    // Writes one snapshot unless forbidden or unlocked; false with failure
    // saying why when nothing was written.
    bool Write(const std::string& fileName, const std::string& data, std::string& failure) noexcept;
    // May the file be written now? Takes the lock when it is not held, and
    // hands a pending keeping of the damaged file over to this write.
    bool MayWrite(std::string& failure, bool& keepDamaged) noexcept;

    const JukeboxState& state_;
    std::string fileName_;
    Now now_;
    Clock::time_point lastSave_;
    bool changed_ = false;
    int saves_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_; // a job is waiting, or the writer is to stop
    std::condition_variable idle_; // the writer has finished a job
    std::optional<Job> waiting_;
    bool writing_ = false;
    bool failed_ = false;                // a background write failed: the votes are not on disk
    std::optional<std::string> failure_; // why the last save failed
    bool stop_ = false;
    std::thread writer_; // started with the first background save

    // What every write asks first, from the GUI thread or the writer.
    std::mutex gateMutex_;
    std::optional<std::string> forbidden_;
    bool keepDamaged_ = false;
    std::unique_ptr<InstanceLock> lock_; // with GuardWith
    std::string lockFile_;
    std::string lockStandIn_;
};

} // namespace zarnu
