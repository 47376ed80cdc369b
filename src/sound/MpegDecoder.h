#pragma once

#include "lib/ffmpeg/CodecContext.h"
#include "lib/ffmpeg/Frame.h"
#include "lib/ffmpeg/Resampler.h"
#include "sound/Decoder.h"
#include "tag/FileReader.h"
#include "tag/MpegScan.h"

namespace zarnu::sound {

// Decodes MPEG audio frame by frame from the offsets the frame walk found, so
// every position is exact: a frame that does not decode becomes a frame of
// silence, and seeking starts a few frames early to refill the bit reservoir.
class MpegDecoder : public AudioDecoder {
  public:
    // Throws ffmpeg::Error when FFmpeg's decoder for the layer cannot open.
    static std::unique_ptr<MpegDecoder> Create(std::shared_ptr<const tag::FileReader> file,
                                               std::shared_ptr<const tag::MpegLayout> layout,
                                               int outputRate);

    bool Read(std::vector<float>& out) override;
    void Seek(std::int64_t ms) override;

  private:
    MpegDecoder(std::shared_ptr<const tag::FileReader> file,
                std::shared_ptr<const tag::MpegLayout> layout,
                std::unique_ptr<ffmpeg::CodecContext> codec, int outputRate);
    // Emits the part of [from, from + count) inside the audio proper; from
    // `frame` at `first`, or silence without one.
    void Emit(std::int64_t from, int count, const AVFrame* frame, int first,
              std::vector<float>& out);

    std::shared_ptr<const tag::FileReader> file_;
    std::shared_ptr<const tag::MpegLayout> layout_;
    tag::WindowReader window_;
    std::unique_ptr<ffmpeg::CodecContext> codec_;
    ffmpeg::Packet packet_;
    ffmpeg::Frame frame_;
    ffmpeg::Resampler resampler_;
    std::size_t next_ = 0;          // index of the next frame to decode
    std::int64_t discardUntil_ = 0; // decoded samples before this one are not played
    std::int64_t end_ = 0;          // nor those from this one on
    bool flushed_ = false;
};

} // namespace zarnu::sound
