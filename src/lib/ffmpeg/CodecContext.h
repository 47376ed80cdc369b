#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>

namespace zarnu::ffmpeg {

// An opened decoder (AVCodecContext), single-threaded.
class CodecContext {
  public:
    // A decoder for the stream parameters; throws Error when FFmpeg has none or it fails to open.
    static std::unique_ptr<CodecContext> ForParameters(const AVCodecParameters& parameters);
    static std::unique_ptr<CodecContext> ForCodec(AVCodecID codec);
    ~CodecContext();
    CodecContext(const CodecContext&) = delete;
    CodecContext& operator=(const CodecContext&) = delete;

    int Send(const AVPacket* packet) noexcept { return avcodec_send_packet(context_, packet); }
    int Receive(AVFrame* frame) noexcept { return avcodec_receive_frame(context_, frame); }
    void Flush() noexcept { avcodec_flush_buffers(context_); }

    AVCodecContext* get() const noexcept { return context_; }

  private:
    explicit CodecContext(AVCodecContext* context) : context_(context) {}
    static std::unique_ptr<CodecContext> OpenWith(const AVCodec* codec,
                                                  const AVCodecParameters* parameters);
    AVCodecContext* context_;
};

} // namespace zarnu::ffmpeg
