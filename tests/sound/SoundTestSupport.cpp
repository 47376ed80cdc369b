/*
 * Makes test input as 16-bit PCM WAV files held in strings, and measures what was played from raw
 * captures of interleaved stereo floats. The WAV builders append samples to a string first and
 * wrap it in a header last, because the header stores the data size. On the way back, a capture is
 * loaded whole and its left channel alone is examined, with positions counted in frames, so frame
 * i is element 2 * i. Pitch analysis builds on the other measurements: the sounding span limits
 * the search for zero crossings, and the distances between crossings give the frequencies.
 */
#include "sound/SoundTestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>

namespace zarnu::sound::test {

namespace {

// Low half first, which makes the four bytes little-endian: 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(std::string& out, std::uint32_t v) {
    AppendSample16(out, static_cast<std::int16_t>(v & 0xFFFF));
    AppendSample16(out, static_cast<std::int16_t>(v >> 16));
}

} // namespace

void AppendSample16(std::string& out, std::int16_t sample) {
    const auto v = static_cast<std::uint16_t>(sample);
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

std::string Pcm16Wav(const std::string& samples, int channels, int rate) {
    const int frameBytes = 2 * channels;
    std::string wav = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 4 for "WAVE", 24 for the format chunk and
    // 8 for the data chunk's header make 36.
    Put32(wav, static_cast<std::uint32_t>(36 + samples.size()));
    wav += "WAVEfmt ";
    Put32(wav, 16);
    AppendSample16(wav, 1); // PCM
    AppendSample16(wav, static_cast<std::int16_t>(channels));
    Put32(wav, static_cast<std::uint32_t>(rate));
    Put32(wav, static_cast<std::uint32_t>(rate * frameBytes));
    AppendSample16(wav, static_cast<std::int16_t>(frameBytes));
    AppendSample16(wav, 16);
    wav += "data";
    Put32(wav, static_cast<std::uint32_t>(samples.size()));
    return wav + samples;
}

std::string WavOfSegments(const std::vector<Segment>& segments, int rate) {
    std::string samples;
    double phase = 0;
    for (const Segment& segment : segments) {
        const long count = static_cast<long>(segment.ms) * rate / 1000;
        for (long i = 0; i < count; ++i) {
            AppendSample16(samples,
                           static_cast<std::int16_t>(std::lround(16000.0 * std::sin(phase))));
            // The phase runs on across segments, so a change of frequency causes no jump in the
            // waveform that could pass for an extra crossing.
            phase += 2 * std::numbers::pi * segment.frequency / rate;
        }
    }
    return Pcm16Wav(samples, 1, rate);
}

std::string ConstantStereoWav(std::int16_t left, std::int16_t right, int frames, int rate) {
    std::string samples;
    for (int i = 0; i < frames; ++i) {
        AppendSample16(samples, left);
        AppendSample16(samples, right);
    }
    return Pcm16Wav(samples, 2, rate);
}

std::vector<float> ReadCapture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The division drops an incomplete float at the end, as when the file is read while still
    // being written. A file that cannot be opened gives an empty capture.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float),
                reinterpret_cast<char*>(samples.data()));
    return samples;
}

Span SoundingSpan(const std::vector<float>& capture, float threshold) {
    Span span;
    const long frames = static_cast<long>(capture.size() / 2);
    for (long i = 0; i < frames; ++i) {
        if (std::fabs(capture[static_cast<std::size_t>(2 * i)]) > threshold) {
            if (span.first < 0)
                span.first = i;
            span.last = i;
        }
    }
    return span;
}

std::vector<double> RisingCrossings(const std::vector<float>& capture, long from, long to) {
    std::vector<double> crossings;
    for (long i = std::max(1L, from); i <= to && 2 * i < static_cast<long>(capture.size()); ++i) {
        const float a = capture[static_cast<std::size_t>(2 * (i - 1))];
        const float b = capture[static_cast<std::size_t>(2 * i)];
        // The crossing is interpolated between the two frames: with a = -0.25 at frame 9 and b =
        // 0.75 at frame 10 it lies at 9.25.
        if (a < 0 && b >= 0)
            crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    return crossings;
}

// Each period between crossings is assigned to the nearest known frequency, so known must not be
// empty once something sounds. At 44100 Hz, a period of 100 frames is 441 Hz and counts as 440 if
// that is the nearest.
std::vector<Stretch> FrequencyStretches(const std::vector<float>& capture, int rate,
                                        const std::vector<double>& known) {
    const Span span = SoundingSpan(capture);
    std::vector<Stretch> stretches;
    if (span.first < 0)
        return stretches;
    const auto crossings = RisingCrossings(capture, span.first, span.last);
    const double lowest = *std::min_element(known.begin(), known.end());
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        const double frequency = rate / (crossings[i] - crossings[i - 1]);
        if (frequency < lowest / 1.5)
            continue; // a gap of silence (as after a seek), no pitch

        const double nearest =
            *std::min_element(known.begin(), known.end(), [&](double a, double b) {
                return std::fabs(a - frequency) < std::fabs(b - frequency);
            });
        // Exact comparison works here because both values are copies from known. A skipped gap
        // does not end a stretch: the same pitch after it extends the old one.
        if (stretches.empty() || stretches.back().frequency != nearest)
            stretches.push_back({nearest, crossings[i - 1], crossings[i]});
        else
            stretches.back().endFrame = crossings[i];
    }
    // A stray period at a boundary is no stretch of its own.
    std::erase_if(stretches, [&](const Stretch& s) {
        // At 44100 Hz and 441 Hz the limit is 250 frames, so two periods are dropped and three
        // stay.
        return s.endFrame - s.startFrame < 2.5 * rate / s.frequency;
    });
    // Dropping a stray can leave two stretches of one pitch side by side. After a merge i stays
    // put, since the next stretch has moved into its place.
    for (std::size_t i = 1; i < stretches.size();) {
        if (stretches[i].frequency == stretches[i - 1].frequency) {
            stretches[i - 1].endFrame = stretches[i].endFrame;
            stretches.erase(stretches.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return stretches;
}

// Here the end frame is exclusive, while RisingCrossings includes it.
float Peak(const std::vector<float>& capture, long from, long to) {
    float peak = 0;
    for (long i = std::max(0L, from); i < to && 2 * i < static_cast<long>(capture.size()); ++i)
        peak = std::max(peak, std::fabs(capture[static_cast<std::size_t>(2 * i)]));
    return peak;
}

FakeClock::FakeClock() {
    // The installed function holds this object's address, so the destructor has to replace it
    // before ticks_ goes away.
    testing::SetClock([this] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ticks_.load()));
    });
}

FakeClock::~FakeClock() {
    testing::SetClock({});
}

bool WaitForTime(TSoundStream stream, int ms, int limitMs) {
    // The limit runs on the real steady clock, so the wait ends even while a FakeClock stands
    // still.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (FSOUND_Stream_GetTime(stream) < ms) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace zarnu::sound::test
