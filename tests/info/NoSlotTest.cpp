// Titles of files whose tags come in other kinds than the usual ones, or
// fill none of the template's slots.
#include "info/GetInfo.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/SoundSession.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

using fixtures::Format;
using fixtures::TagKind;

class NoSlotTest : public test::SoundSession {
  protected:
    JukeboxState state;

    void SetUp() override { state.TitleTemplate = DefaultTitleTemplate; }

    // Reads the file by one route and gives the title alone. The returned stream is dropped, which
    // suits modes 0 and 1 only: mode 2 hands out an open stream that the caller would have to
    // close.
    std::string TitleOf(const std::string& path, const std::string& ext, std::uint8_t mode) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        std::vector<std::string> lines;
        ReadTitleInfo(&item, ext, mode == 0 ? nullptr : &lines, mode, state.TitleTemplate);
        return item.Title;
    }

    fixtures::TempDir dir_;

  private:
};

TEST_F(NoSlotTest, TagsOfOtherKindsFillTheSlots) {
    struct Case {
        Format format;
        TagKind kind;
        const char* name;
    };
    // RIFF INFO and APE tags name their fields in ways of their own, yet title and artist must
    // reach the same slots as those of the usual tags.
    const Case cases[] = {
        {Format::Wav, TagKind::RiffInfo, "Lied.wav"},
        {Format::Mp3, TagKind::Ape, "Lied.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::ToneSpec spec;
        spec.format = c.format;
        spec.seconds = 0.2;
        spec.tags = c.kind;
        spec.tag.title = "Über";
        spec.tag.artist = "Band";
        const std::string path = dir_.file(c.name);
        ASSERT_TRUE(fixtures::WriteTone(path, spec));
        EXPECT_EQ(TitleOf(path, "", 1), "Band – Über");
    }
    // A WAV file goes through the sound library in the scan as well.
    EXPECT_EQ(TitleOf(dir_.file("Lied.wav"), ".wav", 0), "Band – Über");
}

TEST_F(NoSlotTest, TagsWithoutSlotValuesKeepTheFileName) {
    struct Case {
        Format format;
        TagKind kind;
        const char* name;
        const char* field; // the one field written
    };
    // Each kind of tag gets a field that names the encoder, which is no slot of the template. The
    // names must keep a stem of one letter, because the checks below take the first character as
    // the expected title and the rest as the extension: "a.wav" gives "a" and ".wav".
    const Case cases[] = {
        {Format::Wav, TagKind::RiffInfo, "a.wav", "ISFT"},
        {Format::Ogg, TagKind::Vorbis, "a.ogg", "ENCODER"},
        {Format::Mp3, TagKind::Id3v2, "a.mp3", "TENC"},
        {Format::Mp3, TagKind::Ape, "b.mp3", "Tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::ToneSpec spec;
        spec.format = c.format;
        spec.seconds = 0.2;
        spec.tags = c.kind;
        // Title, artist and the other named fields stay unset, so the tag exists but offers the
        // template nothing.
        spec.tag.extra = {{c.field, "Lavf59.27.100"}};
        const std::string path = dir_.file(c.name);
        ASSERT_TRUE(fixtures::WriteTone(path, spec));
        EXPECT_EQ(TitleOf(path, "", 1), std::string(c.name, 1));
        const std::string ext = std::string(c.name).substr(1);
        EXPECT_EQ(TitleOf(path, ext, 0), std::string(c.name, 1));
    }
}

TEST_F(NoSlotTest, Id3v1WithNothingButTheEmptyGenreKeepsTheFileName) {
    fixtures::ToneSpec spec;
    spec.format = Format::Mp3;
    spec.seconds = 0.2;
    const std::string path = dir_.file("c.mp3");
    ASSERT_TRUE(fixtures::WriteTone(path, spec));
    // The file is read whole before it is written again, so the block lands behind the audio, at
    // the very end, where an ID3v1 tag is looked for.
    ASSERT_TRUE(fixtures::WriteBytes(path, fixtures::ReadBytes(path) +
                                               fixtures::Id3v1Block("", "", "", "", "", 0, 255)));
    // Genre 255 stands for the lack of a genre. It must not count as a filled slot on either
    // route, or the title would lose the file name to it.
    EXPECT_EQ(TitleOf(path, ".mp3", 0), "c");
    EXPECT_EQ(TitleOf(path, "", 1), "c");
}

} // namespace
} // namespace zarnu
