#pragma once

#include "library/Playlist.h"
#include "util/InstanceLock.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace zarnu::tool {

// A command line that does not fit the command: main prints the message and
// exits with status 2 (other failures exit with 1).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "Aufruf: zarnu-tool USAGE": the start of every usage message. Only the
// usage and help texts speak German; scripts match the other messages.
std::string UsageText(const std::string& usage);

// Throws UsageError UsageText(usage) unless min <= args.size() <= max.
void ExpectArgs(const std::vector<std::string>& args, std::size_t min, std::size_t max,
                const std::string& usage);

// Loads a library file. Unlike TPlaylist::LoadFromFile, which quietly leaves
// the library empty, a file that does not exist or cannot be opened is an
// error: "cannot open FILE: reason". A cut file whose safety copy was taken
// says so on standard error.
TPlaylist LoadLibrary(const std::string& fileName);

// Loads the library file that a command is about to write into list: a
// missing one gives an empty library, one that is there but cannot be read
// throws "cannot read FILE: reason" (writing it would wipe its votes).
void LoadLibraryToWrite(TPlaylist& list, const std::string& fileName);

// Takes the lock that the jukebox holds while it runs in the folder of the
// library file, for as long as the result lives: throws when it runs there,
// and when the lock cannot be taken at all (nothing may be written then).
InstanceLock LockLibrary(const std::string& fileName);

// Throws "cannot write FILE: reason" when the file or its folder is not
// writable, and "cannot read FILE: reason" when the file is there but
// cannot be read.
void CheckWritable(const std::string& fileName);

// Saves a library file, first making sure it can be written: SaveToFile skips
// an unwritable file or folder silently, which a tool must not. A file there
// now that loads with damage is kept as FILE.damaged first.
void SaveLibrary(const TPlaylist& list, const std::string& fileName);

// The whole content of a text file, or of standard input for "-".
std::string ReadInputFile(const std::string& fileName);

} // namespace zarnu::tool
