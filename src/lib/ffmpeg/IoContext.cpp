/*
 * Bridges FFmpeg's pull-style I/O to two caller-supplied functions. Create hands FFmpeg a buffer
 * and the object's own address; FFmpeg then calls Read and Seek with that address, and both work
 * on a shared position_. Read also counts bytes in sinceProgress_, which seeking leaves alone, so
 * data read twice counts twice toward the bound.
 */
#include "lib/ffmpeg/IoContext.h"

#include "lib/ffmpeg/Error.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdio>

namespace zarnu::ffmpeg {

namespace {

// The buffer FFmpeg's own file protocol reads through.
constexpr int kBufferSize = 32768;

} // namespace

std::unique_ptr<IoContext> IoContext::Create(ReadAtFunction read, CanSeekFunction canSeek,
                                             std::int64_t size) {
    std::unique_ptr<IoContext> io(new IoContext(std::move(read), std::move(canSeek), size));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        throw Error(AVERROR(ENOMEM));
    // The object's address is registered as the opaque pointer, so the IoContext must stay where
    // it is while the context lives.
    io->context_ = avio_alloc_context(buffer, kBufferSize, 0, io.get(), &IoContext::Read, nullptr,
                                      &IoContext::Seek);
    // Without a context nothing else owns the buffer yet; the destructor frees it only through
    // context_.
    if (!io->context_) {
        av_free(buffer);
        throw Error(AVERROR(ENOMEM));
    }
    return io;
}

IoContext::~IoContext() {
    if (context_)
        av_freep(&context_->buffer); // FFmpeg may have replaced the buffer it was given
    avio_context_free(&context_);
}

int IoContext::Read(void* opaque, std::uint8_t* buffer, int size) noexcept {
    auto* io = static_cast<IoContext*>(opaque);
    if (size <= 0 || io->position_ >= io->size_)
        return AVERROR_EOF;
    std::int64_t wanted = size;
    if (io->bound_ > 0) {
        if (io->sinceProgress_ >= io->bound_)
            return AVERROR_EOF;
        // With a bound of 100000 and 98304 bytes already counted, a request for 32768 is cut to
        // 1696; the next one gets end of file.
        wanted = std::min(wanted, io->bound_ - io->sinceProgress_);
    }
    std::size_t got = 0;
    try {
        got = io->read_(io->position_, buffer, static_cast<std::size_t>(wanted));
    } catch (...) {
        return AVERROR(EIO);
    }
    if (got == 0)
        return AVERROR_EOF;
    io->position_ += static_cast<std::int64_t>(got);
    io->sinceProgress_ += static_cast<std::int64_t>(got);
    return static_cast<int>(got);
}

std::int64_t IoContext::Seek(void* opaque, std::int64_t offset, int whence) noexcept {
    auto* io = static_cast<IoContext*>(opaque);
    std::int64_t base = 0;
    // AVSEEK_FORCE is a flag that may be combined with whence, so it is masked off first.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return io->size_;
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = io->position_;
        break;
    case SEEK_END:
        base = io->size_;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Checked before the sum is formed, as signed overflow is undefined. A target beyond size_
    // passes here, and Read then reports the end.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return AVERROR(EINVAL);
    try {
        if (!io->canSeek_(base + offset))
            return AVERROR(EINVAL);
    } catch (...) {
        return AVERROR(EIO);
    }
    io->position_ = base + offset;
    return io->position_;
}

} // namespace zarnu::ffmpeg
