#pragma once

#include "lib/ffmpeg/CodecContext.h"
#include "lib/ffmpeg/FormatContext.h"
#include "lib/ffmpeg/Frame.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zarnu::tag {
class FileReader;
} // namespace zarnu::tag

namespace zarnu::sound {

// Decoded frames of the audio stream of a file that FFmpeg's demuxers read
// (Ogg, ASF, WAV, FLAC, MP4, AIFF, and MPEG audio the own frame walk did not take).
class FormatReader {
  public:
    // Opens the demuxer and finds the audio stream, and its decoder when
    // `withDecoder` says so (Next and Seek need it); throws ffmpeg::Error
    // with FFmpeg's reason when one fails.
    // `demuxer` names the demuxer the file's first bytes called for; nullptr
    // probes among the file types a library holds. Either reads through
    // `file`, the file at `path` opened. Once open, reading gives up where no
    // frame follows within a few hundred kilobytes.
    static std::unique_ptr<FormatReader> Open(const std::string& path,
                                              const std::shared_ptr<const tag::FileReader>& file,
                                              const char* demuxer, bool withDecoder);
    // Whether FFmpeg has a decoder for the stream; cheap, opens nothing.
    bool HasDecoder() const;
    // Reads the stream's first packet without decoding it; it is decoded first
    // later. False when the stream holds none.
    bool HasPacket();

    // The next decoded frame, with the position of its first sample (in samples
    // from the start of the title); false at the end of the stream.
    bool Next(AVFrame*& frame, std::int64_t& position);
    // Moves to at most `sample`; the frames after it may begin before it.
    void Seek(std::int64_t sample);

    // As the decoder gives them once it is open, else as the container's header does.
    int SampleRate() const noexcept { return sampleRate_; }
    int Channels() const noexcept;
    bool IsPcm() const noexcept;
    // The length as the container gives it, -1 when it has none or only an estimate.
    std::int64_t ContainerSamples() const;
    const char* FormatName() const { return format_->FormatName(); }

  private:
    FormatReader() = default;
    bool ReadPacket();
    bool ReadStreamPacket(int& errors);
    std::int64_t ToSamples(std::int64_t timestamp) const;
    const AVCodecParameters& Parameters() const;

    std::unique_ptr<ffmpeg::FormatContext> format_;
    std::unique_ptr<ffmpeg::CodecContext> codec_;
    ffmpeg::Packet packet_;
    bool packetPending_ = false; // packet_ holds the packet HasPacket read
    ffmpeg::Frame frame_;
    int stream_ = -1;
    int sampleRate_ = 0;
    std::int64_t startTime_ = 0;
    std::int64_t expected_ = 0;
    bool draining_ = false;
    bool ended_ = false;
};

} // namespace zarnu::sound
