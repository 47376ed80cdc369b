#pragma once

// Helpers of the sound tests: hand-made MPEG and WAV files, a clock the tests
// drive, and measurements of captured sound.

#include "sound/Sound.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zarnu::sound::test {

// A run of MPEG frames with the given header and silent (zero) payload.
inline std::string MpegFrames(const std::uint8_t (&header)[4], int frameBytes, int count) {
    std::string frame(static_cast<std::size_t>(frameBytes), '\0');
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(i)] = static_cast<char>(header[i]);
    std::string out;
    for (int i = 0; i < count; ++i)
        out += frame;
    return out;
}

// MPEG 1 layer III, 128 kbit/s, 44100 Hz, joint stereo, no padding: 417 bytes, 1152 samples.
inline constexpr std::uint8_t kLayer3Header[4] = {0xFF, 0xFB, 0x90, 0x40};
inline constexpr int kLayer3Bytes = 417;

inline std::string Syncsafe(std::uint32_t n) {
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// An ID3v2.4 tag of the given frames (each already with its 10-byte header).
inline std::string Id3v2Tag(const std::string& frames) {
    return std::string("ID3\x04\x00\x00", 6) + Syncsafe(static_cast<std::uint32_t>(frames.size())) +
           frames;
}

// An ID3v2.4 text frame; `encoding` 3 is UTF-8, 0 Latin-1.
inline std::string Id3v2TextFrame(const std::string& id, const std::string& text,
                                  char encoding = 3) {
    const std::string body = std::string(1, encoding) + text;
    return id + Syncsafe(static_cast<std::uint32_t>(body.size())) + std::string(2, '\0') + body;
}

// A 128-byte ID3v1 block; texts are padded with zero bytes unless `pad` says otherwise.
inline std::string Id3v1Block(const std::string& title, const std::string& artist,
                              const std::string& album, const std::string& year,
                              const std::string& comment, int track, int genre, char pad = '\0') {
    auto field = [&](const std::string& text, std::size_t size) {
        std::string f = text.substr(0, size);
        f.resize(size, pad);
        return f;
    };
    std::string block =
        "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
    if (track >= 0)
        block +=
            field(comment, 28) + std::string(1, '\0') + std::string(1, static_cast<char>(track));
    else
        block += field(comment, 30);
    block += static_cast<char>(genre);
    return block;
}

// A 16-bit PCM WAV file of consecutive sine segments, mono.
struct Segment {
    double frequency;
    int ms;
};
std::string WavOfSegments(const std::vector<Segment>& segments, int rate);

// A 16-bit PCM WAV file, stereo, every frame holding the same two samples:
// what it sounds as tells the channels apart.
std::string ConstantStereoWav(std::int16_t left, std::int16_t right, int frames, int rate);

// The captured output of SDL's disk driver: interleaved float stereo.
std::vector<float> ReadCapture(const std::string& path);

// First and last frame whose left sample exceeds `threshold` in magnitude; -1 when none.
struct Span {
    long first = -1;
    long last = -1;
    double Ms(int rate) const { return first < 0 ? 0.0 : (last - first + 1) * 1000.0 / rate; }
};
Span SoundingSpan(const std::vector<float>& capture, float threshold = 0.05f);

// Rising zero crossings of the left channel within [from, to], in frames (interpolated).
std::vector<double> RisingCrossings(const std::vector<float>& capture, long from, long to);

// Consecutive stretches of one frequency, each matched to the nearest of `known`;
// short gaps of silence between them are left out.
struct Stretch {
    double frequency = 0;
    double startFrame = 0;
    double endFrame = 0;
    double Ms(int rate) const { return (endFrame - startFrame) * 1000.0 / rate; }
};
std::vector<Stretch> FrequencyStretches(const std::vector<float>& capture, int rate,
                                        const std::vector<double>& known);

// Peak magnitude of the left channel in [from, to).
float Peak(const std::vector<float>& capture, long from, long to);

// A clock that tests move by hand, installed as the silent output's clock while it lives.
class FakeClock {
  public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Advance(std::chrono::milliseconds step) { ticks_ += step.count(); }

  private:
    std::atomic<std::int64_t> ticks_{1'000'000};
};

// Waits (really) until the stream's position reaches `ms`; false after `limitMs`.
bool WaitForTime(TSoundStream stream, int ms, int limitMs = 5000);

} // namespace zarnu::sound::test
