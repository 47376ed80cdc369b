#pragma once

#include "library/Playlist.h"
#include "update/FolderMatch.h"
#include "update/FolderScan.h"
#include "update/ReleasedFolders.h"

#include <string>
#include <vector>

namespace zarnu {

// Titles leave the library only by the user's own act. A title the walk did
// not meet is dropped only when the walk listed its folder, found entries in
// it and not the title's file (the file is gone indeed), or when the folder
// was reached under another path. Every other one (its folder, or a folder
// above it, unlistable, empty or missing, as a drive not mounted; outside
// every include folder or inside an excluded one, as after a lost
// configuration) is kept aside as a dormant title with its votes.

// Moves the titles of the previous library that the walk did not meet into
// the dormant titles of the new library, in the previous library's order, by
// the rule above. Also dropped: a title outside every include folder or inside
// an excluded one that lies below a released folder. Left out are a title the
// new library has and a duplicate that the previous library's lookup does not
// find. Returns the number of titles kept.
std::int32_t KeepDormantTitles(TPlaylist& previous, TPlaylist& next, const FolderScan& scan,
                               const std::vector<std::string>& includes,
                               const FolderExclusions& exclusions, const ReleasedFolders& released);

} // namespace zarnu
