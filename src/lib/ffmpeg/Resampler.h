#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <vector>

struct SwrContext;

namespace zarnu::ffmpeg {

// Converts decoded audio of any format, layout and rate to interleaved float
// stereo at one output rate (libswresample). It configures itself from the
// frames it is given and starts afresh when their format changes.
class Resampler {
  public:
    explicit Resampler(int outputRate) : outputRate_(outputRate) {}
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts `count` samples of the frame from sample `first` on and appends them to `out`.
    bool Convert(const AVFrame& frame, int first, int count, std::vector<float>& out);
    // Appends `count` samples of silence at the current input rate; the timeline
    // stays exact when a piece of input could not be decoded.
    bool Silence(int count, int inputRate, int channels, std::vector<float>& out);
    // Appends what the filter still holds; call at the end of the input.
    void Flush(std::vector<float>& out);
    // Forgets the buffered input, as after a seek.
    void Reset() noexcept;

    int OutputRate() const noexcept { return outputRate_; }

  private:
    bool Configure(AVSampleFormat format, const AVChannelLayout& layout, int rate);
    bool Run(const std::uint8_t* const* input, int count, std::vector<float>& out);

    int outputRate_;
    SwrContext* context_ = nullptr;
    AVSampleFormat inputFormat_ = AV_SAMPLE_FMT_NONE;
    AVChannelLayout inputLayout_{};
    int inputRate_ = 0;
};

} // namespace zarnu::ffmpeg
