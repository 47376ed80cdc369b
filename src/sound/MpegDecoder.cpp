/*
 * Decodes MPEG audio by walking the layout's table of frame offsets, one table entry for each
 * Read. Positions are counted in samples at the file's rate from the first table entry, so frame n
 * begins at n times samplesPerFrame whatever the codec reports. Emit cuts the decoded samples to
 * the span from discardUntil_ to end_ and passes them to the resampler. Seek only moves next_ and
 * discardUntil_ and clears the codec and resampler; the decoding itself happens in the Reads that
 * follow.
 */
#include "sound/MpegDecoder.h"

#include "lib/ffmpeg/Log.h"

#include <algorithm>
#include <cstring>

namespace zarnu::sound {

namespace {

// Frames decoded before a seek target: layer III may draw on the bit reservoir
// of up to about nine earlier frames; every layer needs one frame of filter history.
int PrerollFrames(int layer) {
    return layer == 3 ? 10 : 2;
}

AVCodecID CodecFor(int layer) {
    return layer == 1 ? AV_CODEC_ID_MP1 : layer == 2 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_MP3;
}

} // namespace

std::unique_ptr<MpegDecoder> MpegDecoder::Create(std::shared_ptr<const tag::FileReader> file,
                                                 std::shared_ptr<const tag::MpegLayout> layout,
                                                 int outputRate) {
    ffmpeg::QuietLogs();
    auto codec = ffmpeg::CodecContext::ForCodec(CodecFor(layout->format.layer));
    return std::unique_ptr<MpegDecoder>(
        new MpegDecoder(std::move(file), std::move(layout), std::move(codec), outputRate));
}

// window_ is built on *file_, so file_ must be initialised before it.
MpegDecoder::MpegDecoder(std::shared_ptr<const tag::FileReader> file,
                         std::shared_ptr<const tag::MpegLayout> layout,
                         std::unique_ptr<ffmpeg::CodecContext> codec, int outputRate)
    : file_(std::move(file)), layout_(std::move(layout)), window_(*file_, std::size_t{64} * 1024),
      codec_(std::move(codec)), resampler_(outputRate) {
    discardUntil_ = layout_->startSkip;
    // With 1000 frames of 1152 samples and an endTrim of 576, end_ is 1151424; samples from there
    // on are dropped.
    end_ = static_cast<std::int64_t>(layout_->frames.size()) * layout_->format.samplesPerFrame -
           layout_->endTrim;
}

// Appends the part of the samples from `from` to `from + count` that lies inside the title; a null
// frame stands for silence. With `from` 0, count 1152 and discardUntil_ 1105, it skips 1105
// samples and converts 47.
void MpegDecoder::Emit(std::int64_t from, int count, const AVFrame* frame, int first,
                       std::vector<float>& out) {
    const std::int64_t begin = std::max(from, discardUntil_);
    const std::int64_t stop = std::min(from + count, end_);
    if (begin >= stop)
        return;
    const int skip = static_cast<int>(begin - from);
    const int take = static_cast<int>(stop - begin);
    if (frame)
        resampler_.Convert(*frame, first + skip, take, out);
    else
        resampler_.Silence(take, layout_->format.sampleRate, layout_->format.channels, out);
}

// May append nothing and still return true, as for frames decoded only as preroll, so callers must
// go by the result and not by the size of `out`.
bool MpegDecoder::Read(std::vector<float>& out) {
    const int perFrame = layout_->format.samplesPerFrame;
    if (next_ >= layout_->frames.size()) {
        // The resampler's remainder is drawn out once; further calls at the end add nothing until
        // Seek clears flushed_.
        if (!flushed_)
            resampler_.Flush(out);
        flushed_ = true;
        return false;
    }
    const std::int64_t offset = layout_->frames[next_];
    const std::int64_t from = static_cast<std::int64_t>(next_) * perFrame;
    ++next_;

    int decoded = 0;
    // The length of a frame stands in its header, so four bytes are read first and then the whole
    // frame.
    const std::uint8_t* head = window_.At(offset, 4);
    const auto header = head ? tag::ParseMpegHeader(head) : std::nullopt;
    const std::uint8_t* bytes =
        header ? window_.At(offset, static_cast<std::size_t>(header->frameBytes)) : nullptr;
    // av_new_packet also provides the zeroed padding that FFmpeg's decoders may read past the
    // data.
    if (bytes && av_new_packet(packet_.get(), header->frameBytes) == 0) {
        std::memcpy(packet_->data, bytes, static_cast<std::size_t>(header->frameBytes));
        if (codec_->Send(packet_.get()) >= 0) {
            while (codec_->Receive(frame_.get()) == 0) {
                // Capped so that one table entry cannot fill more than its own time and shift what
                // follows.
                const int samples = std::min(frame_->nb_samples, perFrame - decoded);
                Emit(from + decoded, samples, frame_.get(), 0, out);
                decoded += samples;
                frame_.Unref();
            }
        }
        packet_.Unref();
    }
    // A frame that did not decode (or only in part) still takes its time.
    if (decoded < perFrame)
        Emit(from + decoded, perFrame - decoded, nullptr, 0, out);
    return true;
}

// For 10000 ms at 44100 Hz, startSkip 1105 and 1152 samples a frame, target is 442105, in frame
// 383. Layer III starts decoding at frame 373, and Emit drops everything up to the first 889
// samples of frame 383.
void MpegDecoder::Seek(std::int64_t ms) {
    const auto& format = layout_->format;
    std::int64_t target =
        std::max<std::int64_t>(0, ms) * format.sampleRate / 1000 + layout_->startSkip;
    // A seek past the end lands on end_, so the Reads after it emit no frames and only run out the
    // table.
    target = std::min(target, end_);
    const std::int64_t frame = target / format.samplesPerFrame;
    next_ =
        static_cast<std::size_t>(std::max<std::int64_t>(0, frame - PrerollFrames(format.layer)));
    next_ = std::min(next_, layout_->frames.size());
    discardUntil_ = std::max(target, layout_->startSkip);
    // State from the old position would otherwise leak into the first samples after the jump.
    codec_->Flush();
    resampler_.Reset();
    flushed_ = false;
}

} // namespace zarnu::sound
