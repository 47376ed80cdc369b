// zarnu-tool relocate: moves the titles below one folder to another, keeping their votes.
#include "Command.h"
#include "ToolSupport.h"

#include "common/LoadSave.h"
#include "library/LibraryTemporaries.h"
#include "util/File.h"

#include <iostream>

namespace zarnu::tool {
namespace {

constexpr const char* Usage = "relocate [DATEI] ALT NEU";

// "/music/" and "/music" name the same folder; "/" becomes "", so that the
// root's files ("/a.mp3") still begin with folder + "/".
std::string FolderArgument(std::string folder) {
    if (folder.empty())
        throw UsageError("empty folder name; " + UsageText(Usage));
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

int Relocate(const std::vector<std::string>& args) {
    ExpectArgs(args, 2, 3, Usage);
    const std::string fileName = args.size() == 3 ? args[0] : LibraryFileName;
    const std::string from = FolderArgument(args[args.size() - 2]) + "/";
    const std::string to = FolderArgument(args[args.size() - 1]) + "/";

    const InstanceLock lock = LockLibrary(fileName);
    // Runs killed before left their temporary copies.
    RemoveStaleLibraryTemporaries(fileName);
    const TPlaylist old = LoadLibrary(fileName);
    // Rebuilt from scratch in array order: the path index must match the new
    // paths. When a moved path meets one already present, the title that comes
    // first in the array stays and the later one is dropped (AddItem's rule).
    TPlaylist moved;
    std::int32_t relocated = 0;
    for (std::int32_t i = 0; i < old.Count(); ++i) {
        TPlaylistItem r = *old.GetItem(i);
        // Whole path components only: "/music" holds "/music/a.mp3", not "/musicx/a.mp3".
        if (r.FileName.size() > from.size() && r.FileName.compare(0, from.size(), from) == 0) {
            r.FileName = to + r.FileName.substr(from.size());
            ++relocated;
        }
        moved.AddItem(r);
    }
    if (relocated == 0) {
        std::cout << "0 titles relocated\n";
        return 0; // the file stays untouched
    }

    CheckWritable(fileName);
    // Written as the library file is, so a kill never leaves half a copy.
    ReplaceFileContentOrThrow(LibraryBackupName(fileName), ReadWholeFile(fileName));
    SaveLibrary(moved, fileName);
    std::cout << relocated << " titles relocated\n";
    if (const std::int32_t dropped = old.Count() - moved.Count(); dropped > 0)
        std::cerr << "zarnu-tool: " << dropped
                  << " titles dropped: their new path was already in the library"
                  << " (the previous file is " << fileName << ".bak)\n";
    return 0;
}

const CommandRegistrar registrar(
    {"relocate", "relocate [DATEI] ALT NEU     Titel unter Ordner ALT nach NEU (behält DATEI.bak)",
     Relocate});

} // namespace
} // namespace zarnu::tool
