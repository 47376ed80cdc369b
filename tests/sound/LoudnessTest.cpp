// A stream's loudness as measured by decoding it: the level of generated
// tones, silence, titles too short to measure and files damaged half way.

#include "fixtures/Fixtures.h"
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace zarnu::sound {
namespace {

// Generates tones of known amplitude, length and trailing silence and checks the loudness, peak
// and end of sound that MeasureLoudness finds by decoding them. Most tests write a file and pass
// it to Measure, which opens, measures and closes a stream; the others handle the stream
// themselves to shorten its file after the open or to cancel. An empty result means that nothing
// was measured, while a silent title gives a result whose loudness is minus infinity.
std::string Extension(fixtures::Format format) {
    switch (format) {
    case fixtures::Format::Mp3:
        return ".mp3";
    case fixtures::Format::Ogg:
        return ".ogg";
    default:
        return ".wav";
    }
}

class LoudnessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Nothing has to sound here: the streams are measured without being played.
        FSOUND_SetOutput(kOutputSilent);
        ASSERT_TRUE(FSOUND_Init(44100, 1, 0));
    }
    void TearDown() override { FSOUND_Close(); }

    std::optional<MeasuredLoudness> Measure(const std::string& path) {
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), 0, 0, 0);
        // Goes on after a failed open, because MeasureLoudness returns an empty result for stream
        // 0 and the caller's ASSERT then ends the test.
        EXPECT_NE(stream, 0u) << path;
        const auto result = MeasureLoudness(stream);
        FSOUND_Stream_Close(stream);
        return result;
    }

    fixtures::TempDir dir_;
};

TEST_F(LoudnessTest, AToneMeasuresAtItsLevelInEveryFormat) {
    struct Case {
        fixtures::Format format;
        double amplitude;
        double tolerance;
    };
    // A 1 kHz sine on both channels is as loud in LUFS as its peak in dBFS.
    const Case cases[] = {
        {fixtures::Format::Wav, 0.1, 0.1},  {fixtures::Format::Wav, 0.5, 0.1},
        {fixtures::Format::Wav, 0.02, 0.1}, {fixtures::Format::Mp3, 0.25, 0.6},
        {fixtures::Format::Ogg, 0.25, 0.3},
    };
    for (const Case& c : cases) {
        fixtures::ToneSpec spec;
        spec.format = c.format;
        spec.frequency = 1000;
        spec.amplitude = c.amplitude;
        spec.seconds = 3;
        const std::string path = dir_.file("tone" + Extension(c.format));
        ASSERT_TRUE(fixtures::WriteTone(path, spec)) << path;
        const auto measured = Measure(path);
        ASSERT_TRUE(measured) << path;
        // Amplitude as decibels below full scale: 0.5 gives -6.02, 0.25 gives -12.04, 0.1 gives
        // -20 and 0.02 gives -33.98.
        const double level = 20 * std::log10(c.amplitude);
        // The lossy formats get a wider tolerance, 0.6 for MP3 and 0.3 for Ogg against 0.1 for
        // WAV, because coding changes the level slightly.
        EXPECT_NEAR(measured->lufs, level, c.tolerance) << path << " at " << c.amplitude;
        EXPECT_NEAR(measured->peakDb, level, 0.5) << path << " at " << c.amplitude;
    }
}

TEST_F(LoudnessTest, SilenceAndTitlesTooShortToMeasureHaveNoLoudness) {
    struct Case {
        const char* name;
        double seconds;
        double amplitude;
    };
    // Loudness in LUFS is gathered over blocks of 400 ms, so 0.1 s does not fill even one, however
    // loud it is.
    const Case cases[] = {{"silence", 3, 0.0}, {"0.1 s", 0.1, 0.5}};
    for (const Case& c : cases) {
        fixtures::ToneSpec spec;
        spec.seconds = c.seconds;
        spec.amplitude = c.amplitude;
        const std::string path = dir_.file(std::string(c.name) + ".wav");
        ASSERT_TRUE(fixtures::WriteTone(path, spec));
        const auto measured = Measure(path);
        // The result itself must exist: only the loudness is missing, unlike for an unknown or
        // cancelled stream.
        ASSERT_TRUE(measured) << c.name;
        EXPECT_EQ(measured->lufs, -std::numeric_limits<double>::infinity()) << c.name;
    }
}

TEST_F(LoudnessTest, TheSoundEndsBeforeTheSilenceAtTheEnd) {
    struct Case {
        const char* name;
        fixtures::Format format;
        double amplitude;
        double silentEnd;
        std::int64_t endMs;
        std::int64_t tolerance;
    };
    // 6 s each; a tone below -50 dBFS counts as silence.
    const Case cases[] = {
        {"tone to the end", fixtures::Format::Wav, 0.5, 0, 6000, 0},
        {"4 s of silence", fixtures::Format::Wav, 0.5, 4, 2000, 10},
        {"quiet, just above", fixtures::Format::Wav, 0.0035, 4, 2000, 10},
        {"quiet, just below", fixtures::Format::Wav, 0.0030, 4, 0, 0},
        {"silence only", fixtures::Format::Wav, 0.0, 0, 0, 0},
        {"mp3 with silence", fixtures::Format::Mp3, 0.5, 3, 3000, 60},
    };
    // The two quiet cases lie on either side of the limit: 0.0035 is -49.1 dBFS and ends at 6 - 4
    // = 2 s, while 0.0030 is -50.5 dBFS, so the whole title is silence and ends at 0.
    for (const Case& c : cases) {
        fixtures::ToneSpec spec;
        spec.format = c.format;
        spec.seconds = 6;
        spec.amplitude = c.amplitude;
        spec.silentEnd = c.silentEnd;
        const std::string path = dir_.file(std::string(c.name) + Extension(c.format));
        ASSERT_TRUE(fixtures::WriteTone(path, spec)) << c.name;
        const auto measured = Measure(path);
        ASSERT_TRUE(measured) << c.name;
        // A tolerance of 0 demands the exact millisecond; the MP3 gets 60 ms, as its coding blurs
        // where the tone stops.
        EXPECT_NEAR(static_cast<double>(measured->soundEndMs), static_cast<double>(c.endMs),
                    static_cast<double>(c.tolerance))
            << c.name;
    }
}

TEST_F(LoudnessTest, AFileCutHalfWayMeasuresWhatCanBeDecoded) {
    for (const fixtures::Format format : {fixtures::Format::Mp3, fixtures::Format::Ogg}) {
        fixtures::ToneSpec spec;
        spec.format = format;
        spec.frequency = 1000;
        spec.amplitude = 0.25;
        spec.seconds = 6;
        const std::string path = dir_.file("cut" + Extension(format));
        ASSERT_TRUE(fixtures::WriteTone(path, spec));
        const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), 0, 0, 0);
        ASSERT_NE(stream, 0u);
        // Cut after the open, as a file that a download or a disk left short.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        const auto measured = MeasureLoudness(stream);
        FSOUND_Stream_Close(stream);
        ASSERT_TRUE(measured) << path;
        // The tone is the same throughout, so the half that is left should measure like the whole,
        // -12.04. The wider tolerance leaves room for the damaged end.
        EXPECT_NEAR(measured->lufs, 20 * std::log10(0.25), 1.0) << path;
    }
}

TEST_F(LoudnessTest, AnUnknownOrCancelledStreamGivesNoMeasurement) {
    EXPECT_FALSE(MeasureLoudness(0));
    // A number that was not obtained from an open, in contrast to the 0 of a failed one.
    EXPECT_FALSE(MeasureLoudness(12345));
    fixtures::ToneSpec spec;
    const std::string path = dir_.file("tone.wav");
    ASSERT_TRUE(fixtures::WriteTone(path, spec));
    const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), 0, 0, 0);
    // Set before the call, so the outcome does not depend on how fast the decoding is. The stream
    // is valid, which leaves the flag as the reason for the empty result.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(MeasureLoudness(stream, &cancel));
    FSOUND_Stream_Close(stream);
}

} // namespace
} // namespace zarnu::sound
