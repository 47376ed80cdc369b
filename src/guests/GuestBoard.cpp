#include "guests/GuestBoard.h"

namespace zarnu {

void GuestBoard::Publish(const GuestStatus& status) {
    std::lock_guard lock(mutex_);
    if (status.run != status_.run) {
        byGuest_.clear();
        byAddress_.clear();
    }
    status_ = status;
    status_.myVote = 0;
}

void GuestBoard::RecordVote(std::uint64_t run, const std::string& guest, const std::string& address,
                            int vote) {
    std::lock_guard lock(mutex_);
    if (run != status_.run)
        return;
    byGuest_.emplace(guest, vote);
    byAddress_.emplace(address, vote);
}

GuestStatus GuestBoard::Read(const std::string& guest, const std::string& address) const {
    std::lock_guard lock(mutex_);
    GuestStatus s = status_;
    if (auto it = byGuest_.find(guest); it != byGuest_.end())
        s.myVote = it->second;
    else if (auto at = byAddress_.find(address); at != byAddress_.end())
        s.myVote = at->second;
    return s;
}

} // namespace zarnu
