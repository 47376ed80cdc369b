/*
 * Gathers the folders a chooser offers as starting points, lists subfolders and turns typed text
 * into an existing folder. ChooserPlaces joins the home, music, media and root folders; its media
 * come from MediaFolders, which reads each mount root through SubfolderNames. Results are not
 * cached here, so each call looks at the file system afresh. Folders that are missing or cannot be
 * read drop out without an error.
 */
#include "player/FolderPlaces.h"

#include "player/UserFolders.h"
#include "util/FolderPath.h"
#include "util/UserAccount.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace zarnu {

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    // The error_code overload reports a failure as false where the other one would throw.
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

char LowerAZ(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letter case decides only between names that are otherwise equal: "Pop" comes before "rock", and
// "Rock" before "rock". The final byte comparison keeps the order the same however the folder was
// read.
bool NameBefore(const std::string& a, const std::string& b) {
    const auto lower = [](char x, char y) { return LowerAZ(x) < LowerAZ(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lower))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lower))
        return false;
    return a < b;
}

bool IsFolderEntry(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_DIR)
        return true;
    // Some file systems leave the type unknown, so those entries need the stat as well. It follows
    // links: a link to a folder counts, a dangling one fails and is left out.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    const std::string path =
        folder == "/" ? "/" + std::string(entry.d_name) : folder + "/" + entry.d_name;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::vector<std::string> SubfolderNames(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        // This view points into the entry, which the next readdir may overwrite; emplace_back
        // makes the copy that lasts.
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (IsFolderEntry(folder, *entry))
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(), NameBefore);
    return names;
}

std::vector<std::string> MediaFolders(const std::vector<std::string>& roots,
                                      const std::string& user) {
    std::vector<std::string> folders;
    const auto below = [](const std::string& root) {
        std::vector<std::string> paths;
        for (const std::string& name : SubfolderNames(root))
            if (name.front() != '.')
                paths.push_back(root + "/" + name);
        return paths;
    };
    for (const std::string& root : roots) {
        for (const std::string& path : below(root)) {
            // For the user "dj", a root holding /media/disk and /media/dj/STICK gives those two
            // paths, but not /media/dj itself.
            if (!user.empty() && BaseName(path) == user) {
                const std::vector<std::string> own = below(path);
                folders.insert(folders.end(), own.begin(), own.end());
            } else {
                folders.push_back(path);
            }
        }
    }
    return folders;
}

std::vector<std::string> DefaultMediaRoots(const std::string& user) {
    std::vector<std::string> roots{"/media"};
    // Without a name this would be /run/media/ itself, whose entries are the users' folders and
    // not media.
    if (!user.empty())
        roots.push_back("/run/media/" + user);
    roots.emplace_back("/mnt");
    return roots;
}

std::string UserName() {
    // The account's name goes first; USER from the environment serves only when there is none.
    if (const auto account = CurrentUserAccount(); account && !account->name.empty())
        return account->name;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

std::vector<FolderPlace> ChooserPlaces() {
    std::vector<FolderPlace> places;
    const auto add = [&](FolderPlace::Kind kind, const std::string& path, std::string name) {
        // The first entry for a path wins: a music folder that is the home folder itself appears
        // once, as Home. Paths are compared as text, so links are not resolved.
        const bool listed =
            std::any_of(places.begin(), places.end(),
                        [&](const FolderPlace& place) { return place.path == path; });
        if (!listed && IsFolder(path))
            places.push_back({kind, path, std::move(name)});
    };
    const std::string home = HomeFolder();
    // A home of "/" would take the root's path here and keep the Root entry from being added at
    // the end.
    if (home != "/")
        add(FolderPlace::Kind::Home, home, "Persönlicher Ordner");
    const std::string music = MusicFolder();
    add(FolderPlace::Kind::Music, music, BaseName(music));
    const std::string user = UserName();
    for (const std::string& media : MediaFolders(DefaultMediaRoots(user), user))
        add(FolderPlace::Kind::Media, media, BaseName(media));
    add(FolderPlace::Kind::Root, "/", "/");
    return places;
}

std::optional<std::string> TypedFolder(std::string_view text) {
    // A pasted path often brings its line end along, and blanks around it.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    const auto folder = [](std::string path) -> std::optional<std::string> {
        // With the home /home/dj, "~/Musik" becomes /home/dj/Musik. A form such as "~other/Musik"
        // is not expanded and fails the check for a leading slash.
        if (!path.empty() && path.front() == '~' && (path.size() == 1 || path[1] == '/')) {
            const std::string home = HomeFolder();
            if (home.empty())
                return std::nullopt;
            path = home + path.substr(1);
        }
        if (path.empty() || path.front() != '/')
            return std::nullopt;
        path = NormalFolderPath(path);
        return IsFolder(path) ? std::optional<std::string>(path) : std::nullopt;
    };
    // Tried with its blanks first, since a folder name may really begin or end with one; only when
    // that finds nothing are they trimmed.
    if (std::optional<std::string> exact = folder(std::string(text)))
        return exact;
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    return folder(std::string(text.substr(first, last - first + 1)));
}

} // namespace zarnu
