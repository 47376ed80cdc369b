#include "common/AutoSave.h"

#include "common/Globals.h"
#include "library/DamagedCopy.h"

#include <exception>
#include <iostream>
#include <utility>

namespace zarnu {

namespace {

// What SaveToFile does with the bytes, with a failure told instead of thrown.
// False also when the file was not writable and nothing was saved, silently.
bool WriteLibraryFile(const std::string& fileName, const std::string& data, bool keepDamaged,
                      std::string& failure) noexcept {
    try {
        if (keepDamaged) {
            if (const std::error_code error = KeepDamagedCopy(fileName))
                std::cerr << "zarnu: cannot keep " << DamagedCopyName(fileName) << ": "
                          << error.message() << '\n';
        }
        if (TPlaylist::SaveDataToFile(fileName, data))
            return true;
        failure = fileName + " ist nicht beschreibbar";
        return false;
    } catch (const std::exception& e) {
        std::cerr << "zarnu: " << e.what() << '\n';
        failure = e.what();
        return false;
    }
}

// What the written library was read with, into the settings file beside it.
// Only after the library itself is on disk: the record never claims more than
// the file holds.
void RecordLibraryBuild(const std::string& libraryFile,
                        const std::optional<LibraryBuild>& build) noexcept {
    if (!build)
        return;
    try {
        SaveLibraryBuild(ConfigFileBeside(libraryFile), build->titleTemplate, build->reader);
    } catch (const std::exception& e) {
        std::cerr << "zarnu: " << e.what() << '\n';
    }
}

} // namespace

AutoSave::AutoSave(std::string fileName, Now now)
    : fileName_(std::move(fileName)), now_(std::move(now)), lastSave_(now_()) {}

void AutoSave::SetClock(Now now) {
    now_ = std::move(now);
    lastSave_ = now_();
}

AutoSave::~AutoSave() {
    {
        const std::lock_guard lock(mutex_);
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
    if (!MainPlaylist)
        return;
    try {
        Job job{fileName_, MainPlaylist->SaveToData(), MainPlaylistBuild, keepDamaged_};
        {
            const std::lock_guard lock(mutex_);
            waiting_ = std::move(job);
            if (!writer_.joinable())
                writer_ = std::thread([this] { WriterLoop(); });
        }
        wake_.notify_one();
        keepDamaged_ = false;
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
        if (waiting_ && waiting_->keepDamaged)
            keepDamaged_ = true; // that snapshot was never written
        waiting_.reset();
        idle_.wait(lock, [this] { return !writing_; });
        failed_ = false;
    }
    changed_ = false;
    lastSave_ = now_();
    ++saves_;
    if (!MainPlaylist)
        return true;
    try {
        const bool keepDamaged = std::exchange(keepDamaged_, false);
        std::string failure;
        const bool written =
            WriteLibraryFile(fileName_, MainPlaylist->SaveToData(), keepDamaged, failure);
        {
            const std::lock_guard lock(mutex_);
            failure_ = written ? std::nullopt : std::optional<std::string>(failure);
        }
        if (!written)
            return false;
        RecordLibraryBuild(fileName_, MainPlaylistBuild);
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
    idle_.wait(lock, [this] { return !writing_ && !waiting_; });
}

void AutoSave::WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || waiting_; });
        if (!waiting_)
            return; // stopped with nothing left to write
        Job job = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        lock.unlock();
        std::string failure;
        const bool written = WriteLibraryFile(job.fileName, job.data, job.keepDamaged, failure);
        if (written)
            RecordLibraryBuild(job.fileName, job.build);
        lock.lock();
        writing_ = false;
        failed_ = failed_ || !written;
        failure_ = written ? std::nullopt : std::optional<std::string>(failure);
        idle_.notify_all();
    }
}

} // namespace zarnu
