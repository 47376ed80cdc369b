#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu {

// A folder the folder chooser lists at the top, before the root.
struct FolderPlace {
    enum class Kind { Home, Music, Media, Root };
    Kind kind = Kind::Root;
    std::string path;
    std::string name; // as the tree shows it
};

// The places a user looks for music in, in this order: the home folder, the
// music folder, the mounted media (MediaFolders) and the root "/". Each
// existing folder once.
std::vector<FolderPlace> ChooserPlaces();

// The folders below the roots where removable media and disks are mounted,
// sorted by name within each root: every folder in a root, but for a folder
// named after the user, which stands for the folders in it (/media/USER/STICK).
// Roots that do not exist give none; hidden names are left out.
std::vector<std::string> MediaFolders(const std::vector<std::string>& roots,
                                      const std::string& user);
// /media, /run/media/USER and /mnt.
std::vector<std::string> DefaultMediaRoots(const std::string& user);
// The login name of the user running the program.
std::string UserName();

// The names of the folders in a folder, hidden ones and links to folders
// included, sorted by name (letter case of A to Z ignored); none when it
// cannot be listed. Only links need a stat: a mount point is known as a
// folder from the listing, so a dead network share does not stall it.
std::vector<std::string> SubfolderNames(const std::string& folder);

// The folder a typed or pasted path names: "~" stands for the home folder,
// the path must be absolute, and it is written as the walk writes paths.
// Nothing when it names no existing folder.
std::optional<std::string> TypedFolder(std::string_view text);

} // namespace zarnu
