#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

namespace zarnu {

// At most `perSecond` requests from one address in any second.
class RateLimit {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit RateLimit(std::size_t perSecond) : perSecond_(perSecond) {}

    // Counts the request and says whether it may be answered.
    bool Allow(const std::string& address, TimePoint now);

  private:
    void Forget(TimePoint now);

    std::size_t perSecond_;
    std::unordered_map<std::string, std::deque<TimePoint>> recent_;
};

} // namespace zarnu
