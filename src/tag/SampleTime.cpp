#include "tag/SampleTime.h"

#include <limits>

namespace zarnu::tag {

std::optional<std::int64_t> SamplesToMs(std::int64_t samples, std::int64_t rate) noexcept {
    constexpr std::int64_t kMaxMs = std::numeric_limits<std::int32_t>::max();
    if (samples <= 0 || rate <= 0)
        return std::nullopt;
    const std::int64_t seconds = samples / rate;
    if (seconds > kMaxMs / 1000)
        return std::nullopt;
    // The remainder is below the rate, so its product stays far inside 64 bits.
    const std::int64_t ms = seconds * 1000 + samples % rate * 1000 / rate;
    if (ms > kMaxMs)
        return std::nullopt;
    return ms;
}

} // namespace zarnu::tag
