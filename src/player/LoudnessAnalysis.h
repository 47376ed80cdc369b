#pragma once

#include "library/LoudnessFile.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zarnu {

// Measures the library's titles in the background, so that a title's
// loudness is known before it is first heard: one thread at the lowest
// priority (SCHED_IDLE, nice 19), so it takes only cores nothing else
// wants; titles with a track gain in their tags, or already in the table,
// are passed by. The results go into the shared table.
class LoudnessAnalysis {
  public:
    // Every `saveEvery` new measurements the table is written to `file`
    // (none: never), so that a crash loses few of them.
    explicit LoudnessAnalysis(LoudnessTable& table, std::string file = {},
                              std::size_t saveEvery = 100)
        : table_(table), file_(std::move(file)), saveEvery_(saveEvery) {}
    void SetFile(std::string file);
    // Gives up the measurement under way and waits for the thread.
    ~LoudnessAnalysis();
    LoudnessAnalysis(const LoudnessAnalysis&) = delete;
    LoudnessAnalysis& operator=(const LoudnessAnalysis&) = delete;

    // The titles to measure, in this order; replaces what was still waiting
    // and lifts a pause.
    void Analyse(std::vector<std::string> paths);
    // Measures `path` before the rest (the title that is to play next).
    void Ahead(const std::string& path);
    // Gives up the measurement under way and waits until the thread no longer
    // reads a file: while a rebuild runs, or the analysis is off.
    void Pause();
    bool Paused() const;
    // The titles looked at since the start (measured or passed by).
    std::size_t Done() const;
    // Waits until nothing is waiting any more (or the analysis is paused).
    void WaitIdle();

  private:
    void Run();

    LoudnessTable& table_;
    std::string file_;
    std::size_t saveEvery_;
    std::size_t unsaved_ = 0; // measurements since the last write (the thread's own)
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    bool paused_ = false;
    bool busy_ = false; // a title is being looked at
    bool stopping_ = false;
    std::size_t done_ = 0;
    std::thread thread_; // started with the first list
};

// Lowers the calling thread to the lowest priority Linux offers to every
// user (SCHED_IDLE and nice 19); false where it could not.
bool LowerToIdlePriority();

} // namespace zarnu
