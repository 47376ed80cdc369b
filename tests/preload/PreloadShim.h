/* What the preloaded libraries of the tests and benchmarks share: the next
 * definition of a function they replace, and the absolute path a request
 * names. C, for libraries that are loaded before any C++ runtime. */
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef void (*AnyFunction)(void);

/* The next definition of the function name, after the preloaded library's. */
static inline AnyFunction NextFunction(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    AnyFunction function;
    memcpy(&function, &symbol, sizeof function);
    return function;
}

/* The absolute path of name relative to the folder open as fd (AT_FDCWD: the
 * working folder; name NULL or empty: that folder itself), or name itself
 * when it is absolute; false when unknown or longer than size. */
static inline int ResolvePath(int fd, const char* name, char* out, size_t size) {
    if (name != NULL && name[0] == '/') {
        const int n = snprintf(out, size, "%s", name);
        return n >= 0 && (size_t)n < size;
    }
    char base[PATH_MAX];
    if (fd == AT_FDCWD) {
        if (getcwd(base, sizeof base) == NULL)
            return 0;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n < 0)
            return 0;
        base[n] = '\0';
    }
    const int n = name == NULL || name[0] == '\0' ? snprintf(out, size, "%s", base)
                                                  : snprintf(out, size, "%s/%s", base, name);
    return n >= 0 && (size_t)n < size;
}
