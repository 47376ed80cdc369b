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
// it and not the title's file (the file is gone indeed). A folder the walk
// reached again under another path (a link, an include folder listed twice
// or inside another) counts as the folder it was entered as: a file below it
// is looked for there. Every other title (its folder, or a folder above it,
// unlistable, empty or missing, as a drive not mounted; outside every include
// folder or inside an excluded one, as after a lost configuration) is kept
// aside as a dormant title with its votes.
//
// A stored title whose file the walk met under another path (through a link,
// or in the walk's spelling of a hand-written path) is that title: when the
// walk found no record there, the met title takes the stored path and votes;
// otherwise the stored one is kept aside if it has votes.

// Moves the titles of the previous library that the walk did not meet into
// the dormant titles of the new library, in the previous library's order, by
// the rules above, and gives titles met under another path their stored
// records. Also dropped: a title outside every include folder or inside an
// excluded one that lies below a released folder. Left out are a title the
// new library has and a duplicate that the previous library's lookup does not
// find. met[p] tells that the walk met the title at p, whose record is in
// next. Returns the number of titles kept aside.
std::int32_t KeepDormantTitles(TPlaylist& previous, TPlaylist& next, const FolderScan& scan,
                               const std::vector<std::string>& includes,
                               const FolderExclusions& exclusions, const ReleasedFolders& released,
                               const std::vector<bool>& met);

} // namespace zarnu
