#pragma once

#include <string>
#include <string_view>

namespace zarnu {

// The value of one entry (such as "XDG_MUSIC_DIR") of the user's folder
// settings (user-dirs.dirs under XDG_CONFIG_HOME, by default ~/.config), with
// $HOME expanded. Empty when the file or the entry is missing, and when the
// entry points at the home folder itself, which is how a folder is switched off.
std::string UserFolder(std::string_view key);

// The home folder ($HOME without trailing "/"), empty when it is not set.
std::string HomeFolder();

// The user's music folder when it is set and exists; empty otherwise.
std::string MusicFolder();

// The folder the folder chooser starts at: the user's music folder, or the
// documents folder when no music folder is set; the home folder when the
// chosen one does not exist or neither is set (empty without a home folder).
std::string PreferredStartFolder();

// The path as a user reads it: "~" for the home folder at its beginning.
std::string WithHomeAsTilde(const std::string& path);

} // namespace zarnu
