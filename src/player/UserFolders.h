#pragma once

#include <string>
#include <string_view>

namespace zarnu {

// The value of one entry (such as "XDG_MUSIC_DIR") of the user's folder
// settings (user-dirs.dirs under XDG_CONFIG_HOME, by default ~/.config), with
// $HOME expanded. Empty when the file or the entry is missing, and when the
// entry points at the home folder itself, which is how a folder is switched off.
std::string UserFolder(std::string_view key);

// The folder the folder chooser starts at: the user's music folder, or the
// documents folder when no music folder is set; empty when the chosen one
// does not exist.
std::string PreferredStartFolder();

} // namespace zarnu
