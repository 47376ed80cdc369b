/*
 * Runs ReadTitleInfo on input it cannot fully read: missing, empty, random, cut off, oversized or
 * wrongly encoded. Files with nothing usable go through ExpectFallback, which tries modes 0, 1 and
 * 2 and demands the same outcome from each. The remaining tests put a tag or some audio into the
 * file and check which part of it still comes through. The files are made in the fixture's folder,
 * and the title template in state is reset before each test.
 */
#include "info/GetInfo.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/SoundSession.h"
#include "util/TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace zarnu {
namespace {

using fixtures::Format;
using fixtures::TagKind;
using fixtures::TempDir;
using fixtures::ToneSpec;
using fixtures::WriteBytes;
using fixtures::WriteTone;

// Put into Length before a read, so that finding it unchanged afterwards shows that the reader did
// not write a guess or a zero.
constexpr std::int32_t kUnknown = 4242;

class BadInputTest : public test::SoundSession {
  protected:
    JukeboxState state;

    // The expected titles depend on this template, and some tests replace it with "$title" for
    // themselves.
    void SetUp() override { state.TitleTemplate = DefaultTitleTemplate; }

    // Reads name in every mode and expects the fallback: the file name
    // without its extension as title, the length untouched, and in
    // modes 1 and 2 only the three lines about the file itself.
    void ExpectFallback(const std::string& name) {
        const std::string path = dir_.file(name);
        const std::string ext = std::filesystem::path(name).extension().string();
        // Mode 0 is called with the extension and no list for lines, modes 1 and 2 the other way
        // round, with an empty extension and a list.
        for (const std::uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(name + " mode " + std::to_string(mode));
            TPlaylistItem item;
            InitItem(item);
            item.FileName = path;
            item.Length = kUnknown;
            std::vector<std::string> lines;
            const TSoundStream stream =
                ReadTitleInfo(&item, mode == 0 ? ext : "", mode == 0 ? nullptr : &lines, mode,
                              state.TitleTemplate);
            EXPECT_EQ(stream, 0u);
            // The expected title is the bare name, "missing" for "missing.mp3", without folder or
            // extension.
            EXPECT_EQ(item.Title, std::filesystem::path(name).stem().string());
            EXPECT_EQ(item.Length, kUnknown);
            if (mode != 0) {
                EXPECT_EQ(lines.size(), 3u);
            }
        }
    }

    // The same size and seed give the same bytes on every run, since the output of mt19937 is
    // fixed by the standard, so a failure can be repeated. Size must be at least 1 because the
    // first byte is set afterwards.
    std::string Random(std::size_t size, unsigned seed) {
        std::mt19937 engine(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(engine());
        bytes[0] = 'R'; // not a frame sync
        return bytes;
    }

    TempDir dir_;

  private:
};

TEST_F(BadInputTest, MissingFile) {
    ExpectFallback("missing.mp3");
    ExpectFallback("missing.ogg");
}

TEST_F(BadInputTest, FolderNamedLikeAnAudioFile) {
    // On Linux a folder can be opened for reading like a file, and only the read fails. The
    // fallback must therefore hold even where opening succeeds.
    for (const char* name : {"folder.mp3", "folder.ogg", "folder.wma"}) {
        std::filesystem::create_directory(dir_.file(name));
        ExpectFallback(name);
    }
}

TEST_F(BadInputTest, ZeroLengthFile) {
    for (const char* name : {"empty.mp3", "empty.mp2", "empty.ogg", "empty.wma", "empty.wav"}) {
        ASSERT_TRUE(WriteBytes(dir_.file(name), ""));
        ExpectFallback(name);
    }
}

TEST_F(BadInputTest, RandomBytes) {
    unsigned seed = 1;
    for (const char* name : {"noise.mp3", "noise.mp2", "noise.ogg", "noise.wma", "noise.wav"}) {
        // Each name gets a seed of its own, so the five formats are tried with different noise.
        ASSERT_TRUE(WriteBytes(dir_.file(name), Random(20'000, seed++)));
        ExpectFallback(name);
    }
}

TEST_F(BadInputTest, FileCutInsideItsHeader) {
    // Cut before the first audio packet: nothing is left to play.
    for (const auto& [format, name] :
         {std::pair{Format::Ogg, "cut.ogg"}, std::pair{Format::Wma, "cut.wma"}}) {
        ToneSpec spec;
        spec.format = format;
        spec.seconds = 0.5;
        const std::string path = dir_.file(name);
        ASSERT_TRUE(WriteTone(path, spec));
        // The tone is written whole first and then replaced by its first 60 bytes, so what remains
        // is the true start of a valid file and not invented data.
        ASSERT_TRUE(WriteBytes(path, fixtures::ReadBytes(path).substr(0, 60)));
        ExpectFallback(name);
    }
}

TEST_F(BadInputTest, TruncatedAudioStillReadsWithoutCrash) {
    for (const auto& [format, name] :
         {std::pair{Format::Mp3, "half.mp3"}, std::pair{Format::Ogg, "half.ogg"},
          std::pair{Format::Wma, "half.wma"}, std::pair{Format::Wav, "half.wav"}}) {
        SCOPED_TRACE(name);
        ToneSpec spec;
        spec.format = format;
        spec.seconds = 1.0;
        const std::string path = dir_.file(name);
        ASSERT_TRUE(WriteTone(path, spec));
        const std::string bytes = fixtures::ReadBytes(path);
        // Half of the bytes go, but the start of the file stays intact.
        ASSERT_TRUE(WriteBytes(path, bytes.substr(0, bytes.size() / 2)));
        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        std::vector<std::string> lines;
        ReadTitleInfo(&item, "", &lines, 1, state.TitleTemplate);
        EXPECT_EQ(item.Title, std::filesystem::path(name).stem().string());
        // The range accepts both a length stated by the intact start of the file, about 1000 ms,
        // and one worked out from what is left, about half of that. The extra 100 ms leave room
        // for padding by the encoder.
        EXPECT_GE(item.Length, 0);
        EXPECT_LE(item.Length, 1100);
    }
}

TEST_F(BadInputTest, TagOfOneMegabyteAndNoAudio) {
    const std::string huge(1 << 20, 'x');
    const std::string path = dir_.file("tagonly.mp3");
    ASSERT_TRUE(WriteBytes(path, fixtures::RawId3v2({{"TIT2", huge}})));
    // The sound library opens no file without audio; every route still reads
    // the tag's title, as much of it as a title can sensibly hold.
    state.TitleTemplate = "$title";
    // The list of lines is null here in modes 1 and 2 too, so the title has to be read without
    // one.
    for (const std::uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(int(mode));
        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        item.Length = kUnknown;
        EXPECT_EQ(ReadTitleInfo(&item, mode == 0 ? ".mp3" : "", nullptr, mode, state.TitleTemplate),
                  0u);
        // Of the 1,048,576 letters in the frame, 65,535 are expected in the title: a long title is
        // cut, not dropped in favour of the file name. With only "x" in it, the cut cannot split a
        // character.
        EXPECT_EQ(item.Title, std::string(64 * 1024 - 1, 'x'));
        EXPECT_EQ(item.Length, kUnknown);
    }
}

TEST_F(BadInputTest, TagOfOneMegabyteOnRealAudio) {
    ToneSpec spec;
    spec.format = Format::Mp3;
    spec.seconds = 0.5;
    spec.tags = TagKind::Id3v2;
    spec.tag.title = "Lied";
    // An ID3v2 tag stands in front of the audio, so this comment pushes the first frame more than
    // a megabyte into the file. A length above 0 shows that the reader got past it.
    spec.tag.comment = std::string(1 << 20, 'k');
    const std::string path = dir_.file("big.mp3");
    ASSERT_TRUE(WriteTone(path, spec));
    state.TitleTemplate = "$title";
    TPlaylistItem item;
    InitItem(item);
    item.FileName = path;
    std::vector<std::string> lines;
    ReadTitleInfo(&item, "", &lines, 1, state.TitleTemplate);
    EXPECT_EQ(item.Title, "Lied");
    EXPECT_GT(item.Length, 0);
}

TEST_F(BadInputTest, InvalidUtf8InTagsAndNames) {
    // A frame that claims UTF-8 but holds a lone continuation byte and an
    // overlong form, in front of real audio.
    ToneSpec spec;
    spec.format = Format::Mp3;
    spec.seconds = 0.5;
    spec.xingHeader = false;
    const std::string audioPath = dir_.file("audio.mp3");
    ASSERT_TRUE(WriteTone(audioPath, spec));
    // Four bytes are invalid here: 80 is a continuation byte with no start, C0 AF an overlong form
    // of two bytes, and FF never occurs in UTF-8.
    const std::string bad = "Lied \x80 \xC0\xAF \xFF";
    const std::string name = "B\xE4nd.mp3"; // a code page 1252 name, invalid as UTF-8
    const std::string path = dir_.file(name);
    // The tag is put in front of the finished audio file byte for byte, so the bad text reaches
    // the reader unaltered.
    ASSERT_TRUE(WriteBytes(path, fixtures::RawId3v2({{"TIT2", bad}, {"TPE1", bad}}) +
                                     fixtures::ReadBytes(audioPath)));
    std::string titles[2];
    state.TitleTemplate = DefaultTitleTemplate;
    for (const std::uint8_t mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        std::vector<std::string> lines;
        ReadTitleInfo(&item, mode == 0 ? ".mp3" : "", &lines, mode, state.TitleTemplate);
        // Valid UTF-8 is demanded of the title and of each line, and the lines may also be drawn
        // from the file's name, which is invalid in itself.
        EXPECT_TRUE(IsValidUtf8(item.Title)) << item.Title;
        for (const std::string& line : lines)
            EXPECT_TRUE(IsValidUtf8(line)) << line;
        EXPECT_GT(item.Length, 0);
        titles[mode] = item.Title;
    }
    // The scan keeps the frames' texts, each invalid byte made U+FFFD.
    const std::string valid = "Lied \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD";
    EXPECT_EQ(titles[0], valid + " \xE2\x80\x93 " + valid);
}

TEST_F(BadInputTest, NullItemIsIgnored) {
    // The result 0 is the same value the tests above expect where no stream is opened.
    EXPECT_EQ(ReadTitleInfo(nullptr, ".mp3", nullptr, 0, state.TitleTemplate), 0u);
}

} // namespace
} // namespace zarnu
