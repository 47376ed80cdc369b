// zarnu-tool hands the commands it does not hold to zarnu-tool-read.
#include "Command.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zarnu::tool {

namespace {

constexpr const char* kReader = "zarnu-tool-read";

// Beside this program (the build tree), else where the installation puts it.
std::filesystem::path ReaderPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find " + std::string(kReader) + ": " + error.message());
    std::filesystem::path beside = self.parent_path() / kReader;
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return (self.parent_path() / ZARNU_TOOL_READER_DIR / kReader).lexically_normal();
}

} // namespace

void HandOver(char** argv) {
    const std::filesystem::path reader = ReaderPath();
    ::execv(reader.c_str(), argv);
    throw std::runtime_error("cannot start " + reader.string() + ": " +
                             std::generic_category().message(errno));
}

} // namespace zarnu::tool
