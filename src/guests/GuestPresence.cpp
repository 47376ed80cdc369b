#include "guests/GuestPresence.h"

namespace zarnu {

namespace {
// Old entries go this often, not on every call: a vote from each of 60,000
// addresses must not walk the table each time.
constexpr std::chrono::seconds kForgetEvery{10};
} // namespace

void GuestPresence::Seen(const std::string& address, TimePoint now) {
    lastSeen_[address] = now;
    if (now - lastForget_ >= kForgetEvery)
        Forget(now);
}

int GuestPresence::Count(TimePoint now) {
    if (now - lastForget_ >= kForgetEvery)
        Forget(now);
    return static_cast<int>(lastSeen_.size());
}

void GuestPresence::Forget(TimePoint now) {
    lastForget_ = now;
    for (auto it = lastSeen_.begin(); it != lastSeen_.end();)
        it = now - it->second > kWindow ? lastSeen_.erase(it) : std::next(it);
}

} // namespace zarnu
