#pragma once

// The environment that makes a real program meet a failing folder through
// the preloaded library of FailingFs.c (see there for the modes).

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace zarnu::test {

struct FolderFailure {
    const char* mode; // "stat", "open" or "readdir"
    std::string folder;
    int error = EIO;
    int after = 0; // readdir: the entries listed before the failure
};

inline std::string FailingFsLibrary() {
#ifdef ZARNU_FAILING_FS
    return ZARNU_FAILING_FS;
#else
    return "";
#endif
}

// NAME=VALUE settings for the program's environment.
inline std::vector<std::string> FailingFsEnvironment(const FolderFailure& failure) {
    // The library comes before the sanitizer's runtime, which would refuse to start.
    std::string asan = "ASAN_OPTIONS=";
    if (const char* options = std::getenv("ASAN_OPTIONS"); options != nullptr && *options != '\0')
        asan += std::string(options) + ":";
    asan += "verify_asan_link_order=0";
    return {"LD_PRELOAD=" + FailingFsLibrary(),
            asan,
            std::string("ZARNU_FAILFS_MODE=") + failure.mode,
            "ZARNU_FAILFS_PATH=" + failure.folder,
            "ZARNU_FAILFS_ERRNO=" + std::to_string(failure.error),
            "ZARNU_FAILFS_AFTER=" + std::to_string(failure.after)};
}

} // namespace zarnu::test
