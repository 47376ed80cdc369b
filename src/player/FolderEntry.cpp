/*
 * Decides whether a chosen folder may join a list, comparing paths in their normal form and
 * reporting duplicates with a notice.
 */
#include "player/FolderEntry.h"

#include "update/FolderMatch.h"
#include "util/FolderPath.h"

#include <algorithm>

namespace zarnu {

FolderEntry ChooseFolderEntry(const std::vector<std::string>& list, std::string_view chosen,
                              bool ignoreCase) {
    FolderEntry entry;
    if (chosen.empty())
        return entry;
    entry.folder = NormalFolderPath(chosen);
    const auto same = [&](const std::string& listed) {
        // Normalised on each comparison, so an entry kept in another spelling still counts as a
        // duplicate; the list itself stays untouched.
        const std::string normal = NormalFolderPath(listed);
        return ignoreCase ? SameIgnoringCase(normal, entry.folder) : normal == entry.folder;
    };
    if (std::any_of(list.begin(), list.end(), same)) {
        entry.outcome = FolderEntry::Outcome::Duplicate;
        entry.notice = "Der Ordner ist schon in der Liste.";
        return entry;
    }
    entry.outcome = FolderEntry::Outcome::Add;
    return entry;
}

} // namespace zarnu
