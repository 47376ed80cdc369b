#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

namespace zarnu {

// The guests seen lately, one per network address: a third of them must vote
// a title down before the guests skip it. Not thread-safe.
class GuestPresence {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::minutes kWindow{10};

    void Seen(const std::string& address, TimePoint now);
    // The addresses seen within the window before now (give or take the ten
    // seconds between clean-ups).
    int Count(TimePoint now);

  private:
    void Forget(TimePoint now);

    std::unordered_map<std::string, TimePoint> lastSeen_;
    TimePoint lastForget_{};
};

} // namespace zarnu
