#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zarnu::tag {

class FileReader;

// One decoded MPEG audio frame header (layers I to III, MPEG 1, 2 and 2.5).
struct MpegHeader {
    int version = 0; // 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5
    int layer = 0;   // 1, 2, 3
    int sampleRate = 0;
    int channels = 0;
    int frameBytes = 0;
    int samplesPerFrame = 0;
    bool crc = false;
};

// The header at `bytes` (4 bytes), or nothing when it is no usable frame header.
// Free-format frames (bit-rate index 0) are refused: their size is not in the
// header and FFmpeg does not decode them.
std::optional<MpegHeader> ParseMpegHeader(const std::uint8_t* bytes);

// A Xing/Info or VBRI frame: the first frame of a file, describing it and
// holding no audio.
struct MpegInfoFrame {
    std::uint32_t frames = 0; // audio frames the file holds, 0 when not given
    std::uint32_t bytes = 0;  // the stream's bytes, this frame included; 0 when not given
    bool delays = false;      // a LAME/Lavc extension gives the two below
    int delay = 0;            // encoder delay in samples
    int padding = 0;          // encoder padding in samples

    // Decoded samples before and after the title proper (the decoder adds
    // 529 samples of delay of its own); the end only when the file holds the
    // frames that were declared.
    std::int64_t StartSkip() const { return delays ? delay + 529 : 0; }
    std::int64_t EndTrim(std::size_t framesFound) const;
    // The title's samples when the file holds the declared frames; -1 without a count.
    std::int64_t Samples(const MpegHeader& format) const;
};

// The info frame that `frame` (a whole frame of header `h`) is, if it is one.
std::optional<MpegInfoFrame> ParseInfoFrame(const std::uint8_t* frame, const MpegHeader& h);

// Where the audio frames of an MPEG audio file lie, found by walking every frame
// header. The length this gives is exact in this sense: it is the number of
// samples that decoding all frames yields (frames × samples per frame), less the
// encoder delay and padding that a LAME/Lavc info frame declares (the info frame
// itself is no audio). It equals what playback delivers, sample for sample.
struct MpegLayout {
    MpegHeader format;                 // of the first audio frame
    std::vector<std::uint32_t> frames; // file offset of every audio frame, in order
    std::int64_t startSkip = 0;        // decoded samples before the title proper
    std::int64_t endTrim = 0;          // decoded samples after it

    std::int64_t Samples() const;
    std::int64_t LengthMs() const;
};

// Lays out the file as MPEG audio: skips ID3v2 tags at the start and ID3v1, APE
// and Lyrics3 tags at the end, resynchronises over damaged parts and drops a
// truncated last frame. nullptr when no run of frames begins near the start.
std::unique_ptr<MpegLayout> ScanMpeg(const FileReader& file);

// The length ScanMpeg's layout gives, in milliseconds, from a few reads: the
// same start and end of the audio, the info frame's count (bounded by what the
// file's size can hold), else the frames counted in a small file or estimated
// from a sample of frame headers spread over a large one (exact for a constant
// bit rate, within about 2 % for a variable one). Nothing when ScanMpeg finds
// no MPEG audio.
std::optional<std::int64_t> EstimateMpegLengthMs(const FileReader& file);

} // namespace zarnu::tag
