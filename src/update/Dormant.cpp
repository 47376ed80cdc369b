#include "update/Dormant.h"

#include <algorithm>
#include <string_view>

namespace zarnu {

namespace {

// True when a folder between the include folder (prefix, with its "/") and
// the file is excluded. The include folder itself is not: the walk checks it
// before it tries to list it.
bool BelowExcludedFolder(std::string_view path, std::size_t prefix,
                         const FolderExclusions& exclusions) {
    if (exclusions.Empty())
        return false;
    for (std::size_t slash = path.find('/', prefix); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        if (exclusions.Matches(path.substr(0, slash)))
            return true;
    }
    return false;
}

} // namespace

std::int32_t KeepDormantTitles(TPlaylist& previous, TPlaylist& next,
                               const std::vector<std::string>& unavailable,
                               const FolderExclusions& exclusions) {
    if (unavailable.empty())
        return 0;
    std::vector<std::string> prefixes;
    for (const std::string& folder : unavailable)
        prefixes.push_back(folder + "/");

    std::int32_t kept = 0;
    for (std::int32_t p = 0; p < previous.Count(); ++p) {
        TPlaylistItem& item = *previous.GetItem(p);
        const std::string& path = item.FileName;
        const auto below =
            std::find_if(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                return path.size() > prefix.size() && path.starts_with(prefix);
            });
        if (below == prefixes.end())
            continue;
        // A title met by the walk after all (through another include folder)
        // lives on in the new library; its previous record may be hollow.
        if (next.FindItem(path) >= 0 || previous.FindItem(path) != p)
            continue;
        if (BelowExcludedFolder(path, below->size(), exclusions))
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
