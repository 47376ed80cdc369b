/* A preloaded library that makes one folder as slow as a USB drive or a
 * network share: every open, stat, listing and read below it waits a fixed
 * time first. Off until the program calls zarnu_slowfs_set, which it finds
 * with dlsym (absent: the library is not preloaded). A listing waits at its
 * first entry and at every 256th after it, as one request fills the C
 * library's buffer of entries; the reads of a stream opened with fopen are
 * not seen (its open is). Paths relative to an open folder are resolved
 * through /proc/self/fd. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "preload/PreloadShim.h"

static char folder_[PATH_MAX];
static size_t folderLength_ = 0;
static atomic_long delayUs_ = 0;

/* The fds opened below the folder, whose reads wait. */
enum { kTrackedFds = 65536, kEntriesPerRequest = 256 };
static atomic_uchar slowFd_[kTrackedFds];

/* The listings below the folder and the entries each has given. */
enum { kTrackedDirs = 256 };
static DIR* _Atomic slowDir_[kTrackedDirs];
static atomic_long listed_[kTrackedDirs];

/* Waits `microseconds` before each request below `folder`; folder NULL or a
 * delay of 0 turns the waits off. Turning them on is not to be done while
 * requests run. */
void zarnu_slowfs_set(const char* folder, long microseconds) {
    atomic_store(&delayUs_, 0);
    for (int i = 0; i < kTrackedDirs; ++i)
        atomic_store(&slowDir_[i], NULL);
    if (folder == NULL || microseconds <= 0 || strlen(folder) >= sizeof folder_)
        return;
    strcpy(folder_, folder);
    folderLength_ = strlen(folder_);
    atomic_store(&delayUs_, microseconds);
}

/* The next definition of the function name, as a pointer of type T, looked
 * up once. */
#define NEXT(T, name)                                                                              \
    __extension__({                                                                                \
        static __typeof__(T) next_ = NULL;                                                         \
        if (next_ == NULL)                                                                         \
            next_ = (T)NextFunction(name);                                                         \
        next_;                                                                                     \
    })

static void Wait(void) {
    const long us = atomic_load(&delayUs_);
    struct timespec time = {us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&time, &time) != 0) {
    }
}

static int Below(int fd, const char* name) {
    if (atomic_load(&delayUs_) == 0)
        return 0;
    char path[PATH_MAX];
    return ResolvePath(fd, name, path, sizeof path) && strncmp(path, folder_, folderLength_) == 0 &&
           (path[folderLength_] == '/' || path[folderLength_] == '\0');
}

static int SlowRequest(int fd, const char* name) {
    if (!Below(fd, name))
        return 0;
    Wait();
    return 1;
}

static void Track(int fd, int slow) {
    if (fd >= 0 && fd < kTrackedFds)
        atomic_store(&slowFd_[fd], (unsigned char)slow);
}

static int SlowFd(int fd) {
    return atomic_load(&delayUs_) != 0 && fd >= 0 && fd < kTrackedFds && atomic_load(&slowFd_[fd]);
}

static mode_t Creation(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t creation = Creation(flags, args);
    va_end(args);
    const int slow = SlowRequest(AT_FDCWD, path);
    const int fd = NEXT(int (*)(const char*, int, ...), "open")(path, flags, creation);
    Track(fd, slow);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t creation = Creation(flags, args);
    va_end(args);
    const int slow = SlowRequest(AT_FDCWD, path);
    const int fd = NEXT(int (*)(const char*, int, ...), "open64")(path, flags, creation);
    Track(fd, slow);
    return fd;
}

int openat(int dir, const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t creation = Creation(flags, args);
    va_end(args);
    const int slow = SlowRequest(dir, name);
    const int fd = NEXT(int (*)(int, const char*, int, ...), "openat")(dir, name, flags, creation);
    Track(fd, slow);
    return fd;
}

int openat64(int dir, const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t creation = Creation(flags, args);
    va_end(args);
    const int slow = SlowRequest(dir, name);
    const int fd =
        NEXT(int (*)(int, const char*, int, ...), "openat64")(dir, name, flags, creation);
    Track(fd, slow);
    return fd;
}

FILE* fopen(const char* path, const char* how) {
    SlowRequest(AT_FDCWD, path);
    return NEXT(FILE * (*)(const char*, const char*), "fopen")(path, how);
}

FILE* fopen64(const char* path, const char* how) {
    SlowRequest(AT_FDCWD, path);
    return NEXT(FILE * (*)(const char*, const char*), "fopen64")(path, how);
}

int close(int fd) {
    Track(fd, 0);
    return NEXT(int (*)(int), "close")(fd);
}

ssize_t read(int fd, void* buffer, size_t size) {
    if (SlowFd(fd))
        Wait();
    return NEXT(ssize_t(*)(int, void*, size_t), "read")(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t at) {
    if (SlowFd(fd))
        Wait();
    return NEXT(ssize_t(*)(int, void*, size_t, off_t), "pread")(fd, buffer, size, at);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t at) {
    if (SlowFd(fd))
        Wait();
    return NEXT(ssize_t(*)(int, void*, size_t, off64_t), "pread64")(fd, buffer, size, at);
}

int stat(const char* path, struct stat* st) {
    SlowRequest(AT_FDCWD, path);
    return NEXT(int (*)(const char*, struct stat*), "stat")(path, st);
}

int stat64(const char* path, struct stat64* st) {
    SlowRequest(AT_FDCWD, path);
    return NEXT(int (*)(const char*, struct stat64*), "stat64")(path, st);
}

int lstat(const char* path, struct stat* st) {
    SlowRequest(AT_FDCWD, path);
    return NEXT(int (*)(const char*, struct stat*), "lstat")(path, st);
}

int lstat64(const char* path, struct stat64* st) {
    SlowRequest(AT_FDCWD, path);
    return NEXT(int (*)(const char*, struct stat64*), "lstat64")(path, st);
}

int fstatat(int dir, const char* name, struct stat* st, int flags) {
    SlowRequest(dir, name);
    return NEXT(int (*)(int, const char*, struct stat*, int), "fstatat")(dir, name, st, flags);
}

int fstatat64(int dir, const char* name, struct stat64* st, int flags) {
    SlowRequest(dir, name);
    return NEXT(int (*)(int, const char*, struct stat64*, int), "fstatat64")(dir, name, st, flags);
}

int statx(int dir, const char* name, int flags, unsigned int mask, struct statx* st) {
    SlowRequest(dir, name);
    return NEXT(int (*)(int, const char*, int, unsigned int, struct statx*),
                "statx")(dir, name, flags, mask, st);
}

static void TrackDir(DIR* dir) {
    for (int i = 0; i < kTrackedDirs; ++i) {
        DIR* none = NULL;
        if (atomic_compare_exchange_strong(&slowDir_[i], &none, dir)) {
            atomic_store(&listed_[i], 0);
            return;
        }
    }
}

static int DirSlot(DIR* dir) {
    for (int i = 0; i < kTrackedDirs; ++i)
        if (atomic_load(&slowDir_[i]) == dir)
            return i;
    return -1;
}

DIR* opendir(const char* path) {
    const int slow = SlowRequest(AT_FDCWD, path);
    DIR* dir = NEXT(DIR * (*)(const char*), "opendir")(path);
    if (dir != NULL && slow)
        TrackDir(dir);
    return dir;
}

DIR* fdopendir(int fd) {
    const int slow = SlowRequest(fd, NULL);
    DIR* dir = NEXT(DIR * (*)(int), "fdopendir")(fd);
    if (dir != NULL && slow)
        TrackDir(dir);
    return dir;
}

int closedir(DIR* dir) {
    const int slot = atomic_load(&delayUs_) != 0 ? DirSlot(dir) : -1;
    if (slot >= 0)
        atomic_store(&slowDir_[slot], NULL);
    Track(dirfd(dir), 0);
    return NEXT(int (*)(DIR*), "closedir")(dir);
}

static void ListingRequest(DIR* dir) {
    if (atomic_load(&delayUs_) == 0)
        return;
    const int slot = DirSlot(dir);
    if (slot >= 0 && atomic_fetch_add(&listed_[slot], 1) % kEntriesPerRequest == 0)
        Wait();
}

struct dirent* readdir(DIR* dir) {
    ListingRequest(dir);
    return NEXT(struct dirent * (*)(DIR*), "readdir")(dir);
}

struct dirent64* readdir64(DIR* dir) {
    ListingRequest(dir);
    return NEXT(struct dirent64 * (*)(DIR*), "readdir64")(dir);
}
