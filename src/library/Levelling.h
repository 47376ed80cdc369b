#pragma once

#include <limits>

namespace zarnu {

// Every title plays at this integrated loudness (EBU R128)...
inline constexpr double kTargetLufs = -18.0;
// ...unless its true peak would then rise above this.
inline constexpr double kPeakCeilingDb = -1.0;

inline constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// What is known of a title's loudness, from its tags or measured; NaN where
// nothing is known.
struct TitleLoudness {
    double lufs = kUnknown;      // integrated loudness; minus infinity: silence
    double peakDb = kUnknown;    // true peak, or the sample peak a tag gives
    double tagGainDb = kUnknown; // a track gain the file carries, to kTargetLufs
};

// The gain that brings the title to kTargetLufs, the tag's before the
// measured loudness, held so that its peak stays at kPeakCeilingDb. Without
// a known peak it only lowers; with nothing known, or for silence, it is 0.
double LevelGainDb(const TitleLoudness& loudness);

} // namespace zarnu
