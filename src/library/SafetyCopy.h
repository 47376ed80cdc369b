#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zarnu {

// A library file that has to be written in place (its folder may not be
// written) is cut for the moment between truncating and the last write; a
// kill there would leave it empty or short. So before each such write the new
// content is first kept whole in the user's state folder, and a later load
// that finds the file damaged or empty takes the copy instead.

// Where the copy of a library file lies: in $XDG_STATE_HOME/zarnu (when that
// is an absolute path), else in ~/.local/state/zarnu, named after a hash of
// the file's absolute path, so that the libraries of several working folders
// never meet. Empty when neither variable gives a folder.
std::string SafetyCopyPath(const std::string& fileName);

// Replaces the copy by data atomically (temporary file, flush, rename),
// creating the state folder when missing. Returns why it could not, or no error.
std::error_code WriteSafetyCopy(const std::string& fileName, std::string_view data);

// The copy's bytes; nothing when there is none or it cannot be read.
std::optional<std::string> ReadSafetyCopy(const std::string& fileName);

// Removes the copy: the file was replaced whole, and an older copy must not
// stand in for it later.
void RemoveSafetyCopy(const std::string& fileName);

} // namespace zarnu
