/* A preloaded library that makes one folder fail as a dying disk or a dropped
 * network share does, for the real programs under test. Set in the environment:
 *   ZARNU_FAILFS_PATH   the folder (absolute, as the program names it)
 *   ZARNU_FAILFS_MODE   "stat":    every stat of a path below it fails
 *                       "open":    opening the folder itself fails
 *                       "readdir": listing it fails after ZARNU_FAILFS_AFTER entries
 *                                  ("." and ".." not counted)
 *   ZARNU_FAILFS_ERRNO  the error number (default EIO)
 * Paths given relative to an open folder are resolved through /proc/self/fd. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "preload/PreloadShim.h"

/* One run has one mode. kNone, which also stays in force for an unknown mode word, lets every call
   through to the next definition. */
enum Mode { kNone, kStat, kOpen, kReaddir };

static enum Mode mode_ = kNone;
static const char* folder_ = "";
static size_t folderLength_ = 0;
static int error_ = EIO;
static long after_ = 0;

/* The listing that fails and how many entries it has given. */
static DIR* failingDir_ = NULL;
static long listed_ = 0;

/* Runs while the library is loaded, before the program's main. A missing setting or a relative
   folder leaves mode_ at kNone, so the program then behaves as without the library. */
__attribute__((constructor)) static void Setup(void) {
    const char* path = getenv("ZARNU_FAILFS_PATH");
    const char* mode = getenv("ZARNU_FAILFS_MODE");
    if (path == NULL || mode == NULL || path[0] != '/')
        return;
    /* The folder must be given without a trailing slash: after "/m/usb/" IsBelow would look for
       one more slash and match only "/m/usb//a". */
    folder_ = path;
    folderLength_ = strlen(path);
    if (strcmp(mode, "stat") == 0)
        mode_ = kStat;
    else if (strcmp(mode, "open") == 0)
        mode_ = kOpen;
    else if (strcmp(mode, "readdir") == 0)
        mode_ = kReaddir;
    /* The settings are decimal numbers. A name such as "EIO" would become 0, and a failed listing
       with errno 0 looks like its ordinary end. */
    if (getenv("ZARNU_FAILFS_ERRNO") != NULL)
        error_ = atoi(getenv("ZARNU_FAILFS_ERRNO"));
    if (getenv("ZARNU_FAILFS_AFTER") != NULL)
        after_ = atol(getenv("ZARNU_FAILFS_AFTER"));
}

/* The next definition of the function name, as a pointer of type T. */
#define NEXT(T, name) ((T)NextFunction(name))

static int IsFolder(const char* path) {
    return strcmp(path, folder_) == 0;
}

/* The slash test keeps siblings out: for "/m/usb", "/m/usb/a" matches, "/m/usb2/a" has a '2' in
   that place and the folder itself has the final zero there. The index stays within path because
   strncmp has already matched that many characters. */
static int IsBelow(const char* path) {
    return strncmp(path, folder_, folderLength_) == 0 && path[folderLength_] == '/';
}

/* The mode is tested first, so paths are resolved only where the answer matters. A path that
   cannot be resolved counts as not failing, and the real call then decides. */
static int StatFails(int fd, const char* name) {
    char path[PATH_MAX];
    return mode_ == kStat && ResolvePath(fd, name, path, sizeof path) && IsBelow(path);
}

/* Refuses the folder only; files below it still open. */
static int OpenFails(int fd, const char* name) {
    char path[PATH_MAX];
    return mode_ == kOpen && ResolvePath(fd, name, path, sizeof path) && IsFolder(path);
}

/* Returns from the function that uses it, with the -1 that the int calls promise. The loop makes
   it a single statement, so it can follow an if without braces. */
#define FAIL_WITH_ERROR()                                                                          \
    do {                                                                                           \
        errno = error_;                                                                            \
        return -1;                                                                                 \
    } while (0)

int stat(const char* path, struct stat* st) {
    if (StatFails(AT_FDCWD, path))
        FAIL_WITH_ERROR();
    return NEXT(int (*)(const char*, struct stat*), "stat")(path, st);
}

int lstat(const char* path, struct stat* st) {
    if (StatFails(AT_FDCWD, path))
        FAIL_WITH_ERROR();
    return NEXT(int (*)(const char*, struct stat*), "lstat")(path, st);
}

int fstatat(int fd, const char* name, struct stat* st, int flags) {
    /* With AT_EMPTY_PATH and an empty name the call is about fd itself, so NULL is passed on, as
       fstat does. */
    if (StatFails(fd, (flags & AT_EMPTY_PATH) != 0 && name[0] == '\0' ? NULL : name))
        FAIL_WITH_ERROR();
    return NEXT(int (*)(int, const char*, struct stat*, int), "fstatat")(fd, name, st, flags);
}

int fstat(int fd, struct stat* st) {
    if (mode_ == kStat && StatFails(fd, NULL))
        FAIL_WITH_ERROR();
    return NEXT(int (*)(int, struct stat*), "fstat")(fd, st);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t creation = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
    va_end(args);
    if (OpenFails(AT_FDCWD, path))
        FAIL_WITH_ERROR();
    return NEXT(int (*)(const char*, int, ...), "open")(path, flags, creation);
}

int openat(int fd, const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t creation = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
    va_end(args);
    if (OpenFails(fd, name))
        FAIL_WITH_ERROR();
    return NEXT(int (*)(int, const char*, int, ...), "openat")(fd, name, flags, creation);
}

/* A failure here is NULL instead of -1, so FAIL_WITH_ERROR does not fit. */
DIR* opendir(const char* path) {
    if (OpenFails(AT_FDCWD, path)) {
        errno = error_;
        return NULL;
    }
    DIR* dir = NEXT(DIR * (*)(const char*), "opendir")(path);
    char resolved[PATH_MAX];
    /* Only a listing that really opened is marked. There is one mark and one counter, so opening
       the folder again moves both to the newer listing. */
    if (dir != NULL && mode_ == kReaddir &&
        ResolvePath(AT_FDCWD, path, resolved, sizeof resolved) && IsFolder(resolved)) {
        failingDir_ = dir;
        listed_ = 0;
    }
    return dir;
}

/* Catches programs that open the folder as a descriptor first and list it from there; opendir
   never sees those. */
DIR* fdopendir(int fd) {
    char path[PATH_MAX];
    const int failing =
        mode_ == kReaddir && ResolvePath(fd, NULL, path, sizeof path) && IsFolder(path);
    DIR* dir = NEXT(DIR * (*)(int), "fdopendir")(fd);
    if (dir != NULL && failing) {
        failingDir_ = dir;
        listed_ = 0;
    }
    return dir;
}

int closedir(DIR* dir) {
    /* The mark goes before the stream is freed: a later listing may get the same address and would
       otherwise fail in its place. */
    if (dir == failingDir_)
        failingDir_ = NULL;
    return NEXT(int (*)(DIR*), "closedir")(dir);
}

/* The count is checked before the real call. With after_ 2 two named entries are given and the
   next call fails, as does each one after it; with 0 not even "." is given. A folder with fewer
   entries than after_ ends normally. */
static struct dirent* ListNext(DIR* dir, const char* name) {
    if (dir == failingDir_ && listed_ >= after_) {
        errno = error_;
        return NULL;
    }
    struct dirent* entry = NEXT(struct dirent * (*)(DIR*), name)(dir);
    if (dir == failingDir_ && entry != NULL && strcmp(entry->d_name, ".") != 0 &&
        strcmp(entry->d_name, "..") != 0)
        ++listed_;
    return entry;
}

struct dirent* readdir(DIR* dir) {
    return ListNext(dir, "readdir");
}

struct dirent64* readdir64(DIR* dir) {
    /* ListNext reads d_name through struct dirent, which relies on both structures having one
       layout, as in glibc on 64-bit Linux. */
    return (struct dirent64*)ListNext(dir, "readdir64");
}
