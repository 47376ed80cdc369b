/*
 * Keeps batches in a queue whose first firstUnstarted_ slots are claimed or done. Submit appends,
 * workers and a waiting TakeOldest claim the next slot and read it unlocked, and TakeOldest pops
 * the front once done. One mutex guards the queue, the index and the stop flag.
 */
#include "update/ReadAhead.h"

#include <utility>

namespace zarnu {

ReadAhead::ReadAhead(unsigned workers, std::string titleTemplate)
    : titleTemplate_(std::move(titleTemplate)) {
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        threads_.emplace_back([this] { Work(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ReadAhead::Submit(Batch batch) {
    {
        std::lock_guard lock(mutex_);
        slots_.push_back(Slot{std::move(batch), false});
    }
    workReady_.notify_one();
}

std::size_t ReadAhead::InFlight() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
}

bool ReadAhead::OldestDone() const {
    std::lock_guard lock(mutex_);
    return !slots_.empty() && slots_.front().done;
}

// Reads the oldest unstarted batch with the lock released; false when there is none.
bool ReadAhead::ReadOne(std::unique_lock<std::mutex>& lock) {
    if (firstUnstarted_ == slots_.size())
        return false;
    // Advancing the index under the lock claims the slot, so no two threads read the same batch.
    Slot& slot = slots_[firstUnstarted_++];
    lock.unlock();
    for (PendingFile& file : slot.files)
        ReadPendingInfo(file, titleTemplate_);
    lock.lock();
    slot.done = true;
    batchDone_.notify_all();
    return true;
}

void ReadAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || firstUnstarted_ < slots_.size(); });
        // Checked before claiming, so queued batches are dropped, while one already being read is
        // finished before the join.
        if (stopping_)
            return;
        ReadOne(lock);
    }
}

ReadAhead::Batch ReadAhead::TakeOldest() {
    std::unique_lock lock(mutex_);
    if (slots_.empty())
        return {};
    while (!slots_.front().done) {
        // False means every slot is claimed, so another thread is reading the front and will
        // signal.
        if (!ReadOne(lock))
            batchDone_.wait(lock, [this] { return slots_.front().done; });
    }
    Batch batch = std::move(slots_.front().files);
    slots_.pop_front();
    // Indexes shift down with the pop: 3 slots with 2 started become 2 with 1.
    --firstUnstarted_;
    return batch;
}

} // namespace zarnu
