// FLAC, Opus, Ogg FLAC, MP4 (AAC, ALAC) and AIFF on every route: the scan,
// a click and a start give the same slots, the decoder's exact length and
// the same title, the description names the tag kind and the picture, and
// the title plays.

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/GetInfo.h"
#include "info/SoundSession.h"
#include "info/TitleTemplate.h"
#include "sound/Decoder.h"
#include "sound/Source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnu {
namespace {

using fixtures::Format;
using fixtures::TagKind;
using ::testing::Contains;
using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

// Put into Length before each reading; the tones last 1370 ms, so a route that writes no length
// fails the comparison with the decoded one.
constexpr std::int32_t kUnknown = 4242;

// One file to generate and what reading it must give: heading and pictureLine are looked for in
// the description, slots in the values read.
struct Row {
    const char* name;
    Format format;
    TagKind kind;
    int sampleRate;
    const char* heading;
    // Only a part of a line has to match, which lets the METADATA_BLOCK_PICTURE rows stop within
    // the number, at 3'0.
    const char* pictureLine;
    // Vorbis comments fill only the slots of their exact names: DATE and
    // TRACKNUMBER are no YEAR and TRACK.
    TemplateSlots slots;
};

// The slots stand in the order artist, title, album, track, year, genre, comment. Both constants
// must come before kRows, which copies them while the globals of this file are initialised from
// top to bottom.
const TemplateSlots kVorbisSlots = {"Band", "Lied", "Album", "", "", "Rock", "Gut"};
const TemplateSlots kAllSlots = {"Band", "Lied", "Album", "7", "2004", "Rock", "Gut"};

// The sample rates differ so that a length counted at a fixed rate would show. Opus gets 48000
// because the codec does not take 44100.
const Row kRows[] = {
    {"t.flac", Format::Flac, TagKind::Vorbis, 44100,
     "Vorbis-Kommentare:", "PICTURE: Bild image/jpeg, 3'000 Bytes", kVorbisSlots},
    {"t.opus", Format::Opus, TagKind::Vorbis, 48000,
     "Vorbis-Kommentare:", "METADATA_BLOCK_PICTURE: Bild image/jpeg, 3'0", kVorbisSlots},
    {"t.oga", Format::OggFlac, TagKind::Vorbis, 22050,
     "Vorbis-Kommentare:", "METADATA_BLOCK_PICTURE: Bild image/jpeg, 3'0", kVorbisSlots},
    {"aac.m4a", Format::Aac, TagKind::Mp4, 44100,
     "MP4-Metadaten:", "covr: Bild image/jpeg, 3'000 Bytes", kAllSlots},
    {"alac.m4a", Format::Alac, TagKind::Mp4, 32000,
     "MP4-Metadaten:", "covr: Bild image/jpeg, 3'000 Bytes", kAllSlots},
    {"t.aiff", Format::Aiff, TagKind::Id3v2, 44100,
     "ID3v2-Tag:", "APIC: Bild image/jpeg, 3'000 Bytes", kAllSlots},
};

class NewFormatsTest : public test::SoundSession {
  protected:
    JukeboxState state;

    void SetUp() override { state.TitleTemplate = DefaultTitleTemplate; }

    static TPlaylistItem ItemFor(const std::string& fileName) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = fileName;
        item.Length = kUnknown;
        return item;
    }

    std::string Write(const Row& row) {
        fixtures::ToneSpec spec;
        spec.format = row.format;
        // No round number on purpose of the check: at 48000 Hz this is 65'760 samples, or 68.5
        // blocks of 20 ms, so a length counted in whole blocks of that size would miss the decoded
        // one.
        spec.seconds = 1.37;
        spec.sampleRate = row.sampleRate;
        spec.tags = row.kind;
        // The tag's order is not that of the slots: title, artist, album, year, comment, genre,
        // track, then the extra fields and the size of the picture in bytes, which the description
        // shows as 3'000.
        spec.tag = {"Lied", "Band", "Album", "2004", "Gut", "Rock", "7", {{"MOOD", "froh"}}, 3000};
        if (row.kind == TagKind::Mp4)
            spec.tag.extra = {{"\u00a9wrt", "froh"}};
        const std::string path = dir_.file(row.name);
        EXPECT_TRUE(WriteTone(path, spec));
        return path;
    }

    fixtures::TempDir dir_;

  private:
};

TEST_F(NewFormatsTest, EveryRouteGivesTheSameSlotsExactLengthAndTitle) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string path = Write(row);
        // Decoding the whole file gives the reference for the length, independent of what the
        // headers say.
        const fixtures::DecodedAudio decoded = fixtures::DecodeWhole(path);
        ASSERT_GT(decoded.samples, 0);
        // Built by the template function itself from the expected slots, so this comparison shows
        // whether a route passes its slots on, and not whether the template's text is right.
        const std::string title =
            ApplyTitleTemplate(state.TitleTemplate, row.slots[0], row.slots[1], row.slots[2],
                               row.slots[3], row.slots[4], row.slots[5], row.slots[6]);
        const std::string ext = std::string(path).substr(path.rfind('.'));
        for (const std::uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(int(mode));
            TPlaylistItem item = ItemFor(path);
            TemplateSlots slots;
            Lines lines;
            const TSoundStream stream =
                ReadTitleInfo(&item, mode == 0 ? ext : std::string(), mode == 0 ? nullptr : &lines,
                              mode, state.TitleTemplate, &slots);
            EXPECT_EQ(slots, row.slots);
            EXPECT_EQ(item.Length, decoded.LengthMs());
            EXPECT_EQ(item.Title, title);
            // The scan was given no place for the description, so the checks below could find
            // nothing in lines.
            if (mode == 0)
                continue;
            EXPECT_THAT(lines, Contains(row.heading));
            EXPECT_THAT(lines, Contains(HasSubstr(row.pictureLine)));
            // A click closes what it opened, while a start hands the open stream to the caller,
            // who has to close it.
            EXPECT_EQ(mode == 2, stream != 0);
            if (stream != 0) {
                EXPECT_TRUE(FSOUND_Stream_Close(stream));
            }
        }
    }
}

TEST_F(NewFormatsTest, PlaysThroughTheSoundLayer) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string path = Write(row);
        const std::unique_ptr<sound::Source> source = sound::OpenSource(path.c_str());
        ASSERT_TRUE(source);
        // The decoder resamples to 44100 Hz whatever the file's own rate, so one conversion from
        // milliseconds fits all rows.
        const std::unique_ptr<sound::AudioDecoder> decoder = sound::CreateDecoder(*source, 44100);
        ASSERT_TRUE(decoder);
        std::vector<float> out;
        while (decoder->Read(out)) {
        }
        // Stereo at the output rate: the whole title, give or take the resampler's edge.
        const double frames = static_cast<double>(out.size()) / 2;
        // At 44.1 frames a millisecond, 1370 ms are 60'417 frames. The margin of 64 frames is
        // about 1.5 ms.
        EXPECT_NEAR(frames, source->lengthMs * 44.1, 64);
        // Silence of the right length would pass the check above; the tone's peak rules it out.
        EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.2f);
    }
}

// Puts AIFF text chunks behind the FORM header, as encoders that know no ID3
// chunk write the title, the artist and a comment.
void AddAiffTextChunks(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& chunks) {
    std::string bytes = fixtures::ReadBytes(path);
    // The first 12 bytes are "FORM", the size and the form type. A failed ASSERT leaves only this
    // function, and the calling test goes on.
    ASSERT_GE(bytes.size(), 12u);
    std::string inserted;
    for (const auto& [id, text] : chunks) {
        const auto size = static_cast<std::uint32_t>(text.size());
        inserted += id;
        // AIFF stores sizes with the highest byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            inserted += static_cast<char>((size >> shift) & 0xFF);
        inserted += text;
        // Chunks start at even offsets, so a text of odd length gets a zero byte that its size
        // does not count: "Gut" is stored with size 3 but takes 4 bytes.
        if (text.size() % 2 != 0)
            inserted += '\0';
    }
    bytes.insert(12, inserted);
    // The form's size counts everything behind its first 8 bytes and has to grow with the chunks.
    // The three of the test below add 14 + 12 + 12 = 38 bytes.
    const auto form = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>((form >> (24 - 8 * i)) & 0xFF);
    ASSERT_TRUE(fixtures::WriteBytes(path, bytes));
}

TEST_F(NewFormatsTest, AiffTextChunksFillTheirSlotsOnEveryRoute) {
    fixtures::ToneSpec spec;
    spec.format = Format::Aiff;
    const std::string path = dir_.file("text.aiff");
    ASSERT_TRUE(WriteTone(path, spec));
    // The title in code page 1252, as old writers store it.
    AddAiffTextChunks(path, {{"NAME", "Lied \xfc"}, {"AUTH", "Band"}, {"ANNO", "Gut"}});
    const TemplateSlots slots = {"Band", "Lied \u00fc", "", "", "", "", "Gut"};
    for (const std::uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(int(mode));
        TPlaylistItem item = ItemFor(path);
        TemplateSlots read;
        Lines lines;
        const TSoundStream stream =
            ReadTitleInfo(&item, mode == 0 ? std::string(".aiff") : std::string(),
                          mode == 0 ? nullptr : &lines, mode, state.TitleTemplate, &read);
        EXPECT_EQ(read, slots);
        EXPECT_EQ(item.Title, ApplyTitleTemplate(state.TitleTemplate, slots[0], slots[1], slots[2],
                                                 slots[3], slots[4], slots[5], slots[6]));
        // The title is also spelled out, because the check above would follow a change in the
        // template function. The empty slots leave no separators behind.
        EXPECT_EQ(item.Title, "Band \u2013 Lied \u00fc Gut");
        // A positive length is enough here; the AIFF row of kRows checks the exact one.
        EXPECT_GT(item.Length, 0);
        if (stream != 0)
            FSOUND_Stream_Close(stream);
    }
}

} // namespace
} // namespace zarnu
