/*
 * Saves the library on a background thread or, on demand, on the calling one. SaveInBackground
 * takes a snapshot and leaves it in a single waiting slot, from which WriterLoop writes it without
 * holding mutex_. SaveNow empties that slot, waits out a running write and then writes by itself.
 * Both go through Write, which asks MayWrite first, and record the library's build only after a
 * successful write. mutex_ guards the hand-over and the reported failure, gateMutex_ the
 * conditions for writing.
 */
#include "common/AutoSave.h"

#include "library/DamagedCopy.h"
#include "library/SafetyCopy.h"
#include "util/InstanceLock.h"

#include <exception>
#include <iostream>
#include <utility>

namespace zarnu {

namespace {

// Why the instance lock was not taken, in the window's words.
std::string LockFailureText(const std::string& lockFile, const std::error_code& error) {
    // Only this error means that someone else holds the lock; others are shown with the system's
    // message.
    if (error == std::errc::operation_would_block)
        return lockFile + " ist gesperrt: ein anderes Zarnu schreibt in diesem Ordner";
    return lockFile + " kann nicht gesperrt werden (" + error.message() + ")";
}

// What the written library was read with, into the settings file beside it.
// Only after the library itself is on disk: the record never claims more than
// the file holds.
void RecordLibraryBuild(const std::string& libraryFile,
                        const std::optional<LibraryBuild>& build) noexcept {
    if (!build)
        return;
    // The library is already saved at this point, so a failure here is only logged and does not
    // turn the save into a failed one.
    try {
        SaveLibraryBuild(ConfigFileBeside(libraryFile), build->titleTemplate, build->reader);
    } catch (const std::exception& e) {
        std::cerr << "zarnu: " << e.what() << '\n';
    }
}

} // namespace

// Members are initialised in the order of their declaration, so now_ must be declared before
// lastSave_, which calls it.
AutoSave::AutoSave(const JukeboxState& state, std::string fileName, Now now)
    : state_(state), fileName_(std::move(fileName)), now_(std::move(now)), lastSave_(now_()) {}

// The two mutexes are taken one after the other, never nested. Setting failure_ here lets
// LastFailure give the reason before any save is tried.
void AutoSave::Forbid(std::string reason) {
    {
        const std::lock_guard gate(gateMutex_);
        forbidden_ = reason;
    }
    const std::lock_guard lock(mutex_);
    failure_ = std::move(reason);
}

void AutoSave::GuardWith(InstanceLock&& lock, std::string lockFile, std::string standIn) {
    std::optional<std::string> failure;
    {
        const std::lock_guard gate(gateMutex_);
        lock_ = std::make_unique<InstanceLock>(std::move(lock));
        lockFile_ = std::move(lockFile);
        lockStandIn_ = std::move(standIn);
        // A lock not held now is reported at once but is not final: MayWrite tries to acquire it
        // again at each write.
        if (!lock_->Held())
            failure = LockFailureText(lockFile_, lock_->Failure());
    }
    if (failure) {
        const std::lock_guard state(mutex_);
        failure_ = std::move(failure);
    }
}

void AutoSave::KeepDamagedFile() noexcept {
    const std::lock_guard gate(gateMutex_);
    keepDamaged_ = true;
}

// A prohibition by Forbid outranks the lock, which is then not even tried.
bool AutoSave::MayWrite(std::string& failure, bool& keepDamaged) noexcept {
    const std::lock_guard gate(gateMutex_);
    if (forbidden_) {
        failure = *forbidden_;
        return false;
    }
    if (lock_ && lock_->Acquire(lockFile_, lockStandIn_) != InstanceLock::Result::Acquired) {
        failure = LockFailureText(lockFile_, lock_->Failure());
        return false;
    }
    // Taken and cleared in one step, so only the first permitted write keeps the damaged file; a
    // refused write leaves the request standing.
    keepDamaged = std::exchange(keepDamaged_, false);
    return true;
}

// What SaveToFile does with the bytes, with a failure told instead of thrown.
// False also when the file was not writable and nothing was saved.
bool AutoSave::Write(const std::string& fileName, const std::string& data,
                     std::string& failure) noexcept {
    try {
        bool keepDamaged = false;
        if (!MayWrite(failure, keepDamaged))
            return false;
        // The copy must come before the save replaces the content. If it fails, that is logged and
        // the save goes ahead.
        if (keepDamaged) {
            if (const std::error_code error = KeepDamagedCopy(fileName))
                std::cerr << "zarnu: cannot keep " << DamagedCopyName(fileName) << ": "
                          << error.message() << '\n';
        }
        std::error_code copyFailure;
        const bool written = TPlaylist::SaveDataToFile(fileName, data, &copyFailure);
        if (copyFailure)
            std::cerr << "zarnu: cannot keep a copy of " << fileName << " in "
                      << SafetyCopyPath(fileName) << ": " << copyFailure.message() << '\n';
        if (written)
            return true;
        failure = fileName + " ist nicht beschreibbar";
        return false;
    } catch (const std::exception& e) {
        std::cerr << "zarnu: " << e.what() << '\n';
        failure = e.what();
        return false;
    }
}

void AutoSave::SetClock(Now now) {
    now_ = std::move(now);
    // Restarts the interval, as times from two different clocks cannot be compared.
    lastSave_ = now_();
}

AutoSave::~AutoSave() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // falling asleep. A snapshot still waiting is written before the thread ends.
        stop_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable())
        writer_.join();
}

void AutoSave::RunCompleted() noexcept {
    {
        // Votes whose save failed are still to be saved.
        const std::lock_guard lock(mutex_);
        // changed_ was cleared when the snapshot was handed over, so a failed write has to set it
        // again.
        if (failed_) {
            failed_ = false;
            changed_ = true;
        }
    }
    if (changed_ && now_() - lastSave_ >= kInterval)
        SaveInBackground();
}

void AutoSave::RebuildDone() noexcept {
    SaveInBackground();
}

void AutoSave::SaveInBackground() noexcept {
    if (!state_.MainPlaylist)
        return;
    try {
        Job job{fileName_, state_.MainPlaylist->SaveToData(), state_.MainPlaylistBuild};
        {
            const std::lock_guard lock(mutex_);
            // Replaces a snapshot not yet begun: with A being written and B waiting, C takes B's
            // place, which loses nothing because each holds the whole library.
            waiting_ = std::move(job);
            if (!writer_.joinable())
                writer_ = std::thread([this] { WriterLoop(); });
        }
        wake_.notify_one();
        changed_ = false;
        lastSave_ = now_();
        ++saves_;
    } catch (const std::exception& e) {
        // No memory for the snapshot or no thread: the next chance tries again.
        std::cerr << "zarnu: cannot save the library: " << e.what() << '\n';
    }
}

bool AutoSave::SaveNow() noexcept {
    {
        std::unique_lock lock(mutex_);
        // A waiting snapshot is older than the one taken below and would overwrite it if written
        // later.
        waiting_.reset();
        idle_.wait(lock, [this] { return !writing_; });
        failed_ = false;
    }
    changed_ = false;
    lastSave_ = now_();
    ++saves_;
    if (!state_.MainPlaylist)
        return true;
    try {
        std::string failure;
        const bool written = Write(fileName_, state_.MainPlaylist->SaveToData(), failure);
        {
            const std::lock_guard lock(mutex_);
            failure_ = written ? std::nullopt : std::optional<std::string>(failure);
        }
        if (!written)
            return false;
        RecordLibraryBuild(fileName_, state_.MainPlaylistBuild);
        return true;
    } catch (const std::exception& e) {
        std::cerr << "zarnu: cannot save the library: " << e.what() << '\n';
        return false;
    }
}

std::optional<std::string> AutoSave::LastFailure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void AutoSave::Flush() {
    std::unique_lock lock(mutex_);
    // Both are tested, because a snapshot may be waiting before the writer has woken up.
    idle_.wait(lock, [this] { return !writing_ && !waiting_; });
}

void AutoSave::WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || waiting_; });
        // Looks at the slot and not at stop_, so remaining work comes before stopping.
        if (!waiting_)
            return; // stopped with nothing left to write
        Job job = std::move(*waiting_);
        waiting_.reset();
        // Set in the same locked stretch that empties the slot, so Flush never finds both clear
        // while this job is unwritten.
        writing_ = true;
        lock.unlock();
        std::string failure;
        const bool written = Write(job.fileName, job.data, failure);
        if (written)
            RecordLibraryBuild(job.fileName, job.build);
        lock.lock();
        writing_ = false;
        // failed_ stays set until RunCompleted or SaveNow clears it, while failure_ tells only the
        // latest outcome: after a failure and then a success, failed_ is true and failure_ empty.
        failed_ = failed_ || !written;
        failure_ = written ? std::nullopt : std::optional<std::string>(failure);
        idle_.notify_all();
    }
}

} // namespace zarnu
