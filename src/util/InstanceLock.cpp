#include "util/InstanceLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>

namespace zarnu {

InstanceLock::Result InstanceLock::Acquire(const std::string& lockFile) {
    UniqueFd fd(
        ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.IsOpen())
        return Result::Unavailable;
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Result::Busy : Result::Unavailable;
    }
    fd_ = std::move(fd);
    return Result::Acquired;
}

} // namespace zarnu
