#include "update/FolderScan.h"

#include "update/DosTime.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace zarnu {

namespace {

// Folders deeper than this are listed at once and closed again, so a deep tree
// cannot use up the process's file descriptors; their entries are then reached
// by full path instead of relative to the open folder.
constexpr std::size_t kMaxOpenFolders = 64;

// Only these tell that a path is not there; any other error (EIO, ENOTCONN,
// ESTALE, EACCES...) says nothing about what the folder holds.
bool IsAbsence(int error) {
    return error == ENOENT || error == ENOTDIR;
}

constexpr std::array<std::string_view, 12> kAudioExtensions = {".mp3", ".ogg",  ".wma",  ".wav",
                                                               ".mp2", ".flac", ".opus", ".oga",
                                                               ".m4a", ".m4b",  ".aif",  ".aiff"};
constexpr std::size_t kLongestExtension = 5;

} // namespace

std::string AudioExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot > kLongestExtension)
        return {};
    std::string ext(name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view known : kAudioExtensions)
        if (ext == known)
            return ext;
    return {};
}

struct FolderScan::Frame {
    std::string path;
    DIR* dir = nullptr; // open while the walk is inside this folder, if not too deep
    std::string names;  // the listing, each name followed by a NUL
    std::vector<std::uint32_t> starts;
    std::vector<unsigned char> types; // d_type of each entry
    std::size_t next = 0;
    bool unreadable = false; // in unreadable_ already

    ~Frame() {
        if (dir != nullptr)
            closedir(dir);
    }

    int Fd() const { return dir != nullptr ? dirfd(dir) : -1; }
};

FolderScan::FolderScan(const FolderExclusions& exclusions) : exclusions_(exclusions) {}

FolderScan::~FolderScan() = default;

FolderScan::Opening FolderScan::Start(const std::string& folder) {
    stack_.clear();
    return Enter(folder, -1, nullptr);
}

void FolderScan::Pop() {
    stack_.pop_back();
}

FolderScan::Opening FolderScan::Unopenable(std::string path, int error) {
    ++counters_.unlistable;
    if (IsAbsence(error))
        return Opening::Unlistable;
    unreadable_.push_back({std::move(path), error});
    return Opening::Unreadable;
}

void FolderScan::MarkUnreadable(Frame& frame, int error) {
    if (frame.unreadable)
        return;
    frame.unreadable = true;
    listed_.erase(frame.path);
    unreadable_.push_back({frame.path, error});
}

void FolderScan::EntryFailed(Frame& frame, int error) {
    if (IsAbsence(error))
        ++counters_.vanished;
    else
        MarkUnreadable(frame, error);
}

FolderScan::Opening FolderScan::Enter(std::string path, int parentFd, const char* name) {
    if (exclusions_.Matches(path)) {
        ++counters_.excluded;
        return Opening::Excluded;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const int fd = parentFd >= 0 ? openat(parentFd, name, flags) : open(path.c_str(), flags);
    if (fd < 0)
        return Unopenable(std::move(path), errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return Unopenable(std::move(path), error);
    }
    const auto [entered, first] = entered_.try_emplace({st.st_dev, st.st_ino}, path);
    if (!first) {
        close(fd);
        ++counters_.loops;
        repeated_.push_back({std::move(path), entered->second});
        return Opening::Repeated;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        close(fd);
        return Unopenable(std::move(path), error);
    }
    auto frame = std::make_unique<Frame>();
    frame->path = std::move(path);
    frame->dir = dir;
    // The whole listing is read up front; the walk then goes through it in the
    // order it was delivered, whatever happens inside the subfolders meanwhile.
    int listError = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            listError = errno; // 0 at the end of the listing
            break;
        }
        const char* entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
            continue;
        frame->starts.push_back(static_cast<std::uint32_t>(frame->names.size()));
        frame->types.push_back(entry->d_type);
        frame->names.append(entryName);
        frame->names.push_back('\0');
    }
    if (stack_.size() >= kMaxOpenFolders) {
        closedir(dir);
        frame->dir = nullptr;
    }
    ++counters_.folders;
    walked_.push_back(frame->path);
    Opening opening = frame->starts.empty() ? Opening::Empty : Opening::Listed;
    if (listError != 0) {
        // The entries after the failure were never seen: none of them is gone.
        MarkUnreadable(*frame, listError);
        opening = Opening::Unreadable;
    } else if (opening == Opening::Listed) {
        listed_.insert(frame->path);
    }
    stack_.push_back(std::move(frame));
    return opening;
}

bool FolderScan::Next(FoundFile& file) {
    while (!stack_.empty()) {
        Frame& frame = *stack_.back();
        if (frame.next == frame.starts.size()) {
            Pop();
            continue;
        }
        const std::size_t i = frame.next++;
        const char* name = frame.names.data() + frame.starts[i];
        std::string path = frame.path;
        path += '/';
        path += name;
        const int fd = frame.Fd();

        // Links are followed; an entry whose target is gone still counts as a
        // file, one that is itself gone is skipped, and one that cannot be
        // read makes its folder unreadable.
        struct stat st {};
        bool haveStat = false;
        bool isDir = frame.types[i] == DT_DIR;
        if (frame.types[i] != DT_DIR && frame.types[i] != DT_REG) {
            const bool found =
                fd >= 0 ? fstatat(fd, name, &st, 0) == 0 : stat(path.c_str(), &st) == 0;
            const bool linkFound =
                found || (fd >= 0 ? fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0
                                  : lstat(path.c_str(), &st) == 0);
            if (!linkFound) {
                EntryFailed(frame, errno);
                continue;
            }
            haveStat = true;
            isDir = found && S_ISDIR(st.st_mode);
        }
        if (isDir) {
            Enter(std::move(path), fd, name); // invalidates frame
            continue;
        }
        std::string ext = AudioExtension(name);
        if (ext.empty())
            continue;
        if (!haveStat) {
            if ((fd >= 0 ? fstatat(fd, name, &st, 0) : stat(path.c_str(), &st)) != 0) {
                EntryFailed(frame, errno);
                continue;
            }
            if (S_ISDIR(st.st_mode)) { // replaced by a folder since the listing
                Enter(std::move(path), fd, name);
                continue;
            }
        }
        file.fileName = std::move(path);
        file.ext = std::move(ext);
        file.fileTime = ToDosDateTime(st.st_mtim.tv_sec, file.timeClamped);
        file.fileSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size));
        file.regular = S_ISREG(st.st_mode);
        return true;
    }
    return false;
}

} // namespace zarnu
