#pragma once

#include "update/FolderMatch.h"
#include "update/UnreadableFolder.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zarnu {

// One accepted audio file as the folder listing shows it.
struct FoundFile {
    std::string fileName;      // folder + "/" + name
    std::string ext;           // the extension with its dot, ASCII letters in lower case
    std::int32_t fileTime = 0; // packed DOS date and time of the modification, local time
    bool timeClamped = false;  // the time lies outside the DOS range: fileTime is one of its ends
    std::int32_t fileSize = 0; // low 32 bits of the size
    bool regular = true;       // a plain file once links are followed; nothing else is opened
};

struct ScanCounters {
    std::int32_t folders = 0;
    std::int32_t excluded = 0;
    std::int32_t loops = 0; // folders not entered again: reached before by another path
    std::int32_t unlistable = 0;
    std::int32_t vanished = 0;
};

// The lower-case extension of a name when it is one of the audio extensions
// (".mp3", ".ogg", ".wma", ".wav", ".mp2", ".flac", ".opus", ".oga", ".m4a",
// ".m4b", ".aif", ".aiff"), otherwise empty.
std::string AudioExtension(std::string_view name);

// The depth-first walk of ScanDir, one accepted file at a time: a folder's
// entries in the order the listing delivers them, each subfolder walked where
// its entry was met. The walk keeps its own stack of folders instead of
// recursing, so no tree is too deep for it. A folder (device and inode) is
// entered once, under the first path that leads to it, for all Start calls
// of one FolderScan: a link back up (a loop), a link to a folder walked
// elsewhere and an include folder inside another add nothing again.
class FolderScan {
  public:
    explicit FolderScan(const FolderExclusions& exclusions);
    ~FolderScan();
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // What Start found at the folder itself.
    enum class Opening {
        Listed,     // it has entries, which the walk goes through
        Empty,      // listed, but nothing in it besides "." and ".." (as an unmounted mount point)
        Unlistable, // absent or no folder
        Unreadable, // opening or listing it failed (see UnreadableFolder); what was listed is
                    // walked
        Excluded,   // named in ExcludeDirs
        Repeated,   // entered before under another path
    };

    // Begins the walk of one folder; an excluded, unlistable or unopenable folder gives no files.
    Opening Start(const std::string& folder);
    // The next accepted file of the walk; false once the folder is done.
    bool Next(FoundFile& file);

    const ScanCounters& Counters() const { return counters_; }
    // The folders that were listed whole, held entries and whose entries
    // could all be read: a file missing from one of them is gone indeed.
    const std::unordered_set<std::string>& ListedFolders() const { return listed_; }
    // Every folder the walk entered, in walk order.
    const std::vector<std::string>& EnteredFolders() const { return walked_; }
    // The folders that could not be read wholly, each once, in walk order.
    const std::vector<UnreadableFolder>& UnreadableFolders() const { return unreadable_; }
    // A path that led to a folder entered before, and the path it was
    // entered under (the same text for an include folder listed twice or
    // inside another): a file below `path` was met below `entered`.
    struct Alias {
        std::string path;
        std::string entered;
    };
    const std::vector<Alias>& RepeatedFolders() const { return repeated_; }

  private:
    struct Frame;
    Opening Enter(std::string path, int parentFd, const char* name);
    void Pop();
    Opening Unopenable(std::string path, int error);
    // An entry whose stat failed: gone, or a failure to read its folder.
    void EntryFailed(Frame& frame, int error);
    void MarkUnreadable(Frame& frame, int error);

    const FolderExclusions& exclusions_;
    std::vector<std::unique_ptr<Frame>> stack_;
    std::map<std::pair<dev_t, ino_t>, std::string> entered_; // the path each was entered under
    std::unordered_set<std::string> listed_;
    std::vector<std::string> walked_;
    std::vector<Alias> repeated_;
    std::vector<UnreadableFolder> unreadable_;
    ScanCounters counters_;
};

} // namespace zarnu
