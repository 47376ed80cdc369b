/*
 * Reads a regular file by absolute offset, either whole or as a slice that acts as a file of its
 * own. Slices share ownership of the whole file and read through its descriptor, adding their base
 * to each offset. A window reader on top keeps one block in memory and refills it when a request
 * falls outside.
 */
#include "tag/FileReader.h"

#include "util/File.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zarnu::tag {

std::unique_ptr<FileReader> FileReader::Open(const char* path) {
    if (!path)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    // A FIFO or device with an audio name must not block the caller.
    std::error_code refused;
    UniqueFd fd = OpenRegularFile(path, FileAccess::ReadOnly, refused);
    if (!fd.IsOpen())
        throw std::system_error(refused);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        throw std::system_error(errno, std::generic_category());
    const auto size = static_cast<std::int64_t>(info.st_size);
    return std::unique_ptr<FileReader>(new FileReader(std::move(fd), size));
}

std::shared_ptr<const FileReader> FileReader::Slice(std::shared_ptr<const FileReader> whole,
                                                    std::int64_t start, std::int64_t size) {
    // Subtracting keeps the bounds check free of overflow: in 100 bytes, start 90 allows size 10
    // but not 11.
    if (!whole || start < 0 || size < 0 || start > whole->size_ || size > whole->size_ - start)
        return nullptr;
    std::shared_ptr<FileReader> slice(new FileReader(UniqueFd(), size));
    slice->base_ = whole->base_ + start;
    // Fd() looks only one level up, so a slice of a slice holds the root file: start 10 in a slice
    // based at 100 gives base 110.
    if (whole->whole_)
        slice->whole_ = whole->whole_;
    else
        slice->whole_ = std::move(whole);
    return slice;
}

std::size_t FileReader::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
    if (whole_) { // a slice ends where it was cut
        if (offset < 0 || offset >= size_)
            return 0;
        size = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(size), size_ - offset));
        offset += base_;
    }
    std::size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < size) {
        const ssize_t got =
            ::pread(Fd(), bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop here, so the caller sees just a short count.
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool FileReader::CanSeekTo(std::int64_t offset) const noexcept {
    if (whole_)
        return offset >= 0 && offset <= size_;
    // Reads go by offset, so the handle's own position is free to be tried.
    return offset >= 0 &&
           (offset <= size_ || ::lseek(fd_.Get(), static_cast<off_t>(offset), SEEK_SET) >= 0);
}

WindowReader::WindowReader(const FileReader& file, std::size_t window)
    : file_(file), buffer_(new std::uint8_t[window]), capacity_(window) {}

const std::uint8_t* WindowReader::At(std::int64_t offset, std::size_t size) {
    if (offset < 0 || size > capacity_)
        return nullptr;
    // A refill begins at the requested offset: a window of 100 bytes at 0, asked for 95 to 105, is
    // overwritten from 95 on, and pointers handed out earlier then show other bytes.
    if (offset < start_ ||
        offset + static_cast<std::int64_t>(size) > start_ + static_cast<std::int64_t>(filled_)) {
        start_ = offset;
        filled_ = file_.ReadAt(offset, buffer_.get(), capacity_);
        if (size > filled_)
            return nullptr;
    }
    return buffer_.get() + (offset - start_);
}

} // namespace zarnu::tag
