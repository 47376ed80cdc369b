#pragma once

#include <cstdint>
#include <ctime>

namespace zarnu {

// Earliest and latest moments a packed DOS date and time can hold:
// 1980-01-01 00:00:00 and 2107-12-31 23:59:58.
inline constexpr std::uint32_t kDosTimeMin = 0x00210000u;
inline constexpr std::uint32_t kDosTimeMax = 0xFF9FBF7Du;

// A file time as the library stores it: local time, date in the high 16 bits
// (years since 1980, month, day), time in the low 16 (hours, minutes,
// seconds / 2). Times outside the DOS range are clamped to its ends.
std::int32_t ToDosDateTime(std::time_t time);
// The same, telling whether the time was clamped: then the stored time no
// longer tells one moment of the file from another.
std::int32_t ToDosDateTime(std::time_t time, bool& clamped);

} // namespace zarnu
