/*
 * Hands a descriptor from owner to owner or closes it; -1 marks an empty owner.
 */
#include "util/UniqueFd.h"

#include <cerrno>

#include <unistd.h>

namespace zarnu {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int UniqueFd::Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset(int fd) noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int UniqueFd::Close() noexcept {
    if (fd_ < 0)
        return 0;
    // Release empties fd_ first, so the destructor does not repeat a failed close.
    const int result = ::close(Release());
    return result == 0 ? 0 : errno;
}

} // namespace zarnu
