/*
 * Replaces a file by writing a temporary neighbour and renaming it over the target.
 * TryReplaceFileContent resolves links, lets CheckTarget refuse, then creates, writes, flushes,
 * closes and renames, in that order; TemporaryFile removes the neighbour if any step throws.
 * Refusals come back as error codes and later failures as FileError, which
 * ReplaceFileContentOrThrow merges into one exception. RemoveStaleTemporaryFiles recognises
 * leftovers by the name pattern built in TryReplaceFileContent, so the two must change together.
 */
#include "util/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {

namespace {

// Removes the temporary file unless released.
class TemporaryFile {
  public:
    TemporaryFile(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Runs on every exit, exceptions included. After a successful rename the temporary name is
    // gone, which is why Release must have been called by then.
    ~TemporaryFile() {
        fd_.Reset();
        if (!released_)
            ::unlink(path_.c_str());
    }

    int fd() const { return fd_.Get(); }
    const std::string& path() const { return path_; }
    int Close() { return fd_.Close(); }
    void Release() { released_ = true; }

  private:
    std::string path_;
    UniqueFd fd_;
    bool released_ = false;
};

[[noreturn]] void FailWithErrno(const char* what, const std::string& path) {
    // errno is copied first, since building the exception's strings may change it.
    const int error = errno;
    throw FileError(error, what, path);
}

// A symbolic link is followed, so that the file it names is replaced, not the link.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // With a null second argument realpath allocates the result, which has to be freed here.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened
// as a folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Errors on creating the temporary file that mean the place cannot be written; they are returned
// as a refusal, while others such as ENOSPC are thrown.
bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == EISDIR ||
           error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// One write may take only part of the data: if 4 of 10 bytes are accepted, the view shrinks to the
// remaining 6 and the loop goes on.
void WriteAll(const TemporaryFile& file, std::string_view data, const std::string& path) {
    while (!data.empty()) {
        const ssize_t written = ::write(file.fd(), data.data(), data.size());
        if (written < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            throw FileError(error, "cannot write", path);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void SyncFolder(const std::string& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new content is in place already; a folder that cannot be synced
    // (some file systems refuse) is no reason to report a failure.
    if (fd.IsOpen())
        (void)::fsync(fd.Get());
}

std::error_code Refusal(int error) {
    return {error, std::generic_category()};
}

// The checks before writing, on the file a link leads to.
std::error_code CheckTarget(const std::string& target, const struct stat* old) {
    // A null old stands for a target that stat could not find; then only the folder is checked.
    if (old != nullptr) {
        if (S_ISDIR(old->st_mode))
            return Refusal(EISDIR);
        if (!S_ISREG(old->st_mode))
            return Refusal(EINVAL);
        // The rename itself would not need write permission on the old file, so a write-protected
        // file is refused only because of this check.
        if (::access(target.c_str(), W_OK) != 0)
            return Refusal(errno);
    }
    // Creating and renaming entries needs both write and search permission on the folder.
    if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0)
        return Refusal(errno);
    return {};
}

} // namespace

std::error_code CheckReplaceable(const std::string& path) {
    if (path.empty())
        return Refusal(ENOENT); // no file can be created under an empty name
    const std::string target = ResolveTarget(path);
    struct stat old {};
    return CheckTarget(target, ::stat(target.c_str(), &old) == 0 ? &old : nullptr);
}

std::error_code TryReplaceFileContent(const std::string& path, std::string_view data) {
    if (path.empty())
        return Refusal(ENOENT);
    const std::string target = ResolveTarget(path);
    const std::string folder = FolderOf(target);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (const std::error_code refused = CheckTarget(target, exists ? &old : nullptr))
        return refused;

    // Shared by all threads, so two replacements running at once in this process draw different
    // numbers and thus different names.
    static std::atomic<unsigned> serial{0};
    // For "/a/b.txt" in process 12 the first name is "/a/.b.txt.tmp-12-0". Being in the target's
    // own folder keeps the rename within one file system in the usual case, as rename requires.
    const std::string prefix =
        folder + "/." + NameOf(target) + ".tmp-" + std::to_string(::getpid()) + "-";
    UniqueFd fd;
    std::string tempPath;
    // O_EXCL makes a taken name fail with EEXIST rather than open somebody's file. Attempts 0 to
    // 99 then move on to the next number, so at most 101 names are tried.
    for (int attempt = 0; !fd.IsOpen(); ++attempt) {
        tempPath = prefix + std::to_string(serial++);
        // Mode 0666 as for any new file; the umask applies.
        fd.Reset(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.IsOpen())
            break;
        const int error = errno;
        if (error == EEXIST && attempt < 100)
            continue;
        if (IsPermissionError(error))
            return Refusal(error);
        throw FileError(error, "cannot create a temporary file for", path);
    }
    // From here on the temporary file is removed on every exit that comes before Release.
    TemporaryFile temp(tempPath, std::move(fd));
    if (exists) {
        // The replacement keeps the old file's permissions and, where allowed, its owner.
        (void)::fchmod(temp.fd(), old.st_mode & 07777);
        (void)::fchown(temp.fd(), old.st_uid, old.st_gid);
    }

    WriteAll(temp, data, path);
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on a file whose content was never stored.
    if (::fsync(temp.fd()) != 0)
        FailWithErrno("cannot flush", path);
    // Some file systems report a write error only on close, so it is checked while the old file is
    // still in place.
    if (const int error = temp.Close())
        throw FileError(error, "cannot close", path);
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        FailWithErrno("cannot replace", path);
    temp.Release();
    SyncFolder(folder);
    return {};
}

void ReplaceFileContentOrThrow(const std::string& path, std::string_view data) {
    // One wording for every failure: the caller shows it as it is.
    std::error_code refused;
    try {
        refused = TryReplaceFileContent(path, data);
    } catch (const FileError& error) {
        throw FileError(error.code(), "cannot write", path);
    }
    if (refused)
        throw FileError(refused, "cannot write", path);
}

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process number in a temporary name of TryReplaceFileContent for the
// file `name` ("." NAME ".tmp-" PID "-" SERIAL), or nothing.
std::optional<std::string_view> TemporaryOwner(std::string_view entry, const std::string& name) {
    // For the name "a" the entry ".a.tmp-12-3" leaves "12-3" after the prefix, and the result is
    // "12". An entry such as ".a.tmp-12-x" or ".a.tmp-12" gives nothing, so similarly named files
    // are not taken for leftovers.
    const std::string prefix = "." + name + ".tmp-";
    if (!entry.starts_with(prefix))
        return std::nullopt;
    entry.remove_prefix(prefix.size());
    const std::size_t dash = entry.find('-');
    if (dash == std::string_view::npos || !AllDigits(entry.substr(0, dash)) ||
        !AllDigits(entry.substr(dash + 1)))
        return std::nullopt;
    return entry.substr(0, dash);
}

} // namespace

int RemoveStaleTemporaryFiles(const std::string& path) {
    if (path.empty())
        return 0;
    const std::string target = ResolveTarget(path);
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    const std::string self = std::to_string(::getpid());
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // The view points into the entry's name, which stays valid only until the next readdir.
        const std::optional<std::string_view> owner = TemporaryOwner(entry->d_name, name);
        // This process's own may be in the making on another thread.
        if (!owner || *owner == self)
            continue;
        struct stat st {};
        // A symbolic link is judged as a link, hence not as a regular file, and is left alone.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace zarnu
