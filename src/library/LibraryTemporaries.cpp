/*
 * Names the library's backup by appending a suffix and clears stale temporaries for both the
 * library and that backup.
 */
#include "library/LibraryTemporaries.h"

#include "util/File.h"

namespace zarnu {

std::string LibraryBackupName(const std::string& fileName) {
    return fileName + ".bak";
}

void RemoveStaleLibraryTemporaries(const std::string& fileName) {
    RemoveStaleTemporaryFiles(fileName);
    RemoveStaleTemporaryFiles(LibraryBackupName(fileName));
}

} // namespace zarnu
