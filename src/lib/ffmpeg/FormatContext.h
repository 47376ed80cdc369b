#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include "lib/ffmpeg/IoContext.h"

#include <memory>
#include <string>

namespace zarnu::ffmpeg {

// An opened demuxer (AVFormatContext) for one local file.
class FormatContext {
  public:
    // How much probing reads to find a file's type and its streams. The default
    // (several megabytes) costs seconds on a slow disk for a file of zeros.
    static constexpr int kProbeBytes = 256 * 1024;

    // Opens the file `name` read through `io` with one of the demuxers named in
    // `formats` (comma-separated), probing at most kProbeBytes; nullptr when it
    // is of none of these formats.
    static std::unique_ptr<FormatContext> Open(std::unique_ptr<IoContext> io, const char* formats,
                                               const std::string& name);
    // Opens the file `name` read through `io` with the demuxer named `format`,
    // without probing: probing tries every demuxer FFmpeg has, which costs more
    // than reading most headers. Throws Error as Open does.
    static std::unique_ptr<FormatContext> OpenAs(std::unique_ptr<IoContext> io, const char* format,
                                                 const std::string& name);
    ~FormatContext();
    FormatContext(const FormatContext&) = delete;
    FormatContext& operator=(const FormatContext&) = delete;

    // Reads packets until every stream is described; throws Error when that fails.
    void FindStreamInfo();
    // Index of the best audio stream, -1 when there is none.
    int BestAudioStream() const;
    const char* FormatName() const;

    AVFormatContext* get() const noexcept { return context_; }
    IoContext& Io() const noexcept { return *io_; }
    AVFormatContext* operator->() const noexcept { return context_; }

  private:
    explicit FormatContext(AVFormatContext* context) : context_(context) {}
    AVFormatContext* context_;
    std::unique_ptr<IoContext> io_; // outlives the context it is read through
};

} // namespace zarnu::ffmpeg
