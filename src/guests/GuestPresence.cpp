#include "guests/GuestPresence.h"

namespace zarnu {

void GuestPresence::Seen(const std::string& address, TimePoint now) {
    lastSeen_[address] = now;
    // Dropping the old ones now and then keeps a flood of addresses from
    // growing the table beyond the window's worth.
    if (now - lastForget_ >= std::chrono::seconds(10))
        Forget(now);
}

int GuestPresence::Count(TimePoint now) {
    Forget(now);
    return static_cast<int>(lastSeen_.size());
}

void GuestPresence::Forget(TimePoint now) {
    lastForget_ = now;
    for (auto it = lastSeen_.begin(); it != lastSeen_.end();)
        it = now - it->second > kWindow ? lastSeen_.erase(it) : std::next(it);
}

} // namespace zarnu
