#pragma once

#include "util/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace zarnu::tag {

// A regular file opened for reading at given offsets; safe to share between threads.
class FileReader {
  public:
    // Throws std::system_error with the system's reason when the path is
    // missing, unreadable or not a regular file.
    static std::unique_ptr<FileReader> Open(const char* path);
    // The bytes [start, start + size) of `whole`, read as a file of their own.
    static std::shared_ptr<const FileReader> Slice(std::shared_ptr<const FileReader> whole,
                                                   std::int64_t start, std::int64_t size);
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::int64_t Size() const noexcept { return size_; }
    // Reads up to `size` bytes at `offset`; returns how many were read (short at the end).
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size) const;
    // Whether a file position may be set to `offset`: the file system refuses
    // offsets beyond the largest file it can hold. Readers that emulate seeking
    // on a file handle refuse what the handle would refuse.
    bool CanSeekTo(std::int64_t offset) const noexcept;

  private:
    FileReader(UniqueFd fd, std::int64_t size) : fd_(std::move(fd)), size_(size) {}
    int Fd() const noexcept { return whole_ ? whole_->fd_.Get() : fd_.Get(); }

    UniqueFd fd_; // closed in a slice, which reads through its whole file's
    std::int64_t size_;
    std::int64_t base_ = 0; // of a slice, in the whole file
    std::shared_ptr<const FileReader> whole_;
};

// Forward reads through a window of the file, for parsing that looks a little ahead.
class WindowReader {
  public:
    explicit WindowReader(const FileReader& file, std::size_t window = std::size_t{256} * 1024);

    // Points at `size` bytes from `offset`, or returns nullptr when the file ends before.
    // The pointer stays valid until the next call.
    const std::uint8_t* At(std::int64_t offset, std::size_t size);

  private:
    const FileReader& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::int64_t start_ = 0;
    std::size_t filled_ = 0;
};

} // namespace zarnu::tag
