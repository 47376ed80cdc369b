/*
 * Feeds decoded frames, made-up silence and the final drain through one libswresample context.
 * Convert and Silence make sure a context exists by way of Configure, then Run pushes the samples
 * and appends the result to the caller's vector. The context and the input format, layout and rate
 * it was built for change together: Reset clears them all, and Configure stores them only after
 * swr_init succeeded.
 */
#include "lib/ffmpeg/Resampler.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <cstdint>

namespace zarnu::ffmpeg {

Resampler::~Resampler() {
    Reset();
}

void Resampler::Reset() noexcept {
    swr_free(&context_);
    av_channel_layout_uninit(&inputLayout_);
    inputFormat_ = AV_SAMPLE_FMT_NONE;
    inputRate_ = 0;
}

// Keeps the current context when format, rate and layout all match, so the filter's history
// carries over from frame to frame. Otherwise the old context goes first, together with samples
// still buffered in it, and a failure leaves the resampler unconfigured.
bool Resampler::Configure(AVSampleFormat format, const AVChannelLayout& givenLayout, int rate) {
    AVChannelLayout layout{};
    // A missing or invalid layout is replaced by the default one for its channel count, or stereo
    // when the count is not positive.
    if (givenLayout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&givenLayout) == 0)
        av_channel_layout_default(&layout,
                                  givenLayout.nb_channels > 0 ? givenLayout.nb_channels : 2);
    else if (av_channel_layout_copy(&layout, &givenLayout) < 0)
        return false;

    if (context_ && format == inputFormat_ && rate == inputRate_ &&
        av_channel_layout_compare(&layout, &inputLayout_) == 0) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    Reset();
    if (format == AV_SAMPLE_FMT_NONE || rate <= 0 || layout.nb_channels <= 0) {
        av_channel_layout_uninit(&layout);
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&context_, &stereo, AV_SAMPLE_FMT_FLT, outputRate_, &layout, format,
                            rate, 0, nullptr) < 0) {
        av_channel_layout_uninit(&layout);
        return false;
    }
    if (layout.nb_channels == 1) {
        // A mono title sounds on both sides at full level, not 3 dB down.
        const double matrix[2] = {1.0, 1.0};
        // The matrix only takes effect when set before swr_init.
        swr_set_matrix(context_, matrix, 1);
    }
    if (swr_init(context_) < 0) {
        swr_free(&context_);
        av_channel_layout_uninit(&layout);
        return false;
    }
    inputFormat_ = format;
    // The struct is taken over as it is, with anything it allocated; inputLayout_ is the owner
    // from here, so layout is not uninitialised on this path.
    inputLayout_ = layout;
    inputRate_ = rate;
    return true;
}

bool Resampler::Run(const std::uint8_t* const* input, int count, std::vector<float>& out) {
    // An upper bound that includes samples the filter has buffered from earlier calls.
    const int room = swr_get_out_samples(context_, count);
    if (room < 0)
        return false;
    const std::size_t start = out.size();
    // Sizes are in floats, two per sample. With room for 1100 and 940 made, out grows by 2200
    // floats and is then trimmed to 1880 new ones; on an error it returns to its former length.
    out.resize(start + static_cast<std::size_t>(room) * 2);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + start);
    const int made =
        swr_convert(context_, &target, room, const_cast<const std::uint8_t**>(input), count);
    out.resize(start + static_cast<std::size_t>(made > 0 ? made : 0) * 2);
    return made >= 0;
}

bool Resampler::Convert(const AVFrame& frame, int first, int count, std::vector<float>& out) {
    if (count <= 0)
        return true;
    if (first < 0 || first + count > frame.nb_samples)
        return false;
    const auto format = static_cast<AVSampleFormat>(frame.format);
    if (!Configure(format, frame.ch_layout, frame.sample_rate))
        return false;
    const int channels = inputLayout_.nb_channels;
    const int bytes = av_get_bytes_per_sample(format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
    // Planar audio has one pointer per channel, each moved on by first samples of that channel.
    // More channels than the fixed array holds need the vector.
    if (planar) {
        if (channels > AV_NUM_DATA_POINTERS && !frame.extended_data)
            return false;
        std::vector<const std::uint8_t*> many;
        const std::uint8_t* const* source = frame.extended_data;
        if (channels <= AV_NUM_DATA_POINTERS) {
            for (int c = 0; c < channels; ++c)
                planes[c] = source[c] + static_cast<std::size_t>(first) * bytes;
            return Run(planes, count, out);
        }
        many.resize(static_cast<std::size_t>(channels));
        for (int c = 0; c < channels; ++c)
            many[static_cast<std::size_t>(c)] = source[c] + static_cast<std::size_t>(first) * bytes;
        return Run(many.data(), count, out);
    }
    // Interleaved audio has a single plane, so the offset spans all channels: from sample 100 of
    // 16-bit stereo it is 100 * 2 * 2 = 400 bytes.
    planes[0] = frame.extended_data[0] + static_cast<std::size_t>(first) * bytes * channels;
    return Run(planes, count, out);
}

bool Resampler::Silence(int count, int inputRate, int channels, std::vector<float>& out) {
    if (count <= 0)
        return true;
    // inputRate and channels matter only before the first configuration; later silence takes the
    // format in use, so the context and its buffered samples survive.
    if (!context_) {
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, channels > 0 ? channels : 2);
        const bool configured = Configure(AV_SAMPLE_FMT_FLTP, layout, inputRate);
        av_channel_layout_uninit(&layout);
        if (!configured)
            return false;
    }
    std::uint8_t** data = nullptr;
    if (av_samples_alloc_array_and_samples(&data, nullptr, inputLayout_.nb_channels, count,
                                           inputFormat_, 0) < 0)
        return false;
    av_samples_set_silence(data, 0, count, inputLayout_.nb_channels, inputFormat_);
    const bool ok = Run(data, count, out);
    // The samples are one block that starts at data[0]; the pointer array is a separate allocation
    // and goes second.
    av_freep(&data[0]);
    av_freep(&data);
    return ok;
}

void Resampler::Flush(std::vector<float>& out) {
    // Null input with a count of zero tells swr_convert to drain its buffer.
    if (context_)
        Run(nullptr, 0, out);
}

} // namespace zarnu::ffmpeg
