#include "lib/microhttpd/ConnectionWatch.h"

#include <algorithm>
#include <sys/socket.h>

namespace zarnu::mhd {

ConnectionWatch::ConnectionWatch(std::chrono::milliseconds limit)
    : limit_(limit), thread_([this] { Run(); }) {}

ConnectionWatch::~ConnectionWatch() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ConnectionWatch::Opened(const void* connection, int fd) {
    std::lock_guard lock(mutex_);
    entries_[connection] = Entry{fd, Clock::now()};
}

void ConnectionWatch::Closed(const void* connection) {
    std::lock_guard lock(mutex_);
    entries_.erase(connection);
}

void ConnectionWatch::Restart(const void* connection) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(connection); it != entries_.end())
        it->second.since = Clock::now();
}

void ConnectionWatch::SetWaiting(const void* connection, bool waiting) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(connection); it != entries_.end()) {
        it->second.waiting = waiting;
        it->second.since = Clock::now();
    }
}

void ConnectionWatch::Run() {
    const auto tick =
        std::clamp(limit_ / 10, std::chrono::milliseconds(10), std::chrono::milliseconds(500));
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, tick, [this] { return stop_; })) {
        const auto now = Clock::now();
        for (auto& [connection, entry] : entries_) {
            // Shutting the socket down (not closing it) makes the server see
            // the end of the connection and close it itself; the entry stays
            // until then, so the descriptor cannot have been reused.
            if (!entry.waiting && now - entry.since > limit_)
                shutdown(entry.fd, SHUT_RDWR);
        }
    }
}

} // namespace zarnu::mhd
