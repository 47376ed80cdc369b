#include "sound/FormatReader.h"

#include "lib/ffmpeg/Error.h"
#include "lib/ffmpeg/Log.h"
#include "tag/FileReader.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace zarnu::sound {

namespace {

// The demuxers of the file types a library holds; no others are probed.
constexpr const char* kFormats = "mp3,ogg,asf,wav,flac,mov,aiff";
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
constexpr int kMaxChannels = 32;
// Read errors in a row after which the rest of a damaged file is given up.
constexpr int kMaxReadErrors = 64;
// Bytes read without a frame after which the audio counts as ended: a
// preallocated or sparse file of gigabytes of zeros is not read whole.
constexpr std::int64_t kFrameSearchBytes = std::int64_t{256} * 1024;

bool Described(const ffmpeg::FormatContext* format, int index) {
    if (index < 0)
        return false;
    const AVCodecParameters* parameters = (*format)->streams[index]->codecpar;
    return parameters->codec_id != AV_CODEC_ID_NONE && parameters->sample_rate > 0 &&
           parameters->ch_layout.nb_channels > 0;
}

} // namespace

std::unique_ptr<FormatReader> FormatReader::Open(const std::string& path,
                                                 const std::shared_ptr<const tag::FileReader>& file,
                                                 const char* demuxer, bool withDecoder) {
    ffmpeg::QuietLogs();
    std::unique_ptr<FormatReader> reader(new FormatReader());
    auto read = [file](std::int64_t offset, std::uint8_t* buffer, std::size_t size) {
        return file->ReadAt(offset, buffer, size);
    };
    auto canSeek = [file](std::int64_t offset) { return file->CanSeekTo(offset); };
    auto io = ffmpeg::IoContext::Create(read, canSeek, file->Size());
    reader->format_ = demuxer ? ffmpeg::FormatContext::OpenAs(std::move(io), demuxer, path)
                              : ffmpeg::FormatContext::Open(std::move(io), kFormats, path);
    // Behind the header every frame must come within kFrameSearchBytes of the
    // last; finding the stream's parameters looks for the first.
    reader->format_->Io().SetReadBound(kFrameSearchBytes);
    // The headers of these containers usually describe the stream completely;
    // probing packets as well would cost several milliseconds per file.
    reader->stream_ = reader->format_->BestAudioStream();
    if (!Described(reader->format_.get(), reader->stream_)) {
        reader->format_->FindStreamInfo();
        reader->stream_ = reader->format_->BestAudioStream();
    }
    if (reader->stream_ < 0)
        throw ffmpeg::Error(AVERROR_STREAM_NOT_FOUND);
    if (withDecoder)
        reader->codec_ = ffmpeg::CodecContext::ForParameters(reader->Parameters());
    // Damaged headers claim rates and channel counts that no resampler can take.
    reader->sampleRate_ =
        reader->codec_ ? reader->codec_->get()->sample_rate : reader->Parameters().sample_rate;
    if (reader->sampleRate_ < kMinRate || reader->sampleRate_ > kMaxRate ||
        reader->Channels() <= 0 || reader->Channels() > kMaxChannels)
        throw ffmpeg::Error(AVERROR_INVALIDDATA);
    const AVStream* stream = (*reader->format_)->streams[reader->stream_];
    reader->startTime_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return reader;
}

const AVCodecParameters& FormatReader::Parameters() const {
    return *(*format_)->streams[stream_]->codecpar;
}

bool FormatReader::HasDecoder() const {
    // Finding a decoder walks the list of all codecs; a library holds a few kinds.
    static std::mutex mutex;
    static std::map<AVCodecID, bool> known;
    const AVCodecID codec = Parameters().codec_id;
    std::lock_guard lock(mutex);
    const auto it = known.find(codec);
    return it != known.end()
               ? it->second
               : known.emplace(codec, avcodec_find_decoder(codec) != nullptr).first->second;
}

bool FormatReader::HasPacket() {
    if (packetPending_)
        return true;
    int errors = 0;
    packetPending_ = ReadStreamPacket(errors);
    return packetPending_;
}

int FormatReader::Channels() const noexcept {
    return codec_ ? codec_->get()->ch_layout.nb_channels : Parameters().ch_layout.nb_channels;
}

bool FormatReader::IsPcm() const noexcept {
    const AVCodecID codec = codec_ ? codec_->get()->codec_id : Parameters().codec_id;
    return codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT;
}

std::int64_t FormatReader::ToSamples(std::int64_t timestamp) const {
    const AVRational base = (*format_)->streams[stream_]->time_base;
    return av_rescale_q(timestamp - startTime_, base, AVRational{1, sampleRate_});
}

std::int64_t FormatReader::ContainerSamples() const {
    AVFormatContext* context = format_->get();
    if (context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return -1;
    const AVStream* stream = context->streams[stream_];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, sampleRate_});
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return av_rescale_q(context->duration, AVRational{1, AV_TIME_BASE},
                            AVRational{1, sampleRate_});
    return -1;
}

// Reads packets up to the next one of the audio stream into packet_; false at
// the end of the file or after too many read errors in a row.
bool FormatReader::ReadStreamPacket(int& errors) {
    for (;;) {
        packet_.Unref();
        const int result = av_read_frame(format_->get(), packet_.get());
        if (result < 0) {
            if (result != AVERROR_EOF && result != AVERROR(EIO) && ++errors < kMaxReadErrors)
                continue;
            return false;
        }
        if (packet_->stream_index == stream_)
            return true;
    }
}

// Hands the next packet of the audio stream to the decoder; false once the
// decoder has been told that the stream ended.
bool FormatReader::ReadPacket() {
    if (draining_)
        return false;
    for (int errors = 0;;) {
        const bool got = std::exchange(packetPending_, false) || ReadStreamPacket(errors);
        if (!got) {
            draining_ = true;
            codec_->Send(nullptr);
            return true;
        }
        const int sent = codec_->Send(packet_.get());
        packet_.Unref();
        // An undecodable packet is skipped; the decoder goes on with the next.
        if (sent < 0 && sent != AVERROR(EAGAIN) && ++errors < kMaxReadErrors)
            continue;
        return true;
    }
}

bool FormatReader::Next(AVFrame*& frame, std::int64_t& position) {
    if (!codec_)
        return false;
    for (int errors = 0; !ended_;) {
        frame_.Unref();
        const int result = codec_->Receive(frame_.get());
        if (result == 0) {
            if (frame_->nb_samples <= 0)
                continue;
            const std::int64_t timestamp = frame_->best_effort_timestamp != AV_NOPTS_VALUE
                                               ? frame_->best_effort_timestamp
                                               : frame_->pts;
            // A frame from which the decoder dropped the samples before the
            // title's start (Opus's pre-skip) keeps its packet's timestamp:
            // what is left of it begins the title.
            position = timestamp != AV_NOPTS_VALUE ? std::max<std::int64_t>(ToSamples(timestamp), 0)
                                                   : expected_;
            expected_ = position + frame_->nb_samples;
            frame = frame_.get();
            format_->Io().MarkProgress();
            return true;
        }
        if (result == AVERROR(EAGAIN))
            ended_ = !ReadPacket();
        else // the end, or a damaged frame after which the next may decode
            ended_ = result == AVERROR_EOF || ++errors >= kMaxReadErrors;
    }
    return false;
}

void FormatReader::Seek(std::int64_t sample) {
    packetPending_ = false;
    packet_.Unref();
    const AVRational base = (*format_)->streams[stream_]->time_base;
    const std::int64_t timestamp =
        av_rescale_q(sample, AVRational{1, sampleRate_}, base) + startTime_;
    // A seek may read pages all over the file looking for timestamps.
    format_->Io().SetReadBound(0);
    if (av_seek_frame(format_->get(), stream_, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_->get(), stream_, startTime_, AVSEEK_FLAG_BACKWARD);
    format_->Io().SetReadBound(kFrameSearchBytes);
    if (codec_)
        codec_->Flush();
    expected_ = sample;
    draining_ = false;
    ended_ = false;
}

} // namespace zarnu::sound
