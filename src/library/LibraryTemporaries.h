#pragma once

#include <string>

namespace zarnu {

// The copy of the previous library file that `zarnu-tool relocate` keeps beside it.
std::string LibraryBackupName(const std::string& fileName);

// Removes the temporary files that writes of the library file and of its
// backup copy left behind when they were cut short (a kill during a save or
// a relocation). Only for the holder of the library's instance lock.
void RemoveStaleLibraryTemporaries(const std::string& fileName);

} // namespace zarnu
