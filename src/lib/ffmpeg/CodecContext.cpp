#include "lib/ffmpeg/CodecContext.h"

namespace zarnu::ffmpeg {

std::unique_ptr<CodecContext> CodecContext::OpenWith(const AVCodec* codec,
                                                     const AVCodecParameters* parameters) {
    if (!codec)
        return nullptr;
    AVCodecContext* raw = avcodec_alloc_context3(codec);
    if (!raw)
        return nullptr;
    std::unique_ptr<CodecContext> context(new CodecContext(raw));
    if (parameters && avcodec_parameters_to_context(raw, parameters) < 0)
        return nullptr;
    // Playback costs a fraction of one core; extra decoder threads would only add latency.
    raw->thread_count = 1;
    if (avcodec_open2(raw, codec, nullptr) < 0)
        return nullptr;
    return context;
}

std::unique_ptr<CodecContext> CodecContext::ForParameters(const AVCodecParameters& parameters) {
    return OpenWith(avcodec_find_decoder(parameters.codec_id), &parameters);
}

std::unique_ptr<CodecContext> CodecContext::ForCodec(AVCodecID codec) {
    return OpenWith(avcodec_find_decoder(codec), nullptr);
}

CodecContext::~CodecContext() {
    avcodec_free_context(&context_);
}

} // namespace zarnu::ffmpeg
