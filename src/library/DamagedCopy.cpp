/*
 * Reads the whole file into memory before the copy beside it is replaced; a FileError comes back
 * as its code.
 */
#include "library/DamagedCopy.h"

#include "util/File.h"

namespace zarnu {

std::string DamagedCopyName(const std::string& fileName) {
    return fileName + ".damaged";
}

std::error_code KeepDamagedCopy(const std::string& fileName) {
    try {
        return TryReplaceFileContent(DamagedCopyName(fileName), ReadWholeFile(fileName));
    } catch (const FileError& e) {
        return e.code();
    }
}

} // namespace zarnu
