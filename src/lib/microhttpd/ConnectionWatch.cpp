/*
 * Keeps a clock for each open connection and shuts down sockets whose time has run out. The
 * server's notifications add, remove and restamp entries, while a thread of its own scans them at
 * a fixed tick; mutex_ guards the map and stop_ between the two. An entry moves between request
 * time, idle time and waiting, and waiting suspends its deadline.
 */
#include "lib/microhttpd/ConnectionWatch.h"

#include <algorithm>
#include <sys/socket.h>

namespace zarnu::mhd {

ConnectionWatch::ConnectionWatch(std::chrono::milliseconds limit, std::chrono::milliseconds idle,
                                 std::size_t capacity)
    : limit_(limit), idle_(idle), capacity_(capacity), thread_([this] { Run(); }) {}

ConnectionWatch::~ConnectionWatch() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Called with mutex_ held, by MakeRoom and Run.
void ConnectionWatch::Cut(Entry& entry) {
    // Shutting the socket down (not closing it) makes the server see the end
    // of the connection and close it itself; the entry stays until then, so
    // the descriptor cannot have been reused.
    if (!entry.cut)
        shutdown(entry.fd, SHUT_RDWR);
    entry.cut = true;
}

void ConnectionWatch::Opened(const void* connection, int fd) {
    std::lock_guard lock(mutex_);
    entries_[connection] = Entry{fd, Clock::now()};
    MakeRoom();
}

// Entries already cut no longer count as live, so each newcomer beyond the capacity costs at most
// one connection. If all live ones are waiting, none is cut.
void ConnectionWatch::MakeRoom() {
    std::size_t live = 0;
    for (const auto& [connection, entry] : entries_)
        live += !entry.cut;
    if (live <= capacity_)
        return;
    Entry* oldest = nullptr;
    for (auto& [connection, entry] : entries_)
        if (!entry.cut && !entry.waiting && (!oldest || entry.since < oldest->since))
            oldest = &entry;
    if (oldest)
        Cut(*oldest);
}

void ConnectionWatch::Closed(const void* connection) {
    std::lock_guard lock(mutex_);
    entries_.erase(connection);
}

// Only an idle connection gets a fresh clock; the first request is timed from Opened.
void ConnectionWatch::Began(const void* connection) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(connection); it != entries_.end() && it->second.idle) {
        it->second.idle = false;
        it->second.since = Clock::now();
    }
}

void ConnectionWatch::Restart(const void* connection) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(connection); it != entries_.end()) {
        it->second.since = Clock::now();
        it->second.waiting = false;
        it->second.idle = true;
    }
}

void ConnectionWatch::SetWaiting(const void* connection, bool waiting) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(connection); it != entries_.end()) {
        it->second.waiting = waiting;
        // Restamped both ways, so time spent waiting is not charged to the client afterwards.
        it->second.since = Clock::now();
    }
}

void ConnectionWatch::Run() {
    // A tenth of the shorter limit: 10 s and 3 s give 300 ms. A cut may thus come about one tick
    // late.
    const auto tick = std::clamp(std::min(limit_, idle_) / 10, std::chrono::milliseconds(10),
                                 std::chrono::milliseconds(500));
    std::unique_lock lock(mutex_);
    // The lock is released while sleeping and held during the scan.
    while (!wake_.wait_for(lock, tick, [this] { return stop_; })) {
        const auto now = Clock::now();
        for (auto& [connection, entry] : entries_)
            if (!entry.waiting && now - entry.since > (entry.idle ? idle_ : limit_))
                Cut(entry);
    }
}

} // namespace zarnu::mhd
