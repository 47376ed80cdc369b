#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace zarnu::ffmpeg {

// Reads up to `size` bytes at `offset` into `buffer`; how many it read, short at the end.
using ReadAtFunction =
    std::function<std::size_t(std::int64_t offset, std::uint8_t* buffer, std::size_t size)>;
// Whether a file handle's position could be set to `offset`.
using CanSeekFunction = std::function<bool(std::int64_t offset)>;

// A seekable AVIOContext over a file that is already open, read at offsets:
// the demuxer then needs neither an own file handle nor FFmpeg's protocol layer.
// Seeking behaves as on FFmpeg's file protocol, which sets the handle's position.
class IoContext {
  public:
    // Throws Error when out of memory.
    static std::unique_ptr<IoContext> Create(ReadAtFunction read, CanSeekFunction canSeek,
                                             std::int64_t size);
    ~IoContext();
    IoContext(const IoContext&) = delete;
    IoContext& operator=(const IoContext&) = delete;

    AVIOContext* get() const noexcept { return context_; }

    // Reading ends as at the end of the file once `bytes` were read since the
    // last MarkProgress (0: no bound), so that a search for a frame in a file
    // of zeros gives up after that much instead of reading it whole.
    void SetReadBound(std::int64_t bytes) noexcept {
        bound_ = bytes;
        sinceProgress_ = 0;
    }
    // A frame was found: the bound counts again from here.
    void MarkProgress() noexcept { sinceProgress_ = 0; }

  private:
    IoContext(ReadAtFunction read, CanSeekFunction canSeek, std::int64_t size)
        : read_(std::move(read)), canSeek_(std::move(canSeek)), size_(size) {}
    // FFmpeg's callbacks: nothing unwinds through FFmpeg, a throw reads as an I/O error.
    static int Read(void* opaque, std::uint8_t* buffer, int size) noexcept;
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) noexcept;

    ReadAtFunction read_;
    CanSeekFunction canSeek_;
    std::int64_t size_;
    std::int64_t position_ = 0;
    std::int64_t bound_ = 0;
    std::int64_t sinceProgress_ = 0;
    AVIOContext* context_ = nullptr;
};

} // namespace zarnu::ffmpeg
