#pragma once

// What the fuzz entry points share: a failed check ends the run where the
// fuzzer sees it, and readers of files get the input as a file of their own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace zarnu::fuzz {

inline void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The input as the file `name` (the first call's, with this process's number) in the temporary
// folder, written over at each call; its path.
inline const std::string& WriteInputFile(const char* name, const std::uint8_t* data,
                                         std::size_t size) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("zarnu-fuzz-" + std::to_string(::getpid()) + "-" + name))
                                        .string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace zarnu::fuzz
