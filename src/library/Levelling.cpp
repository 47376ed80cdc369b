#include "library/Levelling.h"

#include <algorithm>
#include <cmath>

namespace zarnu {

double LevelGainDb(const TitleLoudness& loudness) {
    double gain = 0;
    if (std::isfinite(loudness.tagGainDb))
        gain = loudness.tagGainDb;
    else if (std::isfinite(loudness.lufs))
        gain = kTargetLufs - loudness.lufs;
    else
        return 0;
    if (std::isfinite(loudness.peakDb))
        return std::min(gain, kPeakCeilingDb - loudness.peakDb);
    // A peak of minus infinity is silence, where no gain changes anything.
    return std::isnan(loudness.peakDb) ? std::min(gain, 0.0) : 0.0;
}

} // namespace zarnu
