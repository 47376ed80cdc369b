// The MPEG frame walk: header decoding, tags around the audio, damaged and
// truncated data, and info frames with encoder delay, on hand-made bytes.

#include "tag/MpegScan.h"
#include "fixtures/Fixtures.h"
#include "tag/FileReader.h"
#include "tag/TagBytes.h"

#include <gtest/gtest.h>

namespace zarnu::tag {
namespace {

using test::kLayer3Bytes;
using test::kLayer3Header;
using test::MpegFrames;

TEST(MpegHeader, DecodesEveryVersionAndLayer) {
    struct Case {
        std::uint8_t bytes[4];
        int version, layer, rate, channels, frameBytes, samples;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x40}, 3, 3, 44100, 2, 417, 1152}, // MPEG 1 layer III 128k
        {{0xFF, 0xFB, 0x92, 0xC0}, 3, 3, 44100, 1, 418, 1152}, // padded, mono
        {{0xFF, 0xFD, 0xA4, 0x00}, 3, 2, 48000, 2, 576, 1152}, // layer II 192k, CRC off
        {{0xFF, 0xFC, 0xA0, 0x00}, 3, 2, 44100, 2, 626, 1152}, // layer II with CRC
        {{0xFF, 0xFF, 0x90, 0x00}, 3, 1, 44100, 2, 312, 384},  // layer I 288k
        {{0xFF, 0xF3, 0x80, 0x00}, 2, 3, 22050, 2, 208, 576},  // MPEG 2 layer III 64k
        {{0xFF, 0xE3, 0x80, 0x00}, 0, 3, 11025, 2, 417, 576},  // MPEG 2.5 layer III 64k
    };
    for (const Case& c : cases) {
        const auto header = ParseMpegHeader(c.bytes);
        ASSERT_TRUE(header) << int(c.bytes[1]) << " " << int(c.bytes[2]);
        EXPECT_EQ(header->version, c.version);
        EXPECT_EQ(header->layer, c.layer);
        EXPECT_EQ(header->sampleRate, c.rate);
        EXPECT_EQ(header->channels, c.channels);
        EXPECT_EQ(header->frameBytes, c.frameBytes);
        EXPECT_EQ(header->samplesPerFrame, c.samples);
    }
}

TEST(MpegHeader, RefusesWhatCannotBeDecoded) {
    const std::uint8_t cases[][4] = {
        {0xFF, 0xFB, 0x00, 0x40}, // free format
        {0xFF, 0xFB, 0xF0, 0x40}, // forbidden bit-rate index
        {0xFF, 0xFB, 0x9C, 0x40}, // reserved sampling rate
        {0xFF, 0xEB, 0x90, 0x40}, // reserved version
        {0xFF, 0xF9, 0x90, 0x40}, // reserved layer
        {0xFE, 0xFB, 0x90, 0x40}, // no sync
        {0x49, 0x44, 0x33, 0x04}, // "ID3"
    };
    for (const auto& bytes : cases)
        EXPECT_FALSE(ParseMpegHeader(bytes)) << int(bytes[1]) << " " << int(bytes[2]);
}

class MpegScanTest : public ::testing::Test {
  protected:
    std::unique_ptr<MpegLayout> Scan(const std::string& bytes) {
        const std::string path = dir_.file("scan.mp3");
        EXPECT_TRUE(fixtures::WriteBytes(path, bytes));
        auto file = FileReader::Open(path.c_str());
        return file ? ScanMpeg(*file) : nullptr;
    }

    fixtures::TempDir dir_;
};

TEST_F(MpegScanTest, CountsEveryFrameBetweenTheTags) {
    // Tags whose bytes look like frame headers must not count as audio.
    const std::string fake = MpegFrames(kLayer3Header, 40, 3);
    const std::string id3v2 = test::Id3v2Tag(test::Id3v2TextFrame("TXXX", fake));
    std::string ape = "APETAGEX" + std::string("\xD0\x07\0\0", 4);
    std::string apeBody = fake;
    const auto apeSize = static_cast<std::uint32_t>(apeBody.size() + 32);
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    const std::string apeHeader = "APETAGEX" + le32(2000) + le32(apeSize) + le32(0) +
                                  le32(0xA0000000u) + std::string(8, '\0');
    const std::string apeFooter = "APETAGEX" + le32(2000) + le32(apeSize) + le32(0) +
                                  le32(0x80000000u) + std::string(8, '\0');
    const std::string id3v1 = test::Id3v1Block("\xFF\xFB\x90\x40", "", "", "", "", 1, 12);

    struct Case {
        const char* what;
        std::string bytes;
        std::size_t frames;
    };
    const std::string audio = MpegFrames(kLayer3Header, kLayer3Bytes, 100);
    const Case cases[] = {
        {"plain", audio, 100},
        {"ID3v2", id3v2 + audio, 100},
        {"ID3v1", audio + id3v1, 100},
        {"APE and ID3v1", id3v2 + audio + apeHeader + apeBody + apeFooter + id3v1, 100},
        {"junk in between",
         audio.substr(0, 50 * kLayer3Bytes) + std::string(3001, '\x55') +
             audio.substr(50 * kLayer3Bytes),
         100},
        {"overwritten headers",
         audio.substr(0, 10 * kLayer3Bytes) + std::string(2 * kLayer3Bytes, '\xFF') +
             audio.substr(12 * kLayer3Bytes),
         98},
        {"truncated last frame", audio.substr(0, audio.size() - 100), 99},
    };
    for (const Case& c : cases) {
        const auto layout = Scan(c.bytes);
        ASSERT_TRUE(layout) << c.what;
        EXPECT_EQ(layout->frames.size(), c.frames) << c.what;
        EXPECT_EQ(layout->Samples(), static_cast<std::int64_t>(c.frames) * 1152) << c.what;
        EXPECT_EQ(layout->LengthMs(), static_cast<std::int64_t>(c.frames) * 1152 * 1000 / 44100)
            << c.what;
    }
}

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string InfoFrame(std::uint32_t frames, int delay, int padding,
                      const char* encoder = "LAME3.100", std::uint32_t bytes = 0) {
    std::string frame = MpegFrames(kLayer3Header, kLayer3Bytes, 1);
    std::string info = "Info";
    info += std::string("\0\0\0\x0F", 4);
    info += BigEndian32(frames) + BigEndian32(bytes);
    info += std::string(100 + 4, '\0');
    std::string lame = std::string(encoder).substr(0, 9);
    lame.resize(21, '\0');
    const std::uint32_t packed =
        (static_cast<std::uint32_t>(delay) << 12) | static_cast<std::uint32_t>(padding);
    lame += {static_cast<char>(packed >> 16), static_cast<char>(packed >> 8),
             static_cast<char>(packed)};
    info += lame;
    frame.replace(4 + 32, info.size(), info);
    return frame;
}

TEST_F(MpegScanTest, InfoFrameIsNoAudioAndItsDelaysAreTrimmed) {
    const std::string audio = MpegFrames(kLayer3Header, kLayer3Bytes, 100);
    const auto layout = Scan(InfoFrame(100, 576, 1000) + audio);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->frames.size(), 100u);
    EXPECT_EQ(layout->startSkip, 576 + 529);
    EXPECT_EQ(layout->endTrim, 1000 - 529);
    EXPECT_EQ(layout->Samples(), 100 * 1152 - 576 - 1000);

    // Truncated: the declared padding belongs to an end that is gone.
    const auto cut = Scan(InfoFrame(100, 576, 1000) + audio.substr(0, 60 * kLayer3Bytes));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->frames.size(), 60u);
    EXPECT_EQ(cut->Samples(), 60 * 1152 - 576 - 529);

    // An info frame of an unknown encoder still is no audio, but declares no delays.
    const auto other = Scan(InfoFrame(100, 576, 1000, "Other") + audio);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->frames.size(), 100u);
    EXPECT_EQ(other->Samples(), 100 * 1152);
}

// The length the scan gives from a few reads is the walk's, and an info
// frame's count that the file's bytes cannot hold (a download cut short, or
// damage) gives way to the frames the bytes do hold.
TEST_F(MpegScanTest, TheLengthEstimateBelievesNoCountTheBytesCannotHold) {
    constexpr std::uint32_t kFrames = 1000; // more than the estimate counts one by one
    const std::string audio = MpegFrames(kLayer3Header, kLayer3Bytes, kFrames);
    const auto ms = [](std::int64_t samples) { return samples * 1000 / 44100; };
    const std::int64_t whole = std::int64_t{kFrames} * 1152;
    const std::int64_t skip = 576 + 529;
    const struct Case {
        const char* what;
        std::string bytes;
        std::int64_t lengthMs;
    } cases[] = {
        {"as declared",
         InfoFrame(kFrames, 576, 1000, "LAME3.100", (kFrames + 1) * kLayer3Bytes) + audio,
         ms(whole - skip - (1000 - 529))},
        {"cut short",
         InfoFrame(10 * kFrames, 576, 1000, "LAME3.100", (10 * kFrames + 1) * kLayer3Bytes) + audio,
         ms(whole - skip)},
        {"declared bytes too few for the count",
         InfoFrame(1'000'000, 576, 1000, "LAME3.100", 2 * kLayer3Bytes) + audio, ms(whole - skip)},
        {"no bytes declared", InfoFrame(1'000'000, 576, 1000) + audio, ms(whole - skip)},
        {"no info frame", audio, ms(whole)},
    };
    // A variable bit rate: frames of 64 and of 320 kbit/s, a third and two thirds.
    constexpr std::uint8_t kLow[4] = {0xFF, 0xFB, 0x50, 0x40};
    constexpr std::uint8_t kHigh[4] = {0xFF, 0xFB, 0xE0, 0x40};
    const std::string variable = MpegFrames(kLow, 208, 500) + MpegFrames(kHigh, 1044, 1000);
    const std::string reversed = MpegFrames(kHigh, 1044, 1000) + MpegFrames(kLow, 208, 500);
    const std::int64_t variableWhole = std::int64_t{1500} * 1152;
    const Case variableCases[] = {
        {"variable, as declared", InfoFrame(1500, 576, 1000) + variable,
         ms(variableWhole - skip - (1000 - 529))},
        {"variable the other way, as declared", InfoFrame(1500, 576, 1000) + reversed,
         ms(variableWhole - skip - (1000 - 529))},
        {"variable, cut short", InfoFrame(3000, 576, 1000) + variable, -1},
    };
    for (const Case& c : variableCases) {
        const std::string path = dir_.file("estimate.mp3");
        ASSERT_TRUE(fixtures::WriteBytes(path, c.bytes));
        const auto file = FileReader::Open(path.c_str());
        ASSERT_TRUE(file);
        const auto layout = ScanMpeg(*file);
        ASSERT_TRUE(layout) << c.what;
        const std::optional<std::int64_t> estimate = EstimateMpegLengthMs(*file);
        ASSERT_TRUE(estimate) << c.what;
        // Without a byte total, the frames held are told from sampled ones; a
        // file of two so different halves is the worst case for the sample,
        // one point's share of the bytes taken at the wrong frame size.
        if (c.lengthMs >= 0)
            EXPECT_EQ(*estimate, c.lengthMs) << c.what;
        else
            EXPECT_NEAR(*estimate, layout->LengthMs(), layout->LengthMs() * 0.05) << c.what;
        EXPECT_EQ(layout->LengthMs(), c.lengthMs >= 0 ? c.lengthMs : ms(variableWhole - skip))
            << c.what;
    }
    for (const Case& c : cases) {
        const std::string path = dir_.file("estimate.mp3");
        ASSERT_TRUE(fixtures::WriteBytes(path, c.bytes));
        const auto file = FileReader::Open(path.c_str());
        ASSERT_TRUE(file);
        EXPECT_EQ(EstimateMpegLengthMs(*file), c.lengthMs) << c.what;
        const auto layout = ScanMpeg(*file);
        ASSERT_TRUE(layout) << c.what;
        EXPECT_EQ(layout->LengthMs(), c.lengthMs) << c.what;
    }
}

TEST_F(MpegScanTest, RefusesWhatIsNoMpegAudio) {
    std::string random(20000, '\0');
    std::uint32_t state = 12345;
    for (char& c : random) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    const std::string cases[] = {
        "",
        "ID3",
        random,
        test::Id3v2Tag("") + std::string(5000, '\0'),
        MpegFrames(kLayer3Header, kLayer3Bytes, 2) + random, // two frames are no run
    };
    for (const std::string& bytes : cases) {
        const auto layout = Scan(bytes);
        EXPECT_TRUE(!layout || layout->frames.empty()) << bytes.size();
    }
}

} // namespace
} // namespace zarnu::tag
