#include "library/SafetyCopy.h"

#include "util/File.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {

namespace {

std::string StateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/zarnu";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/zarnu";
    return {};
}

// The file's absolute path with links resolved, so that every way of naming
// it (a relative name, a link to it) finds the same copy.
std::string AbsolutePath(const std::string& fileName) {
    if (char* real = ::realpath(fileName.c_str(), nullptr)) {
        std::string path = real;
        std::free(real);
        return path;
    }
    if (!fileName.empty() && fileName.front() == '/')
        return fileName;
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr)
        return fileName;
    std::string path = std::string(cwd) + "/" + fileName;
    std::free(cwd);
    return path;
}

// FNV-1a: stable across builds and machines, unlike std::hash.
std::uint64_t PathHash(std::string_view path) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Creates the folder and the missing ones above it, private to the user as
// state folders are meant to be.
std::error_code CreateFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return {errno, std::generic_category()};
        if (slash == std::string::npos)
            return {};
    }
}

} // namespace

std::string SafetyCopyPath(const std::string& fileName) {
    const std::string folder = StateFolder();
    if (folder.empty())
        return {};
    char name[40];
    std::snprintf(name, sizeof name, "/library-%016llx.pl",
                  static_cast<unsigned long long>(PathHash(AbsolutePath(fileName))));
    return folder + name;
}

std::error_code WriteSafetyCopy(const std::string& fileName, std::string_view data) {
    const std::string copy = SafetyCopyPath(fileName);
    if (copy.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    if (const std::error_code error = CreateFolders(copy.substr(0, copy.rfind('/'))))
        return error;
    try {
        // Only the holder of the library's lock writes its copy.
        RemoveStaleTemporaryFiles(copy);
        return TryReplaceFileContent(copy, data);
    } catch (const FileError& error) {
        return error.code();
    }
}

std::optional<std::string> ReadSafetyCopy(const std::string& fileName) {
    const std::string copy = SafetyCopyPath(fileName);
    if (copy.empty())
        return std::nullopt;
    try {
        return ReadWholeFile(copy);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

void RemoveSafetyCopy(const std::string& fileName) {
    const std::string copy = SafetyCopyPath(fileName);
    if (!copy.empty())
        ::unlink(copy.c_str());
}

} // namespace zarnu
