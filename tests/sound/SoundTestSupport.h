#pragma once

// Helpers of the sound tests: hand-made WAV files, a clock the tests
// drive, and measurements of captured sound.

#include "sound/Sound.h"
#include "tag/TagBytes.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zarnu::sound::test {

// The hand-made MPEG and tag bytes, under the names the sound tests use.
using tag::test::Id3v1Block;
using tag::test::Id3v2Tag;
using tag::test::Id3v2TextFrame;
using tag::test::kLayer3Bytes;
using tag::test::kLayer3Header;
using tag::test::MpegFrames;
using tag::test::Syncsafe;

// Appends one 16-bit little-endian sample.
void AppendSample16(std::string& out, std::int16_t sample);
// A 16-bit PCM WAV file around interleaved little-endian samples.
std::string Pcm16Wav(const std::string& samples, int channels, int rate);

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
