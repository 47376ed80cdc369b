/*
 * Holds the state the guests' phones show, guarded by mutex_ so that different threads can write
 * and read it. Publish, PublishWishes and RecordVote store a change, raise version_ and call the
 * onChange callback after the lock is released. Readers get a copy with their own vote and wish
 * filled in; ReadNewer gives one only when the version differs from the caller's.
 */
#include "guests/GuestBoard.h"

#include <cstdlib>

namespace zarnu {

namespace {

bool SameTitles(const GuestTitle& a, const GuestTitle& b) {
    return a.title == b.title && a.rating == b.rating;
}

// Whether the phones would show anything else but the position.
bool SameButElapsed(const GuestStatus& a, const GuestStatus& b) {
    // A field of GuestStatus that is not compared here does not trigger a push by itself. The
    // sizes are compared before the loop, which indexes both lists.
    if (a.run != b.run || !SameTitles(a.current, b.current) || a.length != b.length ||
        a.paused != b.paused || a.coverFile != b.coverFile || a.recent.size() != b.recent.size())
        return false;
    for (std::size_t i = 0; i < a.recent.size(); ++i)
        if (!SameTitles(a.recent[i], b.recent[i]))
            return false;
    return true;
}

} // namespace

void GuestBoard::SetOnChange(std::function<void()> onChange) {
    std::lock_guard lock(mutex_);
    onChange_ = std::move(onChange);
}

// Takes mutex_ itself, so it must be called without it. The callback runs on a copy outside the
// lock and may read the board; a call already under way can still use the old callback after
// SetOnChange has replaced it.
void GuestBoard::Changed() {
    std::function<void()> onChange;
    {
        std::lock_guard lock(mutex_);
        onChange = onChange_;
    }
    if (onChange)
        onChange();
}

void GuestBoard::Publish(const GuestStatus& status) {
    bool changed;
    {
        std::lock_guard lock(mutex_);
        // Votes belong to one run, so a new run id drops them.
        if (status.run != status_.run) {
            byGuest_.clear();
            byAddress_.clear();
        }
        // Measured from the last pushed position, not the last published one, so small moves add
        // up until they reach kElapsedStep. It must be worked out before status_ is overwritten.
        changed = !SameButElapsed(status, status_) ||
                  std::abs(status.elapsed - pushedElapsed_) >= kElapsedStep;
        // Stored even without a push, so Read sees the latest position.
        status_ = status;
        // The shared copy carries no guest's vote; ReadLocked fills it in per reader.
        status_.myVote = 0;
        if (changed) {
            ++version_;
            pushedElapsed_ = status.elapsed;
        }
    }
    if (changed)
        Changed();
}

void GuestBoard::PublishWishes(const GuestWishes& wishes) {
    {
        std::lock_guard lock(mutex_);
        wishesOn_ = wishes.On();
        wishes_ = wishes.Waiting();
        wishByGuest_ = wishes.ByGuest();
        wishByAddress_ = wishes.ByAddress();
        // Raised without a comparison, so publishing the same wishes again also counts as a
        // change.
        ++version_;
    }
    Changed();
}

std::string GuestBoard::CoverFile() const {
    std::lock_guard lock(mutex_);
    return status_.coverFile;
}

void GuestBoard::RecordVote(std::uint64_t run, const std::string& guest, const std::string& address,
                            int vote) {
    {
        std::lock_guard lock(mutex_);
        // A vote that arrives after the next run was published is dropped.
        if (run != status_.run)
            return;
        // emplace keeps an existing entry, so the first vote stands.
        byGuest_.emplace(guest, vote);
        byAddress_.emplace(address, vote);
        ++version_;
    }
    Changed();
}

// The caller must hold mutex_. The browser's entry wins, and the address is asked only when the
// browser has none.
GuestStatus GuestBoard::ReadLocked(const std::string& guest, const std::string& address) const {
    GuestStatus s = status_;
    s.wishesOn = wishesOn_;
    s.wishes = wishes_;
    if (auto it = wishByGuest_.find(guest); it != wishByGuest_.end())
        s.myWish = it->second;
    else if (auto at = wishByAddress_.find(address); at != wishByAddress_.end())
        s.myWish = at->second;
    if (auto it = byGuest_.find(guest); it != byGuest_.end())
        s.myVote = it->second;
    else if (auto at = byAddress_.find(address); at != byAddress_.end())
        s.myVote = at->second;
    return s;
}

GuestStatus GuestBoard::Read(const std::string& guest, const std::string& address) const {
    std::lock_guard lock(mutex_);
    return ReadLocked(guest, address);
}

std::optional<GuestStatus> GuestBoard::ReadNewer(const std::string& guest,
                                                 const std::string& address,
                                                 std::uint64_t& version) const {
    std::lock_guard lock(mutex_);
    // Tests for inequality, not for a lower number, so any other value gets the current status.
    if (version == version_)
        return std::nullopt;
    // Updated under the same lock as the copy, so the caller's version matches the status it
    // receives.
    version = version_;
    return ReadLocked(guest, address);
}

} // namespace zarnu
