#pragma once

// The reference of the rebuild and start-up benchmarks: every folder listed
// and every entry stat'ed, by full path. Returns the files' bytes.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace zarnu::bench {

inline std::int64_t PlainWalk(const std::string& folder) {
    std::int64_t bytes = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            continue;
        bytes += S_ISDIR(st.st_mode) ? PlainWalk(path) : st.st_size;
    }
    closedir(dir);
    return bytes;
}

} // namespace zarnu::bench
