#include "update/Dormant.h"

#include "util/FolderPath.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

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

// The path under which this walk met, or would have met, a stored title: its
// path in the walk's spelling, and below a folder the walk reached again
// under another path, the same file below the path the folder was entered
// under, as often as folders nest that way.
class WalkPaths {
  public:
    WalkPaths(const std::vector<FolderScan::Alias>& aliases, const TPlaylist& next) : next_(next) {
        for (const FolderScan::Alias& alias : aliases)
            if (alias.path != alias.entered)
                aliases_.push_back(&alias);
    }

    std::string Of(std::string_view stored) const {
        std::string path = NormalFolderPath(stored);
        // Each step leaves a folder reached again for the one walked; the
        // bound ends a round of links pointing at each other.
        for (std::size_t step = 0; step < aliases_.size() && next_.FindItem(path) < 0; ++step) {
            const FolderScan::Alias* deepest = nullptr;
            for (const FolderScan::Alias* alias : aliases_)
                if (Below(path, alias->path) &&
                    (deepest == nullptr || alias->path.size() > deepest->path.size()))
                    deepest = alias;
            if (deepest == nullptr)
                break;
            path = deepest->entered + path.substr(deepest->path.size());
        }
        return path;
    }

  private:
    const TPlaylist& next_;
    std::vector<const FolderScan::Alias*> aliases_;
};

class DropRule {
  public:
    DropRule(const FolderScan& scan, const std::vector<std::string>& includes,
             const FolderExclusions& exclusions, const ReleasedFolders& released)
        : scan_(scan), includes_(includes), exclusions_(exclusions),
          releasedIncludes_(released.includes), releasedExclusions_(released.exclusions) {
        for (const UnreadableFolder& folder : scan.UnreadableFolders())
            unreadable_.insert(folder.path);
    }

    // `walkPath` is where the walk would have met the file of `path`.
    bool Drops(std::string_view path, std::string_view walkPath) const {
        const std::string folder(FolderOf(walkPath));
        // Whatever path else led there, the walk did not see what it holds.
        if (unreadable_.contains(folder) || unreadable_.contains(std::string(FolderOf(path))))
            return false;
        if (scan_.ListedFolders().contains(folder))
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

// The stored votes go to the title the walk met as a new one under another
// path, and so does the stored path: it stays the title's path whichever
// path the walk takes first, and the file's title, length, time and size
// are those just read.
void TakeOver(TPlaylistItem& met, const TPlaylistItem& stored) {
    met.FileName = NormalFolderPath(stored.FileName);
    met.Rating = stored.Rating;
    met.Plays = stored.Plays;
    UpdateItemTexts(met);
}

} // namespace

std::int32_t KeepDormantTitles(TPlaylist& previous, TPlaylist& next, const FolderScan& scan,
                               const std::vector<std::string>& includes,
                               const FolderExclusions& exclusions, const ReleasedFolders& released,
                               const std::vector<bool>& walkMet) {
    const DropRule rule(scan, includes, exclusions, released);
    const WalkPaths walkPaths(scan.RepeatedFolders(), next);
    std::vector<std::pair<std::int32_t, std::int32_t>> takeOvers; // (met, previous)
    std::unordered_set<std::int32_t> taken;
    std::int32_t kept = 0;
    for (std::int32_t p = 0; p < previous.Count(); ++p) {
        if (static_cast<std::size_t>(p) < walkMet.size() && walkMet[static_cast<std::size_t>(p)])
            continue; // its path is in next: the lookups below would say so, at a cost
        TPlaylistItem& item = *previous.GetItem(p);
        const std::string& path = item.FileName;
        // A title met by the walk lives on in the new library; its previous
        // record may be hollow.
        if (next.FindItem(path) >= 0 || previous.FindItem(path) != p)
            continue;
        const std::string walkPath = walkPaths.Of(path);
        if (const std::int32_t met = next.FindItem(walkPath); met >= 0) {
            // Met under another path: a new title there takes this one over;
            // one with a record of its own keeps it, and this one's votes are
            // kept aside.
            if (previous.FindItem(walkPath) < 0 && taken.insert(met).second) {
                takeOvers.emplace_back(met, p);
                continue;
            }
            if (item.Rating == NotRated)
                continue;
        } else if (rule.Drops(path, walkPath)) {
            continue;
        }
        // The key stays, for the lookups of the titles after this one: the
        // moved-from record gets its name back, all that the lookups read.
        TPlaylistItem record = std::move(item);
        item.FileName = record.FileName; // NOLINT(bugprone-use-after-move)
        next.AddDormant(std::move(record));
        ++kept;
    }
    if (takeOvers.empty())
        return kept;
    for (const auto& [met, p] : takeOvers) {
        TakeOver(*next.GetItem(met), *previous.GetItem(p));
    }
    next.RebuildPathIndex();
    return kept;
}

} // namespace zarnu
