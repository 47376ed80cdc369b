// Preloaded into a program under test: kills it with SIGKILL in the middle of
// writing a file, after a given number of bytes, as a power cut or kill -9
// would at that very moment. Which file and when come from the environment:
// ZARNU_KILL_PATH, the start of the absolute paths that count, and
// ZARNU_KILL_AFTER, how many bytes written to them go through (0: the first
// write to such a file is not done at all). With ZARNU_FLOCK_FAILS set, every
// flock fails with ENOLCK, as on a file system without locks.
#include <dlfcn.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

WriteFunction RealWrite() {
    static const auto real = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
    return real;
}

bool Counts(int fd) {
    const char* prefix = std::getenv("ZARNU_KILL_PATH");
    if (prefix == nullptr || *prefix == '\0')
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    return std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

long long written = 0; // to the files that count, by every thread of the program

} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    const int savedErrno = errno;
    if (!Counts(fd)) {
        errno = savedErrno;
        return RealWrite()(fd, data, size);
    }
    const char* after = std::getenv("ZARNU_KILL_AFTER");
    const long long limit = after != nullptr ? std::atoll(after) : 0;
    const long long room = limit - __atomic_load_n(&written, __ATOMIC_SEQ_CST);
    if (room >= static_cast<long long>(size)) {
        __atomic_add_fetch(&written, static_cast<long long>(size), __ATOMIC_SEQ_CST);
        errno = savedErrno;
        return RealWrite()(fd, data, size);
    }
    if (room > 0)
        RealWrite()(fd, data, static_cast<size_t>(room));
    ::kill(::getpid(), SIGKILL);
    ::pause();
    return -1;
}

extern "C" int flock(int fd, int operation) {
    if (std::getenv("ZARNU_FLOCK_FAILS") != nullptr) {
        errno = ENOLCK;
        return -1;
    }
    using FlockFunction = int (*)(int, int);
    static const auto real = reinterpret_cast<FlockFunction>(::dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}
