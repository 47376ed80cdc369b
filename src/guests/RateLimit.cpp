#include "guests/RateLimit.h"

namespace zarnu {

namespace {
constexpr std::chrono::seconds kWindow{1};
constexpr std::size_t kForgetAbove = 1024; // addresses kept before old ones are dropped
} // namespace

bool RateLimit::Allow(const std::string& address, TimePoint now) {
    if (recent_.size() > kForgetAbove)
        Forget(now);
    auto& times = recent_[address];
    while (!times.empty() && now - times.front() >= kWindow)
        times.pop_front();
    // Refused requests count too: a flood stays refused until it pauses.
    if (times.size() >= perSecond_) {
        times.pop_front();
        times.push_back(now);
        return false;
    }
    times.push_back(now);
    return true;
}

void RateLimit::Forget(TimePoint now) {
    for (auto it = recent_.begin(); it != recent_.end();) {
        if (it->second.empty() || now - it->second.back() >= kWindow)
            it = recent_.erase(it);
        else
            ++it;
    }
}

} // namespace zarnu
