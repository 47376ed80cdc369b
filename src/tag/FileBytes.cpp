#include "tag/FileBytes.h"

#include "tag/FileReader.h"

#include <algorithm>

namespace zarnu::tag {

namespace {

// A window never smaller than this: headers behind a skipped block come in
// clusters (MP4 atoms, FLAC blocks, the chunks of a RIFF file).
constexpr std::size_t kWindow = std::size_t{4} * 1024;
// A window that goes on where the last one ended doubles, up to this size:
// reading on through a long packet (Ogg comments with a picture) costs few reads.
constexpr std::size_t kMaxWindow = std::size_t{1024} * 1024;

} // namespace

FileBytes::FileBytes(const FileReader& file) : file_(file), size_(file.Size()) {}

std::size_t FileBytes::Fill(std::uint8_t* buffer, std::int64_t offset, std::size_t size) {
    ++reads_;
    return std::min(file_.ReadAt(offset, buffer, size), size);
}

const std::uint8_t* FileBytes::At(std::int64_t offset, std::size_t size) {
    if (offset < 0 || size > kMaxSpan || offset > size_ ||
        static_cast<std::int64_t>(size) > size_ - offset)
        return nullptr;
    const std::int64_t end = offset + static_cast<std::int64_t>(size);
    if (end <= static_cast<std::int64_t>(kHead)) {
        if (!headRead_) {
            headRead_ = true;
            head_.reset(new std::uint8_t[kHead]); // filled by the read, not zeroed
            headFilled_ = Fill(head_.get(), 0,
                               static_cast<std::size_t>(std::min<std::int64_t>(size_, kHead)));
        }
        return end <= static_cast<std::int64_t>(headFilled_) ? head_.get() + offset : nullptr;
    }
    if (offset >= windowStart_ && end <= windowStart_ + static_cast<std::int64_t>(windowFilled_))
        return window_.get() + (offset - windowStart_);
    const bool onward = windowFilled_ > 0 && offset >= windowStart_ &&
                        offset <= windowStart_ + static_cast<std::int64_t>(windowFilled_);
    const std::size_t least = onward ? std::min(windowFilled_ * 2, kMaxWindow) : kWindow;
    const std::size_t wanted = static_cast<std::size_t>(
        std::min(static_cast<std::int64_t>(std::max(size, least)), size_ - offset));
    if (wanted > windowCapacity_) {
        window_.reset(new std::uint8_t[wanted]);
        windowCapacity_ = wanted;
    }
    windowStart_ = offset;
    windowFilled_ = Fill(window_.get(), offset, wanted);
    return windowFilled_ >= size ? window_.get() : nullptr;
}

} // namespace zarnu::tag
