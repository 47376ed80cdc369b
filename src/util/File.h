#pragma once

#include "util/UniqueFd.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace zarnu {

// The one exception of the file functions; what() reads "ACTION PATH: reason".
class FileError : public std::system_error {
  public:
    FileError(std::error_code code, const std::string& action, const std::string& path);
    // error is an errno value.
    FileError(int error, const std::string& action, const std::string& path);
    const std::string& Path() const noexcept { return path_; }

  private:
    std::string path_;
};

// Refusals of our own, beside the errno values of the generic category.
enum class FileErrc {
    NotRegularFile = 1, // a FIFO, device or socket, where reading may block or never end
};
std::error_code make_error_code(FileErrc code);

enum class FileAccess { ReadOnly, ReadWrite };

// Opens path (following links) only when it is a regular file, never waiting:
// the open does not block on a FIFO or device, fstat refuses anything but a
// regular file (EISDIR for a folder, FileErrc::NotRegularFile for the rest),
// and then reads block as usual. On failure the result is closed and error says why.
UniqueFd OpenRegularFile(const std::string& path, FileAccess access, std::error_code& error);
// The same, throwing FileError "cannot open PATH: reason".
UniqueFd OpenRegularFile(const std::string& path, FileAccess access = FileAccess::ReadOnly);

inline constexpr std::size_t kNoSizeLimit = std::numeric_limits<std::size_t>::max();

// All that is left to read from fd, which is closed then. Throws FileError
// "cannot read PATH: reason" (EFBIG when there are more than maxSize bytes)
// or "cannot close PATH: reason". Interrupted reads are repeated.
std::string ReadAllAndClose(UniqueFd fd, const std::string& path,
                            std::size_t maxSize = kNoSizeLimit);
// The content of the regular file at path: OpenRegularFile, then ReadAllAndClose.
std::string ReadWholeFile(const std::string& path, std::size_t maxSize = kNoSizeLimit);

// Replaces the content of the file at path by data so that a reader sees
// either the old or the new content, never a mixture or a truncated file: the
// data goes to a temporary file in the same folder, is flushed to disk and
// renamed over the old one, and the folder is flushed (one that cannot be is
// no failure). A symbolic link is followed, so the file it names is replaced.
// An existing file keeps its permissions and, where allowed, its owner.
//
// Returns the refusal, having changed nothing, when the folder or the existing
// file is not writable or the file is no regular file; no error when replaced.
// Throws FileError naming the failed step when writing fails (disk full,
// input/output error); the old file then stays as it was.
[[nodiscard]] std::error_code TryReplaceFileContent(const std::string& path, std::string_view data);
// The same, but every failure, a refusal included, throws FileError
// "cannot write PATH: reason".
void ReplaceFileContentOrThrow(const std::string& path, std::string_view data);
// Removes the temporary files that TryReplaceFileContent leaves behind when
// it is cut short (the process killed while writing) for the file at path:
// the regular files in its folder named "." NAME ".tmp-" PID "-" NUMBER of
// other processes. Only for a caller that alone writes that file (it holds
// the folder's instance lock). Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& path);
// Why TryReplaceFileContent would refuse the path before writing anything, or no error.
std::error_code CheckReplaceable(const std::string& path);

} // namespace zarnu

template <> struct std::is_error_code_enum<zarnu::FileErrc> : std::true_type {};
