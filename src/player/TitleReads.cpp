/*
 * Runs title reads one at a time on a worker thread. Start queues a read; Run takes it, gathers
 * its information and level, puts it into done_ and calls wake_, after which the owner collects it
 * with Take. mutex_ guards the queue, the results and the counters, and changed_ serves both the
 * idle worker and the callers waiting for reads to finish.
 */
#include "player/TitleReads.h"

#include "info/GetInfo.h"

#include <algorithm>
#include <utility>

namespace zarnu {

TitleReads::~TitleReads() {
    {
        std::lock_guard lock(mutex_);
        // Run looks at this only between reads, so reads still queued are dropped.
        stopping_ = true;
        cancel_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // The worker has ended by now, so done_ is read without the lock.
    for (const Read& read : done_)
        if (read.stream != 0)
            FSOUND_Stream_Close(read.stream);
}

std::uint64_t TitleReads::Start(const TPlaylistItem& item, std::uint8_t mode,
                                std::string titleTemplate, bool normalize) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = ++lastId_;
        Read read;
        read.id = id;
        read.mode = mode;
        read.item = item;
        read.titleTemplate = std::move(titleTemplate);
        read.normalize = normalize;
        waiting_.push_back(std::move(read));
        // A start supersedes the one under way: its measurement need not end.
        if (mode == 2)
            cancel_ = true;
        // Checked under the lock, so that two callers cannot both start the thread.
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
    return id;
}

bool TitleReads::WaitFor(std::uint64_t id, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // Ids rise in queue order: once lastDone_ is 4, read 3 is done too.
    return changed_.wait_for(lock, wait, [&] { return lastDone_ >= id; });
}

void TitleReads::WaitAll() {
    std::unique_lock lock(mutex_);
    // Must not be called from wake_: lastDone_ moves on only after wake_ returns, so the wait
    // would never end.
    ++waitingForAll_;
    cancel_ = true;
    changed_.wait(lock, [&] { return lastDone_ >= lastId_; });
    if (--waitingForAll_ == 0)
        cancel_ = false;
}

std::vector<TitleReads::Read> TitleReads::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void TitleReads::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_)
            return;
        Read read = std::move(waiting_.front());
        // Set afresh for each read under the lock, so that a cancel meant for the previous read
        // does not end this one's measurement.
        waiting_.pop_front();
        // Only a start queued behind this one gives it up.
        cancel_ =
            waitingForAll_ > 0 || std::any_of(waiting_.begin(), waiting_.end(),
                                              [](const Read& later) { return later.mode == 2; });
        // File access and measuring run unlocked, so Start and Take need not wait for them.
        lock.unlock();
        TemplateSlots tags;
        read.stream = ReadTitleInfo(&read.item, std::string(), &read.lines, read.mode,
                                    read.titleTemplate, &tags);
        // Thread-local: only this thread can ask why its open failed.
        if (read.mode == 2 && read.stream == 0) {
            read.soundError = FSOUND_GetError();
            read.soundReason = FSOUND_GetErrorReason();
        }
        if (read.stream != 0) {
            read.details = ReadMprisDetails(tags, read.stream, read.item.FileName);
            // A Length of exactly 600000 is still measured, 600001 is not.
            const bool measure = read.normalize && read.item.Length <= kLongestMeasuredAtStartMs;
            read.level =
                FindTitleLevel(read.stream, read.item.FileName, loudness_, measure, &cancel_);
        } else if (read.mode == 1) {
            // A click opens no stream to measure or read tags from: what was measured.
            if (const auto stamp = StampOf(read.item.FileName)) {
                if (const auto record =
                        loudness_.Find(read.item.FileName, stamp->mtimeNs, stamp->size)) {
                    read.level.loudness.lufs = record->lufs;
                    read.level.loudness.peakDb = record->peakDb;
                    read.level.soundEndMs = record->soundEndMs;
                    read.level.known = true;
                    read.level.gainDb = LevelGainDb(read.level.loudness);
                }
            }
        }
        if (const std::string line = LoudnessLine(read.level); !line.empty())
            read.lines.push_back(line);
        const std::uint64_t id = read.id;
        // The read is in done_ before wake_ runs, so a Take prompted by it finds the read. The
        // lock is released around wake_ because Take locks mutex_ itself. Raising lastDone_ last
        // lets waiters rely on wake_ having returned.
        lock.lock();
        done_.push_back(std::move(read));
        lock.unlock();
        wake_();
        lock.lock();
        lastDone_ = id;
        changed_.notify_all();
    }
}

} // namespace zarnu
