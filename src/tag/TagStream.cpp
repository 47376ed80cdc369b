#include "tag/TagStream.h"

#include "tag/FileReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace zarnu::tag {

namespace {

// Tag blocks and container headers are read in small pieces close together.
constexpr std::size_t kWindow = std::size_t{16} * 1024;
// TagLib's file stream cuts a long read to the file's length only beyond this.
constexpr unsigned long kBufferSize = 1024;

} // namespace

TagStream::TagStream(const FileReader& file, std::string name)
    : file_(file), name_(std::move(name)),
      size_(static_cast<long>(std::min<std::int64_t>(file.Size(), LONG_MAX))) {}

TagLib::ByteVector TagStream::readBlock(unsigned long length) {
    if (length == 0)
        return {};
    if (length > kBufferSize && length > static_cast<unsigned long>(size_))
        length = static_cast<unsigned long>(size_);
    const std::size_t wanted = std::min<std::size_t>(length, UINT_MAX);
    TagLib::ByteVector block(static_cast<unsigned int>(wanted));
    const std::size_t got = Read(position_, block.data(), wanted);
    block.resize(static_cast<unsigned int>(got));
    position_ += static_cast<long>(got);
    return block;
}

std::size_t TagStream::Read(long at, char* out, std::size_t size) {
    if (at >= size_)
        return 0;
    size = std::min(size, static_cast<std::size_t>(size_ - at));
    if (size > kWindow)
        return file_.ReadAt(at, out, size);
    if (!window_)
        window_ = std::make_unique<char[]>(kWindow);
    const bool inside = at >= windowStart_ && at + static_cast<long>(size) <=
                                                  windowStart_ + static_cast<long>(windowFilled_);
    if (!inside) {
        windowStart_ = at;
        windowFilled_ = file_.ReadAt(at, window_.get(), kWindow);
    }
    const std::size_t available =
        std::min(size, windowFilled_ - static_cast<std::size_t>(at - windowStart_));
    std::memcpy(out, window_.get() + (at - windowStart_), available);
    return available;
}

void TagStream::seek(long offset, Position p) {
    long base = 0;
    switch (p) {
    case Beginning:
        base = 0;
        break;
    case Current:
        base = position_;
        break;
    case End:
        base = size_;
        break;
    default:
        return;
    }
    // Like fseek: a position before the start is refused, one behind the end is
    // fine as far as the file system allows.
    if ((offset < 0 && base < LONG_MIN - offset) || (offset > 0 && base > LONG_MAX - offset))
        return;
    if (file_.CanSeekTo(base + offset))
        position_ = base + offset;
}

} // namespace zarnu::tag
