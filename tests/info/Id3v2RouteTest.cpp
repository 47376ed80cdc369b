// The scan's own reader on MPEG files that begin with ID3v2 tags, checked
// against what the sound library reads from the same file.
#include "info/GetInfo.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/SoundSession.h"
#include "tag/MP3Tags.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zarnu {
namespace {

using fixtures::Id3v1Block;
using fixtures::Id3v2Comment;
using fixtures::Id3v2Picture;
using fixtures::Id3v2Spec;
using fixtures::Id3v2Tag;
using fixtures::Id3v2Text;

// Stands in Length before each reading. It is far from the half second of the test audio, so a
// test that finds it afterwards knows that no length was written.
constexpr std::int32_t kUnknown = 4242;
// The bars keep empty slots visible: a file with nothing but a title reads "|Lied|||||", so a
// value in the wrong slot shows as well.
constexpr const char* kAllSlots = "$artist|$title|$album|$track|$year|$genre|$comment";

class Id3v2RouteTest : public test::SoundSession {
  protected:
    JukeboxState state;

    void SetUp() override { state.TitleTemplate = kAllSlots; }

    // Half a second of MP3 audio, with or without its Xing/Info frame.
    static const std::string& Audio(bool infoFrame) {
        // Both variants are encoded on the first call, whichever is asked for, and kept for all
        // later tests, which get references to them.
        static const std::string withInfo = Encode(true);
        static const std::string without = Encode(false);
        return infoFrame ? withInfo : without;
    }

    // Writes the bytes to "Lied.mp3" and reads them by one route: mode 0 is the scan, which is
    // given the extension, mode 1 a click, which is not. Every call overwrites the same file, so
    // the last bytes stay on disk for a test to open again, and the title falls back to "Lied"
    // when no tag fills a slot.
    TPlaylistItem Read(const std::string& bytes, std::uint8_t mode,
                       std::vector<std::string>* lines = nullptr) {
        const std::string path = dir_.file("Lied.mp3");
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return an item.
        EXPECT_TRUE(fixtures::WriteBytes(path, bytes));
        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        item.Length = kUnknown;
        ReadTitleInfo(&item, mode == 0 ? ".mp3" : "", lines, mode, state.TitleTemplate);
        return item;
    }

    fixtures::TempDir dir_;

  private:
    static std::string Encode(bool infoFrame) {
        fixtures::TempDir dir;
        fixtures::ToneSpec spec;
        spec.format = fixtures::Format::Mp3;
        spec.seconds = 0.5;
        spec.xingHeader = infoFrame;
        const std::string path = dir.file("a.mp3");
        // The bytes are read before the temporary directory goes out of scope. A failed encoding
        // gives an empty string.
        return fixtures::WriteTone(path, spec) ? fixtures::ReadBytes(path) : std::string();
    }
};

// One frame for each slot of kAllSlots. Version 2.2 has identifiers of three letters, and the year
// moves from TYER in 2.3 to TDRC in 2.4. The encoding is the tag's own number: 0 Latin-1, 1 UTF-16
// with a byte order mark, 2 UTF-16BE, 3 UTF-8.
std::vector<fixtures::Id3v2Frame> SlotFrames(int version, int encoding) {
    const bool old = version == 2;
    return {
        {old ? "TT2" : "TIT2", Id3v2Text(encoding, "Über")},
        {old ? "TP1" : "TPE1", Id3v2Text(encoding, "Bänd")},
        {old ? "TAL" : "TALB", Id3v2Text(encoding, "Platte")},
        {old ? "TRK" : "TRCK", Id3v2Text(encoding, "3/12")},
        {old ? "TYE" : (version == 3 ? "TYER" : "TDRC"), Id3v2Text(encoding, "2004")},
        {old ? "TCO" : "TCON", Id3v2Text(encoding, "(17)")},
        {old ? "COM" : "COMM", Id3v2Comment(encoding, "", "gut")},
    };
}

// What SlotFrames must give in kAllSlots: the artist comes first although its frame is the second,
// "(17)" has become its genre's name, and the track keeps its total.
const std::string kSlotTitle = "Bänd|Über|Platte|3/12|2004|Rock|gut";

TEST_F(Id3v2RouteTest, VersionsAndEncodingsGiveTheTitleAClickGives) {
    struct Case {
        const char* what;
        int version;
        int encoding;
        bool unsync;
        bool footer;
    };
    // Encodings 2 and 3 and the footer came with ID3v2.4, so they are paired with version 4 only.
    const Case cases[] = {
        {"2.2 UTF-16", 2, 1, false, false},        {"2.3 Latin-1", 3, 0, false, false},
        {"2.3 UTF-16", 3, 1, false, false},        {"2.3 unsynchronised", 3, 1, true, false},
        {"2.4 UTF-8", 4, 3, false, false},         {"2.4 UTF-16BE, footer", 4, 2, false, true},
        {"2.4 unsynchronised", 4, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Id3v2Spec spec;
        spec.version = c.version;
        spec.frames = SlotFrames(c.version, c.encoding);
        spec.unsynchronised = c.unsync;
        spec.footer = c.footer;
        spec.padding = 300;
        const std::string bytes = Id3v2Tag(spec) + Audio(true);
        const TPlaylistItem scanned = Read(bytes, 0);
        const TPlaylistItem clicked = Read(bytes, 1);
        EXPECT_EQ(scanned.Title, kSlotTitle);
        EXPECT_EQ(clicked.Title, kSlotTitle);
        // The info frame gives the exact length, as decoding counts it.
        EXPECT_EQ(scanned.Length, clicked.Length);
        // One frame of 1152 samples lasts 26.1 ms at 44100 Hz, so the margin leaves room for about
        // one frame.
        EXPECT_NEAR(scanned.Length, 500, 30);
    }
}

TEST_F(Id3v2RouteTest, WithoutInfoFrameTheFramesBehindTheTagAreCounted) {
    Id3v2Spec spec;
    spec.frames = {{"TIT2", Id3v2Text(3, "Lied")}};
    spec.padding = 2000;
    const std::string tag = Id3v2Tag(spec);
    const std::string& audio = Audio(false);
    // An empty string here means that the encoding failed.
    ASSERT_GT(audio.size(), 4u);
    for (const bool id3v1 : {false, true}) {
        SCOPED_TRACE(id3v1);
        // The ID3v1 block lies behind the last audio frame. Its 128 bytes must not add to the
        // length, which is compared below with and without it.
        const std::string v1 = id3v1 ? Id3v1Block("", "", "", "", "", 0, 255) : "";
        const TPlaylistItem item = Read(tag + audio + v1, 0);
        // The length decoding finds, not the first header's estimate from the size.
        const TSoundStream stream =
            FSOUND_Stream_Open(item.FileName.c_str(), kStreamAccurateLength, 0, 0);
        ASSERT_NE(stream, 0u);
        EXPECT_EQ(item.Length, FSOUND_Stream_GetLengthMs(stream));
        FSOUND_Stream_Close(stream);
        // An ID3v1 genre of 255 names the lack of a genre, as without ID3v2.
        EXPECT_EQ(item.Title, id3v1 ? "|Lied||||(nicht angegeben)|" : "|Lied|||||");
    }
}

TEST_F(Id3v2RouteTest, PicturesAreSkippedWhereverTheyStand) {
    // A picture larger than the audio, before and after the text frames.
    const std::string picture = Id3v2Picture(200'000);
    for (const bool unsync : {false, true}) {
        SCOPED_TRACE(unsync);
        Id3v2Spec spec;
        spec.version = 3;
        spec.unsynchronised = unsync;
        spec.frames = {{"APIC", picture}};
        for (const auto& frame : SlotFrames(3, 1))
            spec.frames.push_back(frame);
        spec.frames.push_back({"APIC", picture});
        const std::string bytes = Id3v2Tag(spec) + Audio(true);
        const TPlaylistItem scanned = Read(bytes, 0);
        EXPECT_EQ(scanned.Title, kSlotTitle);
        EXPECT_EQ(scanned.Length, Read(bytes, 1).Length);
    }
}

TEST_F(Id3v2RouteTest, Id3v1ValuesReplaceId3v2OnesButBlanksDoNot) {
    Id3v2Spec spec;
    spec.frames = SlotFrames(4, 3);
    // Of the ID3v1 fields only the title and the year hold a value. The artist is all blanks, the
    // album and the comment are empty, and genre 255 means none, so those slots keep what the
    // ID3v2 frames gave, "Rock" included.
    const std::string bytes =
        Id3v2Tag(spec) + Audio(true) + Id3v1Block("Eins", "   ", "", "1999", "", 0, 255, ' ');
    const TPlaylistItem scanned = Read(bytes, 0);
    EXPECT_EQ(scanned.Title, "Bänd|Eins|Platte|3/12|1999|Rock|gut");
    EXPECT_EQ(scanned.Title, Read(bytes, 1).Title);
}

TEST_F(Id3v2RouteTest, GenreReferencesNameTheirGenre) {
    // With this slot alone the title is the bare genre name, and the TIT2 frame written below
    // cannot show in it.
    state.TitleTemplate = "$genre";
    const struct {
        const char* stored;
        const char* name;
    } cases[] = {
        {"(255)", "(nicht angegeben)"},
        {"255", "(nicht angegeben)"},
        {"(17)", "Rock"},
        {"17", "Rock"},
        {"(17)Rock", "Rock"},
        {"Polka", "Polka"},
        {"(RX)", "Remix"},
        {"(CR)", "Cover"},
        {"RX", "Remix"}, // as 2.4 writes the two references
        {"CR", "Cover"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Both ways of writing a reference, with brackets and without, must be understood in
        // either version, whichever of them it belongs to.
        for (const int version : {3, 4}) {
            Id3v2Spec spec;
            spec.version = version;
            spec.frames = {{"TIT2", Id3v2Text(0, "x")}, {"TCON", Id3v2Text(0, c.stored)}};
            const std::string bytes = Id3v2Tag(spec) + Audio(true);
            EXPECT_EQ(Read(bytes, 0).Title, c.name);
            std::vector<std::string> lines;
            EXPECT_EQ(Read(bytes, 1, &lines).Title, c.name);
            // The information panel names the genre as the title does.
            EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("Genre: ") + c.name),
                      lines.end())
                << version;
        }
    }
}

TEST_F(Id3v2RouteTest, DamagedTagsGiveTheFileNameAndNoCrash) {
    Id3v2Spec spec;
    spec.frames = SlotFrames(4, 1);
    const std::string whole = Id3v2Tag(spec);
    struct Case {
        const char* what;
        std::string bytes;
        bool audio; // whole audio follows the tag
    };
    std::string oversized = whole;
    // Ten bytes of tag header and four of frame identifier put the frame's size at bytes 14 to 17.
    // Version 2.4 keeps seven bits in each, so 0x7F in the second one adds 127 * 16384 = 2'080'768
    // bytes.
    oversized[15] = '\x7F'; // the first frame claims more than the tag holds
    // The last header names the largest size that four seven-bit digits can hold, 268'435'455
    // bytes, in a file of 14. Its length of 10 is passed to std::string because the literal holds
    // zero bytes, at which the string would otherwise end.
    const Case cases[] = {
        {"cut inside its frames", whole.substr(0, whole.size() / 2), false},
        {"frame larger than the tag", oversized + Audio(true), true},
        {"header only", whole.substr(0, 10), false},
        {"size beyond the file", std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + "TIT2",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPlaylistItem item = Read(c.bytes, 0);
        EXPECT_EQ(item.Title, "Lied");
        // With whole audio behind the damaged tag both routes must still agree on a length.
        // Without audio the scan must leave Length as it was.
        if (c.audio)
            EXPECT_EQ(item.Length, Read(c.bytes, 1).Length);
        else
            EXPECT_EQ(item.Length, kUnknown);
    }
}

TEST_F(Id3v2RouteTest, NoSlotFilledKeepsTheFileName) {
    state.TitleTemplate = DefaultTitleTemplate;
    Id3v2Spec spec;
    // TENC has a value but no slot in the template, and the title frame is there but empty.
    // Neither may count as a title.
    spec.frames = {{"TENC", Id3v2Text(0, "Encoder 1.0")}, {"TIT2", Id3v2Text(0, "")}};
    const std::string bytes = Id3v2Tag(spec) + Audio(true);
    EXPECT_EQ(Read(bytes, 0).Title, "Lied");
    EXPECT_EQ(Read(bytes, 1).Title, "Lied");
}

} // namespace
} // namespace zarnu
