#include "sound/Decoder.h"

#include "lib/ffmpeg/Resampler.h"
#include "sound/FormatReader.h"
#include "sound/MpegDecoder.h"
#include "sound/Source.h"

#include <algorithm>

namespace zarnu::sound {

namespace {

// Files read through FFmpeg's demuxers; positions come from the frames' timestamps.
class FormatDecoder : public AudioDecoder {
  public:
    FormatDecoder(std::unique_ptr<FormatReader> reader, int outputRate)
        : reader_(std::move(reader)), resampler_(outputRate) {}

    bool Read(std::vector<float>& out) override {
        AVFrame* frame = nullptr;
        std::int64_t position = 0;
        if (!reader_->Next(frame, position)) {
            if (!flushed_)
                resampler_.Flush(out);
            flushed_ = true;
            return false;
        }
        const int skip = static_cast<int>(
            std::clamp<std::int64_t>(discardUntil_ - position, 0, frame->nb_samples));
        resampler_.Convert(*frame, skip, frame->nb_samples - skip, out);
        return true;
    }

    void Seek(std::int64_t ms) override {
        discardUntil_ = std::max<std::int64_t>(0, ms) * reader_->SampleRate() / 1000;
        reader_->Seek(discardUntil_);
        resampler_.Reset();
        flushed_ = false;
    }

  private:
    std::unique_ptr<FormatReader> reader_;
    ffmpeg::Resampler resampler_;
    std::int64_t discardUntil_ = 0;
    bool flushed_ = false;
};

} // namespace

std::unique_ptr<AudioDecoder> CreateDecoder(const Source& source, int outputRate) {
    if (source.mpeg)
        return MpegDecoder::Create(source.file, source.mpeg, outputRate);
    auto reader = FormatReader::Open(source.path, source.file, source.demuxer, true);
    if (!reader)
        return nullptr;
    return std::make_unique<FormatDecoder>(std::move(reader), outputRate);
}

} // namespace zarnu::sound
