/*
 * Reads whole files and replaces them by way of the library's helpers, turning their error codes
 * and exceptions into the results its callers expect.
 */
#include "common/AtomicFile.h"

#include "library/AtomicFile.h"
#include "library/FileRead.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace zarnu {

namespace {

[[noreturn]] void Fail(const std::string& fileName, int error) {
    throw std::runtime_error("cannot write " + fileName + ": " + std::strerror(error));
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is tested before another call can overwrite it.
        if (errno == ENOENT)
            return std::string();
        return std::nullopt;
    }
    std::string content;
    const int error = ReadToEnd(fd, content);
    ::close(fd);
    if (error != 0)
        return std::nullopt;
    return content;
}

void ReplaceFileAtomically(const std::string& fileName, std::string_view content) {
    std::error_code refused;
    // Failures arrive in two ways, returned or thrown as std::system_error; both end in Fail, so
    // callers get one message format.
    try {
        refused = TryReplaceFileContent(fileName, content);
    } catch (const std::system_error& e) {
        Fail(fileName, e.code().value());
    }
    if (refused)
        Fail(fileName, refused.value());
}

} // namespace zarnu
