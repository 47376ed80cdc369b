/*
 * Writes small audio files into a temporary directory, runs ReadTitleInfo on them and checks what
 * it leaves behind: the changed item, the description lines and the returned stream. ItemFor
 * presets marker values, so a test can tell a field that was written from one left alone. The mode
 * selects the work: 0 for the scan, 1 for a description, 2 for a description plus an open stream
 * that the caller must close. In mode 0 the extension argument also selects the route: ".mp3" and
 * ".mp2" are read by the program's own code, while ".MP3", ".ogg" and ".wav" go to the sound
 * library, which must be running by then.
 */
#include "info/GetInfo.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/SoundSession.h"
#include "tag/TagBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {
namespace {

using fixtures::Format;
using fixtures::Id3v1Block;
using fixtures::TagKind;
using fixtures::TempDir;
using fixtures::ToneSpec;
using fixtures::WriteBytes;
using fixtures::WriteTone;
using ::testing::Contains;
using Lines = std::vector<std::string>;

// ItemFor stores this in Length, so finding 4242 after a call means that the read gave up without
// writing a length.
constexpr std::int32_t kUnknown = 4242; // a length no read could produce

// GoogleTest builds a new fixture object for each test, so the template and the directory are not
// shared between tests. The sound library is: the base class starts it once for the whole suite.
class ReadTitleInfoTest : public test::SoundSession {
  protected:
    JukeboxState state;

    // The base class starts the library in the suite-wide hook, so overriding this per-test hook
    // loses nothing. Tests that need another template assign it in their body, which runs later.
    void SetUp() override { state.TitleTemplate = DefaultTitleTemplate; }

    // InitItem has to come first, since the marker values are laid over its defaults. The rating 3
    // and the play count 2 come back as "+3/2" in RatingText. The size is whatever the caller
    // passes and is not taken from the file.
    static TPlaylistItem ItemFor(const std::string& fileName, std::int32_t fileSize = 0) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = fileName;
        item.FileSize = fileSize;
        item.Length = kUnknown;
        item.Rating = 3;
        item.Plays = 2;
        return item;
    }

    TempDir dir_;

  private:
};

// The result is 4'000'000 bytes long: four header bytes and 3'999'996 zeros, so no second header
// follows where the first frame ends.
std::string WorkedExample() {
    return std::string("\xFF\xFB\x90\x40", 4) + std::string(4'000'000 - 4, '\0');
}

TEST_F(ReadTitleInfoTest, OwnRouteCountsFramesThatFollowEachOther) {
    // One header with nothing behind it is no MPEG audio, though alone it
    // would claim four minutes.
    ASSERT_TRUE(WriteBytes(dir_.file("Lied.mp3"), WorkedExample()));
    TPlaylistItem item = ItemFor(dir_.file("Lied.mp3"));
    // With no usable frames and no tag the title falls back to the file name without its
    // extension, and mode 0 hands back no stream.
    EXPECT_EQ(ReadTitleInfo(&item, ".mp3", nullptr, 0, state.TitleTemplate), 0u);
    EXPECT_EQ(item.Title, "Lied");
    EXPECT_EQ(item.Length, kUnknown);
    // A thousand frames of 1152 samples at 44100 Hz, more than are counted one by one.
    ASSERT_TRUE(
        WriteBytes(dir_.file("Lied.mp3"),
                   tag::test::MpegFrames(tag::test::kLayer3Header, tag::test::kLayer3Bytes, 1000)));
    // The item is built anew because the first read has already changed it; otherwise the old
    // title could hide a failure.
    item = ItemFor(dir_.file("Lied.mp3"));
    ReadTitleInfo(&item, ".mp3", nullptr, 0, state.TitleTemplate);
    // 1000 * 1152 / 44100 s is 26.1224 s, which gives 26'122 ms with the fraction dropped. The
    // clock text then shows whole seconds, with a blank in front of a one-digit minute.
    EXPECT_EQ(item.Length, 26'122);
    EXPECT_EQ(item.LengthText, " 0:26");
    EXPECT_EQ(item.RatingText, "+3/2");
}

TEST_F(ReadTitleInfoTest, OwnRouteTitleFromId3v1EvenWithoutHeader) {
    state.TitleTemplate = "$artist|$title|$album|$track|$year|$genre|$comment";
    // The file starts like an ID3v2 tag but holds just zeros up to the ID3v1 block, which has to
    // be the last thing in the file. No frame can be found, so the title is filled while the
    // length stays unknown.
    const std::string bytes = "ID3\x04" + std::string(5000, '\0') +
                              Id3v1Block("Lied", "B\xE4nd", "Platte", "2004", "gut", 9, 255);
    ASSERT_TRUE(WriteBytes(dir_.file("x.mp2"), bytes));
    TPlaylistItem item = ItemFor(dir_.file("x.mp2"));
    // The old entry must be gone afterwards: the lines are replaced, not appended to.
    Lines lines = {"old"};
    ReadTitleInfo(&item, ".mp2", &lines, 0, state.TitleTemplate);
    // The track byte is not used on this route; 255 names no genre.
    EXPECT_EQ(item.Title, "Bänd|Lied|Platte||2004|(nicht angegeben)|gut");
    EXPECT_EQ(item.Length, kUnknown);
    // The size line shows the item's FileSize, here 0, although the file on disk holds more than
    // 5000 bytes. There is no line for the playing time because no length was found.
    const Lines expected = {dir_.path() + "/", "x.mp2", "Größe: 0"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ReadTitleInfoTest, ExtensionIsComparedExactly) {
    // ".MP3" is no own-route extension: the sound library cannot open these
    // zero bytes, so the length stays unknown though the header is valid.
    ASSERT_TRUE(WriteBytes(dir_.file("Lied.MP3"), WorkedExample()));
    TPlaylistItem item = ItemFor(dir_.file("Lied.MP3"));
    ReadTitleInfo(&item, ".MP3", nullptr, 0, state.TitleTemplate);
    EXPECT_EQ(item.Title, "Lied");
    EXPECT_NE(item.Length, 249'976);
}

TEST_F(ReadTitleInfoTest, SoundRouteDescribesAVorbisFile) {
    ToneSpec spec;
    spec.format = Format::Ogg;
    spec.seconds = 0.5;
    spec.tags = TagKind::Vorbis;
    spec.tag.title = "Lied";
    spec.tag.artist = "Band";
    spec.tag.year = "2004";
    const std::string path = dir_.file("Lied.ogg");
    ASSERT_TRUE(WriteTone(path, spec));
    // Both modes must describe the file alike; they differ in the stream handed back.
    for (const std::uint8_t mode : {1, 2}) {
        // Without the conversion the 8-bit mode would be printed as a character instead of a
        // number.
        SCOPED_TRACE(int(mode));
        // The size is made up and has seven digits, to show that the line takes it from the item
        // and groups it in threes with apostrophes.
        TPlaylistItem item = ItemFor(path, 3'281'042);
        Lines lines;
        const TSoundStream stream = ReadTitleInfo(&item, "", &lines, mode, state.TitleTemplate);
        EXPECT_EQ(item.Title, "Band – Lied");
        EXPECT_EQ(item.Length, 500);
        EXPECT_EQ(item.LengthText, " 0:00");
        // Six fixed lines and at least three tag lines. The check has to stop the test here,
        // because the next statement reads as far as begin() + 6.
        ASSERT_GE(lines.size(), 9u);
        const Lines head(lines.begin(), lines.begin() + 6);
        const Lines expected = {dir_.path() + "/",       "Lied.ogg", "Größe: 3'281'042",
                                "Spieldauer:  0:00.500", "",         "Vorbis-Kommentare:"};
        EXPECT_EQ(head, expected);
        EXPECT_THAT(lines, Contains("Titel: Lied"));
        EXPECT_THAT(lines, Contains("Interpret: Band"));
        // DATE is not one of the names that get a German caption, so the key is shown as stored.
        EXPECT_THAT(lines, Contains("DATE: 2004"));
        // The single empty line stands before the tag heading, so the file's fields were all
        // listed as one kind.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 1);
        if (mode == 2) {
            // Mode 2 leaves the stream open and passes it to the caller, who has to close it. Mode
            // 1 returns 0, so there is nothing to release.
            ASSERT_NE(stream, 0u);
            EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), 500);
            EXPECT_TRUE(FSOUND_Stream_Close(stream));
        } else {
            EXPECT_EQ(stream, 0u);
        }
    }
}

TEST_F(ReadTitleInfoTest, Id3v1WinsOverId3v2AndBothAreDescribed) {
    ToneSpec spec;
    spec.format = Format::Mp3;
    spec.seconds = 0.5;
    spec.tags = TagKind::Id3v2AndId3v1;
    spec.tag.title = "Zwei";
    spec.tag.artist = "Band";
    spec.tag.album = "Nur in v2";
    // The ID3v1 tag gets its own values with no artist or album, so each placeholder shows where
    // its text came from: title and genre from ID3v1, artist and album from ID3v2.
    fixtures::Tags v1;
    v1.title = "Eins";
    v1.genre = "Rock";
    spec.id3v1 = v1;
    const std::string path = dir_.file("t.mp3");
    ASSERT_TRUE(WriteTone(path, spec));
    state.TitleTemplate = "$artist - $title - $album - $genre";
    TPlaylistItem item = ItemFor(path);
    Lines lines;
    ReadTitleInfo(&item, "", &lines, 1, state.TitleTemplate);
    EXPECT_EQ(item.Title, "Band - Eins - Nur in v2 - Rock");
    // An MP3 holds whole frames and encoder padding, so half a second of tone does not come back
    // as exactly 500 ms.
    EXPECT_GT(item.Length, 450);
    EXPECT_LT(item.Length, 650);
    // Each tag gets its heading after an empty line; fields stay with their kind.
    const auto v2 = std::find(lines.begin(), lines.end(), "ID3v2-Tag:");
    const auto v1Heading = std::find(lines.begin(), lines.end(), "ID3v1-Tag:");
    // Both searches must have succeeded before the lines in front of the headings are read through
    // v2 - 1 and v1Heading - 1.
    ASSERT_NE(v2, lines.end());
    ASSERT_NE(v1Heading, lines.end());
    EXPECT_EQ(*(v2 - 1), "");
    EXPECT_EQ(*(v1Heading - 1), "");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 2);
    EXPECT_THAT(lines, Contains("Titel: Zwei"));
    EXPECT_THAT(lines, Contains("Titel: Eins"));
    EXPECT_THAT(lines, Contains("Genre: Rock"));
}

// The scan, a row click and the start of playback read the same ID3v1 bytes
// the same way, so a title never changes when its row is clicked.
TEST_F(ReadTitleInfoTest, Id3v1TextIsTheSameOnEveryRoute) {
    ToneSpec spec;
    spec.format = Format::Mp3;
    spec.seconds = 0.25;
    const std::string tone = dir_.file("tone.mp3");
    ASSERT_TRUE(WriteTone(tone, spec));
    // The tone is encoded once and reused; each case appends its own ID3v1 block to the same audio
    // bytes.
    const std::string audio = fixtures::ReadBytes(tone);
    ASSERT_FALSE(audio.empty());
    state.TitleTemplate = "$artist|$title|$album|$year";
    struct Case {
        const char* name;
        std::string artist, title, album;
        std::string expected;
    };
    // Bytes that form valid UTF-8 are kept as they are; other text is read as Windows-1252, where
    // \x80 is the euro sign and \x84 a low quotation mark. The five bytes without a character in
    // that table become the code points of the same number, so \x81 turns into U+0081. The literal
    // is split before "ber" because b and e are hex digits and would be drawn into the escape.
    const Case cases[] = {
        {"utf8.mp3", "K\xC3\xBCnstler",
         "\xC3\x9C"
         "ber",
         "\xE2\x80\x9EZitat\xE2\x80\x9C", "Künstler|Über|„Zitat“|2004"},
        {"cp1252.mp3", "K\xFCnstler", "\x84Lied\x93", "\x80uro", "Künstler|„Lied“|€uro|2004"},
        {"ascii.mp3", "Band", "Lied", "Album", "Band|Lied|Album|2004"},
        {"undefined.mp3", "a\x81", "\x8D\x8F", "\x90\x9D\xE4",
         "a\u0081|\u008D\u008F|\u0090\u009Dä|2004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        ASSERT_TRUE(
            WriteBytes(path, audio + Id3v1Block(c.title, c.artist, c.album, "2004", "", 0, 255)));
        for (const std::uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(int(mode));
            TPlaylistItem item = ItemFor(path);
            const TSoundStream stream =
                ReadTitleInfo(&item, ".mp3", nullptr, mode, state.TitleTemplate);
            EXPECT_EQ(item.Title, c.expected);
            // A stream may come back in mode 2, and it has to be closed before the next round
            // opens the file again.
            if (stream != 0) {
                EXPECT_TRUE(FSOUND_Stream_Close(stream));
            }
        }
    }
}

TEST_F(ReadTitleInfoTest, HeadingsOfAsfAndOtherKinds) {
    struct Case {
        Format format;
        TagKind kind;
        const char* name;
        const char* heading; // nullptr: an empty line only
    };
    // The last two kinds have no heading, so their first field follows the empty line directly.
    const Case cases[] = {
        {Format::Wma, TagKind::Asf, "a.wma", "ASF-Header:"},
        {Format::Wav, TagKind::RiffInfo, "a.wav", nullptr},
        {Format::Mp3, TagKind::Ape, "a.mp3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToneSpec spec;
        spec.format = c.format;
        spec.seconds = 0.5;
        spec.tags = c.kind;
        spec.tag.title = "Lied";
        ASSERT_TRUE(WriteTone(dir_.file(c.name), spec));
        TPlaylistItem item = ItemFor(dir_.file(c.name));
        Lines lines;
        ReadTitleInfo(&item, "", &lines, 1, state.TitleTemplate);
        // Folder, name, size and playing time fill the entries 0 to 3, so the tag part starts at 4
        // and needs at least two lines.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[4], "");
        if (c.heading != nullptr) {
            EXPECT_EQ(lines[5], c.heading);
        } else {
            // A heading ends in a colon, whereas a field line ends in its value.
            EXPECT_NE(lines[5].back(), ':');
        }
        EXPECT_NE(item.Length, kUnknown);
    }
}

TEST_F(ReadTitleInfoTest, AFileOutOfReachKeepsItsTitleWhenClickedOrPlayed) {
    // A FIFO with an audio name would wait for a writer for ever; the alarm
    // ends the test program should the reading block.
    const std::string fifo = dir_.file("pipe.ogg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The folder "unplugged" is never created, so opening this path fails, as it would on a drive
    // that was removed.
    const std::string gone = dir_.file("unplugged/Lied.mp3");
    ::alarm(20);
    for (const std::string& path : {fifo, gone}) {
        for (const std::uint8_t mode : {1, 2}) {
            SCOPED_TRACE(path + " mode " + std::to_string(mode));
            TPlaylistItem item = ItemFor(path);
            // The item carries a title from an earlier scan. Modes 1 and 2 must keep it, since the
            // file name would be a poorer title than the one already known.
            item.Title = "Band \u2013 Lied";
            Lines lines;
            EXPECT_EQ(ReadTitleInfo(&item, "", &lines, mode, state.TitleTemplate), 0u);
            EXPECT_EQ(item.Title, "Band \u2013 Lied");
            EXPECT_EQ(item.Length, kUnknown);
            EXPECT_EQ(lines.size(), 3u) << "folder, name and size only";
        }
        // The rebuild names a title it cannot read after its file.
        TPlaylistItem item = ItemFor(path);
        item.Title = "Band \u2013 Lied";
        ReadTitleInfo(&item, path == fifo ? ".ogg" : ".mp3", nullptr, 0, state.TitleTemplate);
        // Mode 0 replaces the old title even on failure, here with "pipe" or "Lied".
        EXPECT_EQ(item.Title, path == fifo ? "pipe" : "Lied");
    }
    ::alarm(0);
}

TEST_F(ReadTitleInfoTest, FileWithoutTagFields) {
    ToneSpec spec;
    spec.seconds = 0.25;
    const std::string path = dir_.file("Lied.wav");
    ASSERT_TRUE(WriteTone(path, spec));
    TPlaylistItem item = ItemFor(path);
    Lines lines;
    ReadTitleInfo(&item, "", &lines, 1, state.TitleTemplate);
    EXPECT_EQ(item.Title, "Lied"); // every route drops the extension
    EXPECT_EQ(item.Length, 250);
    // Folder, name, size and playing time. Without tag fields not even the empty line is added.
    EXPECT_EQ(lines.size(), 4u);

    // The same file read as the scan does it must give the same title and length as the click
    // above.
    item = ItemFor(path);
    ReadTitleInfo(&item, ".wav", nullptr, 0, state.TitleTemplate);
    EXPECT_EQ(item.Title, "Lied");
    EXPECT_EQ(item.Length, 250);
}

TEST_F(ReadTitleInfoTest, ModeZeroOnManyThreads) {
    // The scan reads its files on worker threads.
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(dir_.file("f" + std::to_string(i) + ".mp3"));
        ASSERT_TRUE(WriteBytes(
            paths.back(),
            tag::test::MpegFrames(tag::test::kLayer3Header, tag::test::kLayer3Bytes, 10) +
                Id3v1Block("T" + std::to_string(i), "A", "", "", "", 0, 0)));
    }
    // The list is complete before the first thread starts. Growing it later could move the items
    // while a worker writes to them.
    std::vector<TPlaylistItem> items;
    for (const std::string& path : paths)
        items.push_back(ItemFor(path));
    std::vector<std::thread> threads;
    // Each thread steps by four from its own number, so thread 1 handles the items 1 and 5. No two
    // threads touch the same item, and the template they share is just read. The number t is
    // captured by value because the loop goes on changing it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (std::size_t i = static_cast<std::size_t>(t); i < items.size(); i += 4)
                    ReadTitleInfo(&items[i], ".mp3", nullptr, 0, state.TitleTemplate);
        });
    // The results may be read after the joins, when no thread writes to the items any more.
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Title, "A – T" + std::to_string(i));
        EXPECT_EQ(items[i].Length, 261); // 10 frames of 1152 samples at 44100 Hz
    }
}

TEST_F(ReadTitleInfoTest, ModeZeroThroughTheSoundLibraryOnManyThreads) {
    // Files other than MPEG reach the sound library from the scan's workers.
    std::vector<TPlaylistItem> items;
    for (int i = 0; i < 4; ++i) {
        ToneSpec spec;
        spec.format = i % 2 == 0 ? Format::Ogg : Format::Wav;
        spec.seconds = 0.2;
        // The WAV files get a title in the spec but no tag to hold it, so they must fall back to
        // the file name.
        spec.tags = i % 2 == 0 ? TagKind::Vorbis : TagKind::None;
        spec.tag.title = "T" + std::to_string(i);
        const std::string path =
            dir_.file("f" + std::to_string(i) + (i % 2 == 0 ? ".ogg" : ".wav"));
        ASSERT_TRUE(WriteTone(path, spec));
        items.push_back(ItemFor(path));
    }
    // One thread for each file, so Ogg and WAV reads run in the library at the same time.
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < items.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
                ReadTitleInfo(&items[t], t % 2 == 0 ? ".ogg" : ".wav", nullptr, 0,
                              state.TitleTemplate);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Length, 200);
        // The Ogg files have a title but no artist: the default template leaves " – T0", and
        // trimming removes the leading blank.
        EXPECT_EQ(items[i].Title, i % 2 == 0 ? "– T" + std::to_string(i) : "f" + std::to_string(i));
    }
}

} // namespace
} // namespace zarnu
