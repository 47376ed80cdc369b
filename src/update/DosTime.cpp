/*
 * Packs a moment, as the local clock shows it, into one 32-bit number; another time zone can give
 * the same moment another value.
 */
#include "update/DosTime.h"

namespace zarnu {

std::int32_t ToDosDateTime(std::time_t time) {
    bool clamped = false;
    return ToDosDateTime(time, clamped);
}

std::int32_t ToDosDateTime(std::time_t time, bool& clamped) {
    // Set ahead of the early returns, which all mean a clamped time.
    clamped = true;
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return static_cast<std::int32_t>(time < 0 ? kDosTimeMin : kDosTimeMax);
    const int year = local.tm_year + 1900;
    if (year < 1980)
        return static_cast<std::int32_t>(kDosTimeMin);
    if (year > 2107)
        return static_cast<std::int32_t>(kDosTimeMax);
    clamped = false;
    // tm_mon counts from 0: 5 March 2024 gives 44 << 9 | 3 << 5 | 5 = 0x5865.
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) |
                                                 local.tm_mday);
    // A leap second (60) still fits the five bits of seconds / 2.
    const auto clock = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                                  (local.tm_sec / 2));
    // From 2044 on the top bit is set and the result is negative.
    return static_cast<std::int32_t>((date << 16) | clock);
}

} // namespace zarnu
