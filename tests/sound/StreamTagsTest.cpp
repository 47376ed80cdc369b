// The tag fields that streams of generated files report, kind by kind.

#include "fixtures/Fixtures.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"
#include "util/TextCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace zarnu::sound {
namespace {

using Fields = std::vector<std::tuple<int, std::string, std::string>>;

// Tag fields of the stream of a file, kind, name and value.
Fields StreamFields(const std::string& path) {
    // Walks the indices 0 to count - 1 and keeps the order the stream reports, which the callers'
    // checks of first, last and numbered fields rely on.
    Fields fields;
    const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
    EXPECT_NE(stream, 0u) << path;
    // Starting at -1 keeps the loop below from running if the call fails and leaves the count
    // alone.
    int count = -1;
    EXPECT_TRUE(FSOUND_Stream_GetNumTagFields(stream, &count));
    for (int i = 0; i < count; ++i) {
        int kind = -1;
        int length = -1;
        const char* name = nullptr;
        const char* value = nullptr;
        EXPECT_TRUE(FSOUND_Stream_GetTagField(stream, i, &kind, &name, &value, &length));
        // The length is in bytes without the closing zero: "Titel \xC3\xA4" counts 8, as its last
        // letter takes two. Because strlen stops at the first zero, this also demands a value with
        // no zero inside it.
        EXPECT_EQ(length, static_cast<int>(std::strlen(value)));
        // The strings are copied into the tuple here, so the result does not depend on the stream,
        // which is closed before the return.
        fields.emplace_back(kind, name, value);
    }
    // The index equal to the count is the first one past the end and must be refused. The out
    // parameters are null because only the returned value matters here.
    EXPECT_FALSE(FSOUND_Stream_GetTagField(stream, count, nullptr, nullptr, nullptr, nullptr));
    FSOUND_Stream_Close(stream);
    return fields;
}

// The fields of one kind, by name (the first of each name).
std::map<std::string, std::string> OfKind(const Fields& fields, int kind) {
    std::map<std::string, std::string> byName;
    for (const auto& [k, name, value] : fields) {
        if (k == kind)
            byName.emplace(name, value);
    }
    return byName;
}

class StreamTagsTest : public ::testing::Test {
  protected:
    // Writes a short tone whose tag texts are fixed, so tests can compare against literals; only
    // the genre varies, through genre_. The file name must differ between calls within one test,
    // or the later tone replaces the earlier one. A failed write is recorded as a failure, but the
    // path is still returned and the test goes on.
    std::string Write(fixtures::Format format, fixtures::TagKind kind, const char* name) {
        fixtures::ToneSpec spec;
        spec.format = format;
        spec.seconds = 0.3;
        spec.tags = kind;
        spec.tag.title = "Titel \xC3\xA4";
        spec.tag.artist = "Band";
        spec.tag.album = "Album";
        spec.tag.year = "2004";
        spec.tag.comment = "Kommentar";
        spec.tag.genre = genre_;
        spec.tag.track = "3";
        const std::string path = dir_.file(name);
        EXPECT_TRUE(fixtures::WriteTone(path, spec)) << name;
        return path;
    }

    fixtures::TempDir dir_;
    // Copied into the tag when Write runs, so a test that wants another genre has to set it first.
    std::string genre_ = "17";
};

TEST_F(StreamTagsTest, EveryKindUnderItsNames) {
    using fixtures::Format;
    using fixtures::TagKind;
    // What Write stores, under the common slot names. A changed text in Write has to be changed
    // here too.
    const std::map<std::string, std::string> slots = {
        {"TITLE", "Titel \xC3\xA4"}, {"ARTIST", "Band"}, {"ALBUM", "Album"}, {"YEAR", "2004"},
        {"COMMENT", "Kommentar"},    {"GENRE", "17"},    {"TRACK", "3"},
    };
    struct Case {
        Format format;
        TagKind tags;
        const char* file;
        int kind;
    };
    const Case cases[] = {
        {Format::Ogg, TagKind::Vorbis, "v.ogg", kTagVorbis},
        {Format::Mp3, TagKind::Id3v2, "v2.mp3", kTagId3v2},
        {Format::Mp2, TagKind::Id3v2, "v2.mp2", kTagId3v2},
        {Format::Wma, TagKind::Asf, "a.wma", kTagAsf},
    };
    for (const Case& c : cases) {
        const auto fields = StreamFields(Write(c.format, c.tags, c.file));
        const auto byName = OfKind(fields, c.kind);
        for (const auto& [slot, value] : slots) {
            // Vorbis comments keep their stored names: the year is DATE, the track TRACKNUMBER.
            std::string name = slot;
            if (c.kind == kTagVorbis && slot == "YEAR")
                name = "DATE";
            if (c.kind == kTagVorbis && slot == "TRACK")
                name = "TRACKNUMBER";
            // Stops the test if the name is missing, because at() below would throw on it.
            ASSERT_TRUE(byName.count(name)) << c.file << " " << name;
            // The genre is stored as a name by some taggers; the slot must carry it either way.
            if (name != "GENRE") {
                EXPECT_EQ(byName.at(name), value) << c.file << " " << name;
            }
        }
        // OfKind has dropped fields of other kinds, so the whole list is checked once more: the
        // same tag reported a second time under another kind would show up only here.
        for (const auto& [kind, name, value] : fields)
            EXPECT_TRUE(kind == c.kind) << c.file << " " << name << " has kind " << kind;
    }
}

TEST_F(StreamTagsTest, Id3v2BeforeId3v1) {
    // ID3v1 stores the genre as one byte, an index into a fixed list in which Rock is 17. The same
    // genre is therefore expected as "Rock" from the ID3v2 tag and as "17" from the ID3v1 block.
    genre_ = "Rock";
    const auto fields =
        StreamFields(Write(fixtures::Format::Mp3, fixtures::TagKind::Id3v2AndId3v1, "both.mp3"));
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(std::get<0>(fields.front()), kTagId3v2);
    EXPECT_EQ(std::get<0>(fields.back()), kTagId3v1);
    const auto v1 = OfKind(fields, kTagId3v1);
    EXPECT_EQ(v1.at("TITLE"), "Titel \xC3\xA4"); // written in code page 1252, read back as UTF-8
    EXPECT_EQ(v1.at("GENRE"), "17");
    // ID3v1 has no field of its own for the track: version 1.1 keeps it in the last byte of the
    // comment, after a zero byte. The short comment leaves room for it.
    EXPECT_EQ(v1.at("TRACK"), "3");
    EXPECT_EQ(OfKind(fields, kTagId3v2).at("TITLE"), "Titel \xC3\xA4");
    EXPECT_EQ(OfKind(fields, kTagId3v2).at("GENRE"), "Rock");
}

TEST_F(StreamTagsTest, OtherTagTypesAreKindFour) {
    const auto ape = StreamFields(Write(fixtures::Format::Mp3, fixtures::TagKind::Ape, "ape.mp3"));
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(ape.empty());
    for (const auto& [kind, name, value] : ape)
        EXPECT_EQ(kind, kTagOther) << name;
    const auto info =
        StreamFields(Write(fixtures::Format::Wav, fixtures::TagKind::RiffInfo, "info.wav"));
    // The four-letter chunk names of the INFO list are expected as they stand, not turned into
    // TITLE and ARTIST.
    const auto byName = OfKind(info, kTagOther);
    EXPECT_EQ(byName.at("INAM"), "Titel \xC3\xA4");
    EXPECT_EQ(byName.at("IART"), "Band");
}

TEST_F(StreamTagsTest, HandMadeId3v2FramesAndBadText) {
    // TIT2, TPE1 and TALB have a slot name, while TCOM has none and must come through under its
    // frame name. The artist needs the explicit length 9 (4 + 1 + 4), since a string made from the
    // bare literal would end at the zero. The album holds bytes that are not UTF-8: FF and FE do
    // not occur in it, and the final C3 lacks its second byte.
    const std::string frames = test::Id3v2TextFrame("TIT2", "Lied") +
                               test::Id3v2TextFrame("TCOM", "Komponist") +
                               test::Id3v2TextFrame("TPE1", std::string("Eins\0Zwei", 9)) +
                               test::Id3v2TextFrame("TALB", "\xFF\xFE bad \xC3");
    const std::string path = dir_.file("hand.mp3");
    ASSERT_TRUE(fixtures::WriteBytes(
        path, test::Id3v2Tag(frames) +
                  test::MpegFrames(test::kLayer3Header, test::kLayer3Bytes, 20) +
                  test::Id3v1Block("\xC4rger", "", "", "", "", 0, 255)));
    const auto fields = StreamFields(path);
    // Four frames plus the ID3v1 title make five: the empty texts, the 0 and the 255 of the ID3v1
    // block must not produce fields. The test ends here on another count, as the indices below
    // need all five.
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], (std::tuple<int, std::string, std::string>{2, "TITLE", "Lied"}));
    EXPECT_EQ(fields[1], (std::tuple<int, std::string, std::string>{2, "TCOM", "Komponist"}));
    // Only the text ahead of the zero is expected; "Zwei" is dropped.
    EXPECT_EQ(fields[2], (std::tuple<int, std::string, std::string>{2, "ARTIST", "Eins"}));
    EXPECT_EQ(std::get<1>(fields[3]), "ALBUM");
    // The exact replacement text is left open. Repairing the value once more must change nothing,
    // which holds just when no invalid byte is left in it.
    EXPECT_EQ(ReplaceInvalidUtf8(std::get<2>(fields[3]), InvalidUtf8Unit::Byte),
              std::get<2>(fields[3])); // valid UTF-8
    EXPECT_EQ(fields[4], (std::tuple<int, std::string, std::string>{1, "TITLE", "\xC3\x84rger"}));
}

TEST_F(StreamTagsTest, MegabyteTag) {
    fixtures::ToneSpec spec;
    spec.format = fixtures::Format::Mp3;
    spec.seconds = 0.5;
    // With no such header there is no delay or padding to take off, so the length below is simply
    // the frame count times 1152 samples.
    spec.xingHeader = false;
    spec.tags = fixtures::TagKind::Id3v2;
    spec.tag.title = "Gross";
    spec.tag.comment = std::string(1 << 20, 'k');
    const std::string path = dir_.file("big.mp3");
    const auto tone = fixtures::WriteTone(path, spec);
    ASSERT_TRUE(tone);
    const TSoundStream stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
    ASSERT_NE(stream, 0u);
    // The division drops the fraction: 20 frames would give 20 * 1152 * 1000 / 44100 = 522 ms. The
    // length has to come out right although the tag with its megabyte of text lies ahead of the
    // first audio frame.
    EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), tone.audioFrames * 1152 * 1000 / 44100);
    int count = 0;
    ASSERT_TRUE(FSOUND_Stream_GetNumTagFields(stream, &count));
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        int length = 0;
        // Asks for name and length alone; the length shows that the comment arrived uncut, at
        // 1048576 bytes.
        FSOUND_Stream_GetTagField(stream, i, nullptr, &name, nullptr, &length);
        found = found || (std::string(name) == "COMMENT" && length == (1 << 20));
    }
    EXPECT_TRUE(found);
    FSOUND_Stream_Close(stream);
}

} // namespace
} // namespace zarnu::sound
