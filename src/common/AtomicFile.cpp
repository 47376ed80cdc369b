#include "common/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {

namespace {

// Closes the descriptor and removes the temporary file unless it was renamed.
class TempFile {
public:
    explicit TempFile(std::string pathTemplate) : path_(std::move(pathTemplate))
    {
        fd_ = ::mkstemp(path_.data());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_)
            ::unlink(path_.c_str());
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    int Close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    void Commit() { committed_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

[[noreturn]] void Fail(const std::string& fileName, int error)
{
    throw std::runtime_error("cannot write " + fileName + ": " + std::strerror(error));
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write should replace: the target of a symbolic link, else the name itself.
std::string ResolveTarget(const std::string& fileName)
{
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(fileName.c_str(), resolved) != nullptr)
            return resolved;
    }
    return fileName;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::string();
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

void ReplaceFileAtomically(const std::string& fileName, std::string_view content)
{
    const std::string target = ResolveTarget(fileName);

    mode_t mode = NewFileMode();
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // Renaming would replace a read-only file too; it stays read-only for us.
        if (::access(target.c_str(), W_OK) != 0)
            Fail(fileName, errno);
        mode = st.st_mode & 07777;
    }

    TempFile temp(target + ".XXXXXX");
    if (temp.fd() < 0)
        Fail(fileName, errno);
    while (!content.empty()) {
        const ssize_t n = ::write(temp.fd(), content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(fileName, errno);
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fchmod(temp.fd(), mode) != 0 || ::fsync(temp.fd()) != 0 || temp.Close() != 0)
        Fail(fileName, errno);
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        Fail(fileName, errno);
    temp.Commit();

    // Makes the rename itself durable; a failure here loses nothing already written.
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace zarnu
