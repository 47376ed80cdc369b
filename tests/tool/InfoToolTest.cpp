/*
 * Runs the info command on small generated files and compares its output and exit status. A test
 * writes an audio file or raw bytes into the temporary folder, passes the path to the tool and
 * checks the text. Covered are both modes, the title template from the command line and from
 * zarnu.ini, the fallback for content that is no audio, and wrong arguments.
 */
#include "tool/RunTool.h"

#include "common/TextFormat.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zarnu {
namespace {

using fixtures::Format;
using fixtures::TagKind;
using fixtures::TempDir;
using fixtures::ToneSpec;
using test::RunTool;

class InfoToolTest : public ::testing::Test {
  protected:
    // The skip happens in SetUp, so without a tool binary no test body runs.
    void SetUp() override { ZARNU_REQUIRE_TOOL(); }

    test::ToolResult Run(const std::vector<std::string>& args) { return RunTool(dir_, args); }

    std::string Tone(const std::string& name, Format format, TagKind kind) {
        ToneSpec spec;
        spec.format = format;
        spec.seconds = 0.5;
        spec.tags = kind;
        spec.tag.title = "Lied";
        spec.tag.artist = "Band";
        const std::string path = dir_.file(name);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void and this one
        // returns the path.
        EXPECT_TRUE(fixtures::WriteTone(path, spec));
        return path;
    }

    TempDir dir_;
};

TEST_F(InfoToolTest, ModeOneDescribesTheFile) {
    const std::string path = Tone("Lied.ogg", Format::Ogg, TagKind::Vorbis);
    const test::ToolResult result = Run({"info", "--mode", "1", path});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string size =
        FormatThousands(static_cast<std::int64_t>(std::filesystem::file_size(path)));
    // The half second of tone appears twice: as 500 milliseconds in the Length line and as
    // 0:00.500 in the description.
    const std::string expectedHead = "Title: Band – Lied\nLength: 500\n" + dir_.path() +
                                     "/\nLied.ogg\nGröße: " + size +
                                     "\nSpieldauer:  0:00.500\n\nVorbis-Kommentare:\n";
    EXPECT_EQ(result.out.substr(0, expectedHead.size()), expectedHead);
    // The line breaks on both sides make the search match a whole line, not part of a longer one.
    EXPECT_NE(result.out.find("\nTitel: Lied\n"), std::string::npos);
    EXPECT_NE(result.out.find("\nInterpret: Band\n"), std::string::npos);
}

TEST_F(InfoToolTest, ModeZeroReadsAnMp3AsTheScanDoes) {
    // The scan passes the lower-case extension and reads no description.
    // A thousand frames of 1152 samples at 44100 Hz.
    const std::string frame = "\xFF\xFB\x90\x40" + std::string(417 - 4, '\0');
    std::string frames;
    for (int i = 0; i < 1000; ++i)
        frames += frame;
    fixtures::WriteBytes(dir_.file("Lied.MP3"), frames);
    const test::ToolResult result = Run({"info", dir_.file("Lied.MP3")});
    ASSERT_EQ(result.status, 0) << result.err;
    // 1000 * 1152 / 44100 is 26.1224 seconds, hence 26122 milliseconds. The frames carry no tag,
    // so the title is the file name without its extension.
    EXPECT_EQ(result.out, "Title: Lied\nLength: 26122\n");
}

TEST_F(InfoToolTest, TemplateFromTheCommandLineOrTheConfiguration) {
    const std::string path = Tone("a.mp3", Format::Mp3, TagKind::Id3v1);
    test::ToolResult result = Run({"info", "--template", "$title / $artist", path});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "Title: Lied / Band");

    fixtures::WriteBytes(dir_.file("zarnu.ini"), "[zarnu]\nTitleTemplate=[$artist]\n");
    // No --template this time, so the title has to follow the template just written to zarnu.ini.
    result = Run({"info", path});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "Title: [Band]");
}

TEST_F(InfoToolTest, UnreadableFileGivesTheFallback) {
    fixtures::WriteBytes(dir_.file("kaputt.ogg"), "no audio here");
    const test::ToolResult result = Run({"info", "--mode", "1", dir_.file("kaputt.ogg")});
    ASSERT_EQ(result.status, 0) << result.err;
    // The whole output is compared: length 0, the 13 bytes of the text as size, and no playing
    // time line. Unreadable audio still exits with 0.
    EXPECT_EQ(result.out,
              "Title: kaputt\nLength: 0\n" + dir_.path() + "/\nkaputt.ogg\nGröße: 13\n");
}

TEST_F(InfoToolTest, CommandLineErrors) {
    // Status 2 stands for a wrong command line and 1 for a file that is not there. The names used
    // here do not exist either, so a 2 also shows that the arguments are judged first.
    EXPECT_EQ(Run({"info"}).status, 2);
    EXPECT_EQ(Run({"info", "--mode", "2", "x.mp3"}).status, 2);
    EXPECT_EQ(Run({"info", "a.mp3", "b.mp3"}).status, 2);
    EXPECT_EQ(Run({"info", "--bogus", "a.mp3"}).status, 2);
    const test::ToolResult missing = Run({"info", dir_.file("missing.mp3")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.mp3"), std::string::npos);
}

} // namespace
} // namespace zarnu
