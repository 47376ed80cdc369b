/*
 * Checks MP3 reading at three levels: decoding four header bytes, parsing a 128-byte ID3v1 block,
 * and reading a whole file with both. The first two run on bytes built in memory, while the file
 * tests write theirs to a temporary folder and call ReadMpegFile on them. Header and file tests
 * share one worked example of four million bytes, so both routes must give 249,976 ms. Results
 * arrive in structs passed by reference, and several tests fill these beforehand to show what a
 * call overwrites and what it leaves alone.
 */
#include "tag/MP3Tags.h"

#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zarnu {
namespace {

using fixtures::Id3v1Block;
using fixtures::TempDir;
using fixtures::WriteBytes;

// FileSize has to be set before the call, because the duration is worked out from it together with
// the header bits.
TMpegInfo Decode(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                 std::int32_t fileSize) {
    TMpegInfo info;
    info.FileSize = fileSize;
    DecodeMpegHeader(b0, b1, b2, b3, info);
    return info;
}

// 128 * 144000 / 44100 = 417.96 is cut to a frame length of 417. The duration divides by one more
// than that: 4000000 / 418 * 1152 / 44100 * 1000 = 249975.6, rounded to 249976. Dividing by 417
// would give about 250575.
TEST(DecodeMpegHeader, WorkedExampleOfFourMillionBytes) {
    const TMpegInfo info = Decode(0xFF, 0xFB, 0x90, 0x40, 4'000'000);
    EXPECT_TRUE(info.Valid);
    EXPECT_EQ(info.Version, 3);
    EXPECT_EQ(info.Layer, 3);
    EXPECT_FALSE(info.Protected);
    EXPECT_EQ(info.Bitrate, 128);
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(info.PaddingBit, 0);
    EXPECT_EQ(info.ChannelMode, 1); // joint stereo
    EXPECT_EQ(info.FrameLength, 417);
    EXPECT_TRUE(info.HasDuration);
    EXPECT_EQ(info.Duration, 249'976);
}

TEST(DecodeMpegHeader, FieldsOfTheHeaderBits) {
    // FF F2: MPEG 2, layer III, CRC; A7: 96 kbit/s (group 2), 24000 Hz, padding,
    // private; 7F: joint stereo with both stereo bits, rights, original, emphasis 3.
    const TMpegInfo info = Decode(0xFF, 0xF2, 0xA7, 0x7F, 100'000);
    EXPECT_TRUE(info.Valid);
    EXPECT_EQ(info.Version, 2);
    EXPECT_EQ(info.Layer, 3);
    // The CRC bit is inverted: 0 in the lowest bit of the second byte means protected, so F2 gives
    // true here and FB gives false in the worked example.
    EXPECT_TRUE(info.Protected);
    EXPECT_EQ(info.Bitrate, 96);
    EXPECT_EQ(info.SampleRate, 24000);
    EXPECT_EQ(info.PaddingBit, 1);
    EXPECT_EQ(info.Private, 1);
    EXPECT_EQ(info.ChannelMode, 1);
    EXPECT_EQ(info.MSStereo, 1);
    EXPECT_EQ(info.IntensityStereo, 1);
    EXPECT_EQ(info.RightsBit, 1);
    EXPECT_EQ(info.OriginalBit, 1);
    EXPECT_EQ(info.Emphasis, 3);
    // MPEG 2 takes 72000 where MPEG 1 takes 144000, and the padding bit adds one byte: 288 + 1 =
    // 289. The duration again divides by one more, hence the 290 below.
    EXPECT_EQ(info.FrameLength, 96 * 72000 / 24000 + 1);
    // 100000 / 290 * 576 / 24000 * 1000 = 8275.86...
    EXPECT_EQ(info.Duration, 8276);
}

// One row of the table below. The first header byte is fixed at 0xFF and the last at 0; duration
// is compared only where hasDuration is true.
struct HeaderCase {
    const char* what;
    std::uint8_t b1, b2;
    std::int32_t fileSize;
    std::uint8_t version, layer;
    std::uint16_t bitrate, sampleRate, frameLength;
    bool hasDuration;
    std::int32_t duration;
};

TEST(DecodeMpegHeader, VersionsLayersAndRates) {
    // In free format the divisor is just 1, or 2 with padding, which is why the padded row has
    // half the duration. The last row would come to 2000000000 * 1152 / 32000 * 1000 = 72 billion
    // ms, far above the 2147483647 that an int32 holds.
    const HeaderCase cases[] = {
        // Reserved version 1 reads as MPEG 1, reserved layer code as layer III.
        {"reserved version", 0xEB, 0x90, 4'000'000, 1, 3, 128, 44100, 417, true, 249'976},
        {"reserved layer", 0xF9, 0x90, 4'000'000, 3, 4, 128, 44100, 417, true, 249'976},
        {"layer I MPEG 1", 0xFF, 0x90, 1'000'000, 3, 1, 288, 44100, 940, true, 27'760},
        {"layer II MPEG 1 48 kHz", 0xFD, 0x94, 1'000'000, 3, 2, 160, 48000, 480, true, 49'896},
        {"MPEG 2.5 layer III 8 kHz", 0xE3, 0x58, 100'000, 0, 3, 40, 8000, 360, true, 19'945},
        // Free format: the frame length is the padding bit alone.
        {"free format", 0xFB, 0x00, 1'000'000, 3, 3, 0, 44100, 0, true, 26'122'449},
        {"free format with padding", 0xFB, 0x02, 1'000'000, 3, 3, 0, 44100, 1, true, 13'061'224},
        // Nothing derivable from these: no duration, though the header is valid.
        {"sampling-rate index 3", 0xFB, 0x9C, 4'000'000, 3, 3, 128, 0, 0, false, 0},
        {"bit-rate index 15", 0xFB, 0xF0, 4'000'000, 3, 3, 65535, 44100, 0, false, 0},
        // Free format on a large file leaves the 32-bit range of milliseconds.
        {"beyond 32 bits", 0xFB, 0x08, 2'000'000'000, 3, 3, 0, 32000, 0, false, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TMpegInfo info = Decode(0xFF, c.b1, c.b2, 0x00, c.fileSize);
        EXPECT_TRUE(info.Valid);
        EXPECT_EQ(info.Version, c.version);
        EXPECT_EQ(info.Layer, c.layer);
        EXPECT_EQ(info.Bitrate, c.bitrate);
        EXPECT_EQ(info.SampleRate, c.sampleRate);
        EXPECT_EQ(info.FrameLength, c.frameLength);
        EXPECT_EQ(info.HasDuration, c.hasDuration);
        if (c.hasDuration) {
            EXPECT_EQ(info.Duration, c.duration);
        }
    }
}

// The sync is eleven set bits: 0xDF lacks the last of them, 0xFE the eighth, and "ID" is how an
// ID3v2 tag starts. On a failed sync only Valid is expected to be false; the preset 7 and 1234
// must survive, so a caller has to check Valid before using them.
TEST(DecodeMpegHeader, InvalidSyncKeepsFrameLengthAndDuration) {
    for (const auto& header :
         {std::array<std::uint8_t, 2>{0xFF, 0xDF}, std::array<std::uint8_t, 2>{0xFE, 0xFB},
          std::array<std::uint8_t, 2>{'I', 'D'}}) {
        TMpegInfo info;
        info.FileSize = 4'000'000;
        info.FrameLength = 7;
        info.Duration = 1234;
        DecodeMpegHeader(header[0], header[1], 0x90, 0x40, info);
        EXPECT_FALSE(info.Valid);
        EXPECT_EQ(info.FrameLength, 7);
        EXPECT_EQ(info.Duration, 1234);
    }
}

// A zero byte ends the text and blanks before it stay; only a field without any zero loses its
// trailing blanks. So "Lied  " followed by zeros keeps both blanks, while "  Lied" padded with
// blanks keeps only the leading ones.
TEST(ParseID3v1, FieldsCutAtZeroOrTrimmedOfTrailingBlanks) {
    struct Case {
        const char* what;
        std::string title; // the 30 raw bytes
        std::string expected;
    };
    const Case cases[] = {
        {"thirty blanks", std::string(30, ' '), ""},
        {"letters, zero, blanks", "Lied" + std::string(1, '\0') + std::string(25, ' '), "Lied"},
        {"letters, blanks, zero", "Lied  " + std::string(24, '\0'), "Lied  "},
        {"leading blanks stay", "  Lied" + std::string(24, ' '), "  Lied"},
        {"full field", std::string(30, 'x'), std::string(30, 'x')},
        {"zero first", std::string(1, '\0') + std::string(29, 'x'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.title.size(), 30u);
        std::string block = Id3v1Block("", "Band", "", "", "", 0, 0);
        // The title starts right after the three marker bytes. Replacing exactly 30 bytes keeps
        // the artist at offset 33, and the "Band" check below shows that a full title without a
        // terminator does not run into it.
        block.replace(3, 30, c.title);
        TID3v1Tag tag;
        ParseID3v1(reinterpret_cast<const std::uint8_t*>(block.data()), tag);
        EXPECT_TRUE(tag.Present);
        EXPECT_EQ(tag.Title, c.expected);
        EXPECT_EQ(tag.Artist, "Band");
    }
}

TEST(ParseID3v1, AllFieldsAtTheirOffsets) {
    const std::string block =
        Id3v1Block("Titel", "Interpret", "Album", "2004", "Kommentar", 7, 17, ' ');
    TID3v1Tag tag;
    ParseID3v1(reinterpret_cast<const std::uint8_t*>(block.data()), tag);
    EXPECT_TRUE(tag.Present);
    EXPECT_EQ(tag.Title, "Titel");
    EXPECT_EQ(tag.Artist, "Interpret");
    EXPECT_EQ(tag.Album, "Album");
    EXPECT_EQ(tag.Year, "2004");
    EXPECT_EQ(tag.Comment, "Kommentar");
    EXPECT_EQ(tag.Track, 7);
    EXPECT_EQ(tag.Genre, 17);
}

// The comment covers bytes 97 to 126. This parser takes byte 126 as the track without asking for a
// zero before it, so 29 letters remain as comment and 'd' becomes track 100.
TEST(ParseID3v1, Id3v10CommentGivesItsThirtiethByteAsTrack) {
    std::string block = Id3v1Block("", "", "", "", "", 0, 0);
    block.replace(97, 30, std::string(29, 'c') + "d");
    TID3v1Tag tag;
    ParseID3v1(reinterpret_cast<const std::uint8_t*>(block.data()), tag);
    EXPECT_EQ(tag.Comment, std::string(29, 'c'));
    EXPECT_EQ(tag.Track, 'd');
}

// The 30-byte limit applies to the raw bytes. Cutting after the conversion would lose half of the
// title, since each 0xE4 turns into two bytes.
TEST(ParseID3v1, Cp1252BytesBecomeUtf8AfterTheCut) {
    // 30 bytes of 0xE4 fill the field; as UTF-8 they are 60 bytes, all kept.
    const std::string block =
        Id3v1Block(std::string(30, '\xE4'), "\x80 Band", "Caf\xE9", "", "\x96", 0, 0);
    TID3v1Tag tag;
    ParseID3v1(reinterpret_cast<const std::uint8_t*>(block.data()), tag);
    std::string expectedTitle;
    for (int i = 0; i < 30; ++i)
        expectedTitle += "ä";
    EXPECT_EQ(tag.Title, expectedTitle);
    EXPECT_EQ(tag.Artist, "€ Band");
    EXPECT_EQ(tag.Album, "Café");
    EXPECT_EQ(tag.Comment, "–");
}

// Present is preset to true to show that a missing marker clears it. The fields are filled all the
// same, so their content alone does not tell whether a tag exists.
TEST(ParseID3v1, FieldsAreFilledWithoutTheMarker) {
    std::string block = Id3v1Block("Titel", "", "", "", "", 3, 4);
    block[0] = 'X';
    TID3v1Tag tag;
    tag.Present = true;
    ParseID3v1(reinterpret_cast<const std::uint8_t*>(block.data()), tag);
    EXPECT_FALSE(tag.Present);
    EXPECT_EQ(tag.Title, "Titel");
    EXPECT_EQ(tag.Genre, 4);
}

// The braces build the string from a list of characters, so a zero byte among them counts as
// content and the result is four bytes long.
std::string Header(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3 = 0x40) {
    return std::string{'\xFF', static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)};
}

TEST(ReadMpegFile, WorkedExampleWithAndWithoutTag) {
    TempDir dir;
    std::string bytes = Header(0xFB, 0x90) + std::string(4'000'000 - 4, '\0');
    ASSERT_TRUE(WriteBytes(dir.file("a.mp3"), bytes));
    TMpegInfo info;
    TID3v1Tag tag;
    EXPECT_TRUE(ReadMpegFile(dir.file("a.mp3"), info, tag));
    EXPECT_TRUE(info.Valid);
    EXPECT_FALSE(tag.Present);
    EXPECT_EQ(info.FileSize, 4'000'000);
    EXPECT_EQ(info.Duration, 249'976);

    // The same size with a tag: the duration still counts the tag's bytes.
    bytes.replace(bytes.size() - 128, 128, Id3v1Block("Lied", "Band", "", "", "", 0, 255));
    ASSERT_TRUE(WriteBytes(dir.file("b.mp3"), bytes));
    // Both structs are reset so that values left from the first file cannot satisfy the checks on
    // the second.
    info = {};
    tag = {};
    EXPECT_TRUE(ReadMpegFile(dir.file("b.mp3"), info, tag));
    EXPECT_TRUE(tag.Present);
    EXPECT_EQ(tag.Title, "Lied");
    // FileSize loses the 128 tag bytes, but the duration comes from the full 4000000. Computed
    // from 3999872 it would be 249968, so this pair of checks fixes the order: decode first,
    // subtract afterwards.
    EXPECT_EQ(info.FileSize, 4'000'000 - 128);
    EXPECT_EQ(info.Duration, 249'976);
    EXPECT_EQ(info.Header[0], 0xFF);
    EXPECT_EQ(info.Header[2], 0x90);
}

// Only the first bytes of the file are taken as the header. The valid frame header at offset 1004
// is not searched for, yet the call succeeds and still finds the ID3v1 tag at the end.
TEST(ReadMpegFile, Id3v2AtTheStartGivesNoDurationButTheTag) {
    TempDir dir;
    const std::string bytes = "ID3\x04" + std::string(1000, '\0') + Header(0xFB, 0x90) +
                              std::string(5000, '\0') + Id3v1Block("Lied", "", "", "", "", 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("a.mp3"), bytes));
    TMpegInfo info;
    TID3v1Tag tag;
    EXPECT_TRUE(ReadMpegFile(dir.file("a.mp3"), info, tag));
    EXPECT_FALSE(info.Valid);
    EXPECT_FALSE(info.HasDuration);
    EXPECT_TRUE(tag.Present);
}

// A tag counts only in a file longer than 128 bytes, so the bare block is none and one extra byte
// in front makes it one. An empty file still returns true, because success means that the file
// could be read, not that it holds audio.
TEST(ReadMpegFile, SmallFiles) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        bool valid, present;
    };
    const Case cases[] = {
        {"empty", "", false, false},
        {"two bytes", "\xFF\xFB", true, false}, // missing header bytes read as 0
        {"a tag alone is no tag", Id3v1Block("Lied", "", "", "", "", 0, 0), false, false},
        {"128 bytes", Header(0xFB, 0x90) + std::string(124, 'x'), true, false},
        {"129 bytes with a tag", "x" + Id3v1Block("Lied", "", "", "", "", 0, 0), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("f.mp3"), c.bytes));
        TMpegInfo info;
        TID3v1Tag tag;
        EXPECT_TRUE(ReadMpegFile(dir.file("f.mp3"), info, tag));
        EXPECT_EQ(info.Valid, c.valid);
        EXPECT_EQ(tag.Present, c.present);
        EXPECT_EQ(info.FileSize, static_cast<std::int32_t>(c.bytes.size()) - (c.present ? 128 : 0));
    }
}

// A failed read clears Valid and Present but leaves old values such as FileSize and Title in
// place. Callers that reuse the structs must go by the flags.
TEST(ReadMpegFile, UnopenableFilesChangeOnlyTheFlags) {
    TempDir dir;
    // On POSIX systems a directory can be opened for reading and only the read itself fails, so it
    // is tested apart from the missing file.
    std::filesystem::create_directory(dir.file("folder.mp3"));
    for (const std::string& name : {dir.file("missing.mp3"), dir.file("folder.mp3")}) {
        SCOPED_TRACE(name);
        TMpegInfo info;
        info.Valid = true;
        info.FileSize = 99;
        TID3v1Tag tag;
        tag.Present = true;
        tag.Title = "alt";
        EXPECT_FALSE(ReadMpegFile(name, info, tag));
        EXPECT_FALSE(info.Valid);
        EXPECT_FALSE(tag.Present);
        EXPECT_EQ(info.FileSize, 99);
        EXPECT_EQ(tag.Title, "alt");
    }
}

} // namespace
} // namespace zarnu
