/*
 * Drains a descriptor into a string in blocks of up to 64 KiB, until read reports the end or an
 * error other than EINTR.
 */
#include "library/FileRead.h"

#include <cerrno>

#include <unistd.h>

namespace zarnu {

int ReadToEnd(int fd, std::string& data) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            return error;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace zarnu
