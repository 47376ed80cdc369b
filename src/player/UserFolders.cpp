#include "player/UserFolders.h"

#include "util/File.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace zarnu {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string SettingsFile(const std::string& home) {
    std::string base = Environment("XDG_CONFIG_HOME");
    if (base.empty() || base.front() != '/') {
        if (home.empty()) {
            return {};
        }
        base = home + "/.config";
    }
    return base + "/user-dirs.dirs";
}

// One value in the file's shell-like form: "$HOME/Music" or "/srv/music",
// quoted or not, with backslash escapes. Anything else is not a folder.
std::optional<std::string> ParseValue(std::string_view value, const std::string& home) {
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
    }
    std::string path;
    constexpr std::string_view homeVar = "$HOME";
    if (value.substr(0, homeVar.size()) == homeVar &&
        (value.size() == homeVar.size() || value[homeVar.size()] == '/' ||
         value[homeVar.size()] == '"')) {
        if (home.empty()) {
            return std::nullopt;
        }
        path = home;
        value.remove_prefix(homeVar.size());
    } else if (value.empty() || value.front() != '/') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        path += value[i];
    }
    return WithoutTrailingSlashes(path);
}

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

} // namespace

std::string HomeFolder() {
    return WithoutTrailingSlashes(Environment("HOME"));
}

std::string UserFolder(std::string_view key) {
    const std::string home = HomeFolder();
    const std::string fileName = SettingsFile(home);
    if (fileName.empty()) {
        return {};
    }
    // A file of a few lines; anything that is no regular file is not read.
    constexpr std::size_t kMaxSize = 1 << 20;
    std::istringstream in;
    try {
        in.str(ReadWholeFile(fileName, kMaxSize));
    } catch (const FileError&) {
        return {};
    }
    std::string found;
    for (std::string line; std::getline(in, line);) {
        std::string_view rest = line;
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
        if (rest.substr(0, key.size()) != key || rest.substr(key.size(), 1) != "=") {
            continue;
        }
        // A later line overrides an earlier one, as when the file is sourced.
        const std::optional<std::string> path = ParseValue(rest.substr(key.size() + 1), home);
        found = path.value_or("");
    }
    if (found == home) {
        return {};
    }
    return found;
}

std::string MusicFolder() {
    std::string folder = UserFolder("XDG_MUSIC_DIR");
    return IsFolder(folder) ? folder : std::string();
}

std::string PreferredStartFolder() {
    std::string folder = UserFolder("XDG_MUSIC_DIR");
    if (folder.empty()) {
        folder = UserFolder("XDG_DOCUMENTS_DIR");
    }
    if (IsFolder(folder)) {
        return folder;
    }
    // Without a folder of its own the chooser would open at the root, far
    // from anything a user keeps.
    const std::string home = HomeFolder();
    return IsFolder(home) ? home : std::string();
}

std::string WithHomeAsTilde(const std::string& path) {
    const std::string home = HomeFolder();
    if (home.empty() || home == "/" || path.compare(0, home.size(), home) != 0) {
        return path;
    }
    if (path.size() == home.size()) {
        return "~";
    }
    return path[home.size()] == '/' ? "~" + path.substr(home.size()) : path;
}

} // namespace zarnu
