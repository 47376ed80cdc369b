/*
 * Finds, allocates and opens FFmpeg decoders. Both factories look the decoder up by its ID and
 * leave the rest to OpenWith, which returns an opened context or throws Error.
 */
#include "lib/ffmpeg/CodecContext.h"

#include "lib/ffmpeg/Error.h"

namespace zarnu::ffmpeg {

std::unique_ptr<CodecContext> CodecContext::OpenWith(const AVCodec* codec,
                                                     const AVCodecParameters* parameters) {
    if (!codec)
        throw Error(AVERROR_DECODER_NOT_FOUND);
    AVCodecContext* raw = avcodec_alloc_context3(codec);
    if (!raw)
        throw Error(AVERROR(ENOMEM));
    // Owned from here on, so a Check that throws below still frees the context through the
    // destructor.
    std::unique_ptr<CodecContext> context(new CodecContext(raw));
    // Has to come before avcodec_open2, which sets the decoder up from these values.
    if (parameters)
        Check(avcodec_parameters_to_context(raw, parameters));
    // Playback costs a fraction of one core; extra decoder threads would only add latency.
    raw->thread_count = 1;
    Check(avcodec_open2(raw, codec, nullptr));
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
