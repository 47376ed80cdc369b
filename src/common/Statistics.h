#pragma once

#include "library/Playlist.h"

#include <string>
#include <vector>

namespace zarnu {

// " 12 Titel, ca. 1.5 Stunden"
std::string StatusLineText(const TPlaylist& list);
// The 15 lines of the overall statistics. An empty library shows 0.0 as
// each of its four percentages.
std::vector<std::string> StatisticsLines(const TPlaylist& list);

} // namespace zarnu
