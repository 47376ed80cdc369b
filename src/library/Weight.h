#pragma once

#include "library/PlaylistItem.h"

namespace zarnu {

// ItemWeight without branches, for the loops over the whole library: a
// neutral title's 0 / Plays + 1 is exactly 1.0 as well, so one formula and
// one selection cover every case. A rated title without plays (damaged data
// only) counts as played once; a negative count is divided by as it is.
inline double WeightOf(std::int32_t rating, std::int32_t plays) {
    const double average = static_cast<double>(rating) / (plays == 0 ? 1 : plays) + 1.0;
    const double rated = average < 0.0 ? 0.0 : average;
    return rating == NotRated ? 201527.0 : rated;
}

} // namespace zarnu
