#pragma once

#include "update/PendingFile.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarnu {

// Worker threads that read the title information of batches of files ahead of
// the folder walk. Batches come back in the order they were submitted, so the
// caller inserts the files exactly in walk order. The workers touch nothing but
// the records of the batch they read and their own copy of the title template.
class ReadAhead {
  public:
    using Batch = std::vector<PendingFile>;

    ReadAhead(unsigned workers, std::string titleTemplate);
    ~ReadAhead(); // drops what is still queued and joins the workers
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    void Submit(Batch batch);
    // The oldest submitted batch, once read. While it is being read, the
    // caller reads a later batch itself rather than wait idle.
    Batch TakeOldest();
    // Batches submitted and not yet taken.
    std::size_t InFlight() const;
    // Whether TakeOldest would return at once.
    bool OldestDone() const;

  private:
    struct Slot {
        Batch files;
        bool done = false;
    };
    void Work();
    bool ReadOne(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable batchDone_;
    std::deque<Slot> slots_;         // oldest first; references stay valid at both ends
    std::size_t firstUnstarted_ = 0; // index into slots_
    bool stopping_ = false;
    const std::string titleTemplate_;
    std::vector<std::thread> threads_;
};

} // namespace zarnu
