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
    // Opens the file with one of the demuxers named in `formats` (comma-separated);
    // nullptr when it cannot be opened or is of none of these formats.
    static std::unique_ptr<FormatContext> Open(const std::string& path, const char* formats);
    // Opens the file `name` read through `io` with the demuxer named `format`,
    // without probing: probing tries every demuxer FFmpeg has, which costs more
    // than reading most headers.
    static std::unique_ptr<FormatContext> OpenAs(std::unique_ptr<IoContext> io, const char* format,
                                                 const std::string& name);
    ~FormatContext();
    FormatContext(const FormatContext&) = delete;
    FormatContext& operator=(const FormatContext&) = delete;

    bool FindStreamInfo();
    // Index of the best audio stream, -1 when there is none.
    int BestAudioStream() const;
    const char* FormatName() const;

    AVFormatContext* get() const noexcept { return context_; }
    AVFormatContext* operator->() const noexcept { return context_; }

  private:
    explicit FormatContext(AVFormatContext* context) : context_(context) {}
    AVFormatContext* context_;
    std::unique_ptr<IoContext> io_; // outlives the context it is read through
};

} // namespace zarnu::ffmpeg
