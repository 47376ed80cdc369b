#include "update/Dormant.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace zarnu {

namespace {

bool Below(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() + 1 && path.starts_with(folder) &&
           path[folder.size()] == '/';
}

bool BelowAny(std::string_view path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return Below(path, folder); });
}

// True when a folder on the file's path, from the first below the root on,
// is one of the exclusions.
bool BelowExcluded(std::string_view path, const FolderExclusions& exclusions) {
    if (exclusions.Empty())
        return false;
    for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        if (exclusions.Matches(path.substr(0, slash)))
            return true;
    }
    return false;
}

std::string_view FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

class DropRule {
  public:
    DropRule(const FolderScan& scan, const std::vector<std::string>& includes,
             const FolderExclusions& exclusions, const ReleasedFolders& released)
        : scan_(scan), includes_(includes), exclusions_(exclusions),
          releasedIncludes_(released.includes), releasedExclusions_(released.exclusions) {
        for (const UnreadableFolder& folder : scan.UnreadableFolders())
            unreadable_.insert(folder.path);
    }

    bool Drops(std::string_view path) const {
        const std::string folder(FolderOf(path));
        // Whatever path else led there, the walk did not see what it holds.
        if (unreadable_.contains(folder))
            return false;
        if (scan_.ListedFolders().contains(folder))
            return true;
        if (BelowAny(path, scan_.RepeatedFolders()))
            return true;
        const bool unwanted = !BelowAny(path, includes_) || BelowExcluded(path, exclusions_);
        return unwanted &&
               (BelowAny(path, releasedIncludes_) || BelowExcluded(path, releasedExclusions_));
    }

  private:
    const FolderScan& scan_;
    const std::vector<std::string>& includes_;
    const FolderExclusions& exclusions_;
    const std::vector<std::string>& releasedIncludes_;
    FolderExclusions releasedExclusions_;
    std::unordered_set<std::string> unreadable_;
};

} // namespace

std::int32_t KeepDormantTitles(TPlaylist& previous, TPlaylist& next, const FolderScan& scan,
                               const std::vector<std::string>& includes,
                               const FolderExclusions& exclusions,
                               const ReleasedFolders& released) {
    const DropRule rule(scan, includes, exclusions, released);
    std::int32_t kept = 0;
    for (std::int32_t p = 0; p < previous.Count(); ++p) {
        TPlaylistItem& item = *previous.GetItem(p);
        const std::string& path = item.FileName;
        // A title met by the walk lives on in the new library; its previous
        // record may be hollow.
        if (next.FindItem(path) >= 0 || previous.FindItem(path) != p)
            continue;
        if (rule.Drops(path))
            continue;
        // The key stays, for the lookups of the titles after this one.
        TPlaylistItem record = std::move(item);
        item.FileName = record.FileName;
        next.AddDormant(std::move(record));
        ++kept;
    }
    return kept;
}

} // namespace zarnu
