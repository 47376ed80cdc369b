#pragma once

#include "library/Playlist.h"
#include "update/FolderMatch.h"

#include <string>
#include <vector>

namespace zarnu {

// An include folder that could not be listed or was empty is most likely a
// drive that is not mounted: its titles are not gone, only out of reach. The
// rebuild keeps them aside, with their votes, instead of dropping them.

// Moves the titles of the previous library that lie below one of the
// unavailable folders (FileName starts with folder + "/") into the dormant
// titles of the new library, in the previous library's order. Left out are a
// title the new library has, a duplicate that the previous library's lookup
// does not find, and one below a subfolder that ExcludeDirs skips (the walk
// would have dropped it had the folder been there).
// Returns the number of titles kept.
std::int32_t KeepDormantTitles(TPlaylist& previous, TPlaylist& next,
                               const std::vector<std::string>& unavailable,
                               const FolderExclusions& exclusions);

} // namespace zarnu
