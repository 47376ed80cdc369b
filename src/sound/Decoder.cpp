#include "sound/Decoder.h"

#include "lib/ffmpeg/Error.h"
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

// The streams of a chained Ogg file one after another, each through a
// demuxer and decoder of its own, so that each plays at its own rate and
// channel count.
class ChainDecoder : public AudioDecoder {
  public:
    ChainDecoder(const Source& source, int outputRate)
        : path_(source.path), links_(source.links), resampler_(outputRate) {}

    bool Read(std::vector<float>& out) override {
        while (next_ < links_.size() || reader_) {
            if (!reader_ && !OpenNext())
                continue;
            AVFrame* frame = nullptr;
            std::int64_t position = 0;
            if (reader_->Next(frame, position)) {
                const int skip = static_cast<int>(
                    std::clamp<std::int64_t>(discardUntil_ - position, 0, frame->nb_samples));
                resampler_.Convert(*frame, skip, frame->nb_samples - skip, out);
                return true;
            }
            // This stream has ended; what the filter holds of it comes first.
            resampler_.Flush(out);
            resampler_.Reset();
            reader_.reset();
            discardUntil_ = 0;
            if (!out.empty() && next_ < links_.size())
                return true;
        }
        return false;
    }

    void Seek(std::int64_t ms) override {
        ms = std::max<std::int64_t>(0, ms);
        std::size_t link = 0;
        while (link + 1 < links_.size() && links_[link + 1].startMs <= ms)
            ++link;
        reader_.reset();
        resampler_.Reset();
        next_ = link;
        discardUntil_ = 0;
        if (!OpenNext())
            return;
        discardUntil_ = (ms - links_[link].startMs) * links_[link].sampleRate / 1000;
        reader_->Seek(discardUntil_);
    }

  private:
    // Opens the stream next_ and moves next_ on; false when it cannot be read.
    bool OpenNext() {
        const OggLink& link = links_[next_++];
        try {
            reader_ = FormatReader::Open(path_, link.file, "ogg", true);
        } catch (const ffmpeg::Error&) {
            reader_ = nullptr;
        }
        return reader_ != nullptr;
    }

    std::string path_;
    std::vector<OggLink> links_;
    std::size_t next_ = 0;
    std::unique_ptr<FormatReader> reader_;
    ffmpeg::Resampler resampler_;
    std::int64_t discardUntil_ = 0;
};

} // namespace

std::unique_ptr<AudioDecoder> CreateDecoder(const Source& source, int outputRate) {
    // The decoding thread has nobody to tell why: the title then plays silence to its end.
    try {
        if (!source.links.empty())
            return std::make_unique<ChainDecoder>(source, outputRate);
        if (source.mpeg)
            return MpegDecoder::Create(source.file, source.mpeg, outputRate);
        return std::make_unique<FormatDecoder>(
            FormatReader::Open(source.path, source.file, source.demuxer, true), outputRate);
    } catch (const ffmpeg::Error&) {
        return nullptr;
    }
}

} // namespace zarnu::sound
