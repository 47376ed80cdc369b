/*
 * Runs one background thread that takes paths from a queue, measures their loudness and puts the
 * results into the shared table. The queue and the paused, busy and stopping flags are guarded by
 * mutex_, and changed_ carries news both ways: new work or a stop to the thread, a finished title
 * to those waiting in Pause or WaitIdle. The lock is released while a file is read, so cancel_ is
 * an atomic that the measurement can poll without it.
 */
#include "player/LoudnessAnalysis.h"

#include "info/GainTags.h"
#include "player/TitleLevel.h"
#include "sound/Sound.h"

#include <cmath>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zarnu {

bool LowerToIdlePriority() {
    sched_param param{};
    param.sched_priority = 0;
    // SCHED_IDLE accepts only the static priority 0. Both results are stored before they are
    // combined, so the nice value is still set when the policy is refused.
    const bool idle = ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &param) == 0;
    // On Linux the nice value of PRIO_PROCESS with a thread's id is the thread's own.
    const bool nice = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19) == 0;
    return idle && nice;
}

LoudnessAnalysis::~LoudnessAnalysis() {
    {
        // Set under the mutex, or the thread could test its wait condition just before the change
        // and then sleep through the notification, leaving join waiting.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancel_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void LoudnessAnalysis::Analyse(std::vector<std::string> paths) {
    {
        std::lock_guard lock(mutex_);
        waiting_.assign(std::make_move_iterator(paths.begin()),
                        std::make_move_iterator(paths.end()));
        paused_ = false;
        // Pause leaves this set; without the reset the next measurement would be told to give up
        // as well.
        cancel_ = false;
        if (!thread_.joinable() && !waiting_.empty())
            thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void LoudnessAnalysis::SetFile(std::string file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
}

void LoudnessAnalysis::Ahead(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        // The path may still stand further back in the queue; that second visit finds the fresh
        // record and passes by. During a pause it is only queued, and the Analyse that lifts the
        // pause replaces the queue.
        waiting_.push_front(path);
        if (!thread_.joinable() && !paused_)
            thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void LoudnessAnalysis::Pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    cancel_ = true;
    changed_.wait(lock, [&] { return !busy_; });
}

bool LoudnessAnalysis::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

std::size_t LoudnessAnalysis::Done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

void LoudnessAnalysis::WaitIdle() {
    std::unique_lock lock(mutex_);
    // An empty queue alone is not idle: the title being measured has already been taken out of it.
    changed_.wait(lock, [&] { return paused_ || stopping_ || (waiting_.empty() && !busy_); });
}

void LoudnessAnalysis::Run() {
    LowerToIdlePriority();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || (!paused_ && !waiting_.empty()); });
        if (stopping_)
            return;
        // Taking the title and setting busy_ happen under one lock, so no waiter can see an empty
        // queue with nothing busy in between.
        const std::string path = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        lock.unlock();
        const std::optional<FileStamp> stamp = StampOf(path);
        // A measurement from before the sound's end was kept is made again.
        const std::optional<LoudnessRecord> known =
            stamp ? table_.Find(path, stamp->mtimeNs, stamp->size) : std::nullopt;
        if (stamp && (!known || known->soundEndMs < 0)) {
            const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), 0, 0, 0);
            // A tagged title plays by its tag: nothing to measure.
            if (stream != 0 && !std::isfinite(ReadTagGain(stream).tagGainDb)) {
                const auto measured = sound::MeasureLoudness(stream, &cancel_);
                // A file changed meanwhile is measured again when it is met next.
                const std::optional<FileStamp> after = StampOf(path);
                if (measured && after && after->mtimeNs == stamp->mtimeNs &&
                    after->size == stamp->size) {
                    table_.Put(path, LoudnessRecord{stamp->mtimeNs, stamp->size, measured->lufs,
                                                    measured->peakDb, measured->soundEndMs});
                    ++unsaved_;
                }
            }
            if (stream != 0)
                FSOUND_Stream_Close(stream);
        }
        lock.lock();
        // The file name is copied under the lock because SetFile may change it. busy_ stays true
        // during the write, so Pause returns only after it, and the player's own save after Pause
        // does not run into this one.
        if (unsaved_ >= saveEvery_ && !file_.empty()) {
            const std::string file = file_;
            lock.unlock();
            SaveLoudnessFile(table_, file);
            unsaved_ = 0;
            lock.lock();
        }
        busy_ = false;
        ++done_;
        changed_.notify_all();
    }
}

} // namespace zarnu
