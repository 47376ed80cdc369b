#include "util/InstanceLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace zarnu {

namespace {

std::error_code Errno(int error) {
    return {error, std::generic_category()};
}

UniqueFd OpenForLocking(const std::string& path, int extraFlags) {
    return UniqueFd(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags, 0666));
}

bool IsMissing(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool IsRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

InstanceLock::Result InstanceLock::Acquire(const std::string& lockFile,
                                           const std::string& standIn) {
    if (Held())
        return Result::Acquired; // a second flock of this process would find it busy
    UniqueFd fd = OpenForLocking(lockFile, O_CREAT);
    if (!fd.IsOpen()) {
        failure_ = Errno(errno);
        const bool cannotCreate = failure_ == std::errc::permission_denied ||
                                  failure_ == std::errc::read_only_file_system;
        if (!cannotCreate || standIn.empty() || !IsMissing(lockFile))
            return Result::Unavailable;
        fd = OpenForLocking(standIn, 0);
        if (!fd.IsOpen() || !IsRegularFile(fd.Get()))
            return Result::Unavailable; // the lock file's failure says why
    }
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        // EWOULDBLOCK means that another open file description holds the lock; other errors mean
        // that locking itself failed.
        const int error = errno;
        failure_ = Errno(error);
        return error == EWOULDBLOCK ? Result::Busy : Result::Unavailable;
    }
    fd_ = std::move(fd);
    failure_ = {};
    return Result::Acquired;
}

} // namespace zarnu
