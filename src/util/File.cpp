/*
 * Opens regular files without waiting and reads them whole, turning failures into error codes or
 * into FileError. One OpenRegularFile reports through its error argument; the other wraps it and
 * throws. ReadWholeFile hands the open descriptor to ReadAllAndClose, which takes ownership and so
 * closes it on every way out.
 */
#include "util/File.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {

namespace {

class FileCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int code) const override {
        switch (static_cast<FileErrc>(code)) {
        case FileErrc::NotRegularFile:
            return "not a regular file";
        }
        return "unknown file error";
    }
};

std::error_code Errno(int error) {
    return {error, std::generic_category()};
}

} // namespace

FileError::FileError(std::error_code code, const std::string& action, const std::string& path)
    : std::system_error(code, action + " " + path), path_(path) {}

FileError::FileError(int error, const std::string& action, const std::string& path)
    : FileError(Errno(error), action, path) {}

std::error_code make_error_code(FileErrc code) {
    // An error_code keeps a pointer to its category and compares categories by address, so there
    // must be exactly one, living as long as the program.
    static const FileCategory category;
    return {static_cast<int>(code), category};
}

UniqueFd OpenRegularFile(const std::string& path, FileAccess access, std::error_code& error) {
    // O_NOCTTY: a terminal opened here must not become the controlling one.
    const int mode = access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY;
    UniqueFd fd(::open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        error = Errno(errno);
        return fd;
    }
    // The check is made on the open descriptor, not on the path, so the file checked is the file
    // later read even if the path is renamed meanwhile.
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = Errno(errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? Errno(EISDIR) : make_error_code(FileErrc::NotRegularFile);
        return {};
    }
    // O_NONBLOCK was needed for the open alone; the other status flags are kept as they are.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = Errno(errno);
        return {};
    }
    error.clear();
    return fd;
}

UniqueFd OpenRegularFile(const std::string& path, FileAccess access) {
    std::error_code error;
    UniqueFd fd = OpenRegularFile(path, access, error);
    if (!fd.IsOpen())
        throw FileError(error, "cannot open", path);
    return fd;
}

std::string ReadAllAndClose(UniqueFd fd, const std::string& path, std::size_t maxSize) {
    std::string data;
    struct stat st {};
    // A reported size of 0 proves nothing, as files under /proc show, so the loop reads until end
    // of file regardless.
    if (::fstat(fd.Get(), &st) == 0 && st.st_size > 0) {
        // The size is a hint only: the file may grow or shrink while it is read.
        if (static_cast<std::uint64_t>(st.st_size) > maxSize)
            throw FileError(EFBIG, "cannot read", path);
        data.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            throw FileError(error, "cannot read", path);
        }
        // data.size() never exceeds maxSize, so the subtraction cannot wrap, whereas a sum could
        // with kNoSizeLimit. With maxSize 10 and 8 bytes held, 3 more exceed the 2 left and are
        // refused.
        if (static_cast<std::size_t>(got) > maxSize - data.size())
            throw FileError(EFBIG, "cannot read", path);
        data.append(buffer, static_cast<std::size_t>(got));
    }
    if (const int error = fd.Close())
        throw FileError(error, "cannot close", path);
    return data;
}

std::string ReadWholeFile(const std::string& path, std::size_t maxSize) {
    return ReadAllAndClose(OpenRegularFile(path), path, maxSize);
}

} // namespace zarnu
