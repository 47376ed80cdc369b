#include "player/TitleReads.h"

#include "info/GetInfo.h"

#include <utility>

namespace zarnu {

TitleReads::~TitleReads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    for (const Read& read : done_)
        if (read.stream != 0)
            FSOUND_Stream_Close(read.stream);
}

std::uint64_t TitleReads::Start(const TPlaylistItem& item, std::uint8_t mode) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = ++lastId_;
        Read read;
        read.id = id;
        read.mode = mode;
        read.item = item;
        waiting_.push_back(std::move(read));
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
    return id;
}

bool TitleReads::WaitFor(std::uint64_t id, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return lastDone_ >= id; });
}

void TitleReads::WaitAll() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return lastDone_ >= lastId_; });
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
        waiting_.pop_front();
        lock.unlock();
        TemplateSlots tags;
        read.stream = ReadTitleInfo(&read.item, std::string(), &read.lines, read.mode, &tags);
        // Thread-local: only this thread can ask why its open failed.
        if (read.mode == 2 && read.stream == 0) {
            read.soundError = FSOUND_GetError();
            read.soundReason = FSOUND_GetErrorReason();
        }
        if (read.stream != 0)
            read.details = ReadMprisDetails(tags, read.stream, read.item.FileName);
        const std::uint64_t id = read.id;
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
