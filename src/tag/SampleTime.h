#pragma once

#include <cstdint>
#include <optional>

namespace zarnu::tag {

// The play length of a number of samples at a rate, in milliseconds and
// rounded down, worked out without overflow: nothing when the count or the
// rate is not positive or the length does not fit a signed 32-bit number of
// milliseconds (about 24.8 days), which no real title reaches and a damaged
// or hostile header easily claims.
std::optional<std::int64_t> SamplesToMs(std::int64_t samples, std::int64_t rate) noexcept;

} // namespace zarnu::tag
