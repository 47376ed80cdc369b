/*
 * Tests the rebuild command from settings and music folder to the library file it writes. The
 * fixture lays out a small music tree, a zarnu.ini and an older zarnu.pl with votes; a test alters
 * one of these, runs the tool and loads the library again. Votes have to come from the old
 * library, titles from the files or, when nothing changed, from the old record. Several tests
 * plant a title no file could give, so that its survival or loss tells whether the file was read.
 * Later runs build on what earlier ones left in zarnu.ini and zarnu.pl, so the order of steps
 * matters.
 */
#include "tool/RunTool.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "info/ReaderVersion.h"
#include "library/Playlist.h"
#include "util/TextCodec.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

namespace zarnu {
namespace {

using fixtures::TempDir;
using fixtures::WriteBytes;
using test::RunTool;

// A folder holding zarnu.ini (one include and one exclude folder), an old
// zarnu.pl with votes, and the music below it.
class RebuildTool : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        std::filesystem::create_directories(dir.file("Musik/Live"));
        WriteBytes(dir.file("Musik/a.mp3"), "x");
        WriteBytes(dir.file("Musik/b.ogg"), "x");
        WriteBytes(dir.file("Musik/Live/c.mp3"), "x");
        WriteBytes(dir.file("Musik/notes.txt"), "x");
        InitGlobals(state);
        state.IncludeDirs = {dir.file("Musik")};
        // Written in lower case although the folder is Musik/Live: the exclusion has to match
        // regardless of case.
        state.ExcludeDirs = {dir.file("musik/live")};
        SaveSettings(state, dir.file("zarnu.ini"));
        InitGlobals(state);

        TPlaylist old;
        TPlaylistItem r;
        InitItem(r);
        r.FileName = dir.file("Musik/a.mp3");
        r.Rating = 5;
        r.Plays = 2;
        old.AddItem(r);
        // Never created on disk, though its folder is there, so a rebuild has to drop it along
        // with its votes.
        r.FileName = dir.file("Musik/gone.mp3");
        old.AddItem(r);
        old.SaveToFile(dir.file("zarnu.pl"));
    }

    // Loads the file anew at each call. Keep the returned list in a variable while using pointers
    // from GetItem, as they belong to that list.
    TPlaylist Library() const {
        TPlaylist list;
        list.LoadFromFile(dir.file("zarnu.pl"));
        return list;
    }

    TempDir dir;
};

TEST_F(RebuildTool, RebuildsTheLibraryFileQuietlyWhenNotOnATerminal) {
    ZARNU_REQUIRE_TOOL();
    const auto result = RunTool(dir, {"rebuild"});
    EXPECT_EQ(result.status, 0) << result.err;
    // RunTool sends both outputs to files, so the tool sees no terminal and has to stay silent.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const TPlaylist list = Library();
    // Only a.mp3 and b.ogg remain: notes.txt is no music, Live is excluded and gone.mp3 is
    // missing.
    ASSERT_EQ(list.Count(), 2);
    const TPlaylistItem* a = list.GetItem(list.FindItem(dir.file("Musik/a.mp3")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Rating, 5);
    EXPECT_EQ(a->Plays, 2);
    // The one-byte file holds no tags, so the title comes from the file name.
    EXPECT_EQ(a->Title, "a");
    EXPECT_NE(list.FindItem(dir.file("Musik/b.ogg")), -1);
    EXPECT_EQ(list.FindItem(dir.file("Musik/gone.mp3")), -1);
    EXPECT_EQ(list.FindItem(dir.file("Musik/Live/c.mp3")), -1);
}

TEST_F(RebuildTool, OneThreadOrManyWriteTheSameFile) {
    ZARNU_REQUIRE_TOOL();
    const std::string old = fixtures::ReadBytes(dir.file("zarnu.pl"));
    ASSERT_EQ(RunTool(dir, {"rebuild", "--workers", "0"}).status, 0);
    const std::string sequential = fixtures::ReadBytes(dir.file("zarnu.pl"));
    // Puts the starting library back, so the second run does not begin with the result of the
    // first.
    WriteBytes(dir.file("zarnu.pl"), old);
    ASSERT_EQ(RunTool(dir, {"rebuild", "--workers", "4"}).status, 0);
    // Compared inside EXPECT_TRUE, which keeps the binary content out of a failure message.
    EXPECT_TRUE(fixtures::ReadBytes(dir.file("zarnu.pl")) == sequential);
}

TEST_F(RebuildTool, RejectsOtherArguments) {
    ZARNU_REQUIRE_TOOL();
    // Covers a stray word, a missing, negative or malformed number, an unknown option and repeated
    // options. The first element names its type because the braces after it give the loop nothing
    // to deduce one from.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"rebuild", "x"},
                                                 {"rebuild", "--workers"},
                                                 {"rebuild", "--workers", "-1"},
                                                 {"rebuild", "--workers", "2x"},
                                                 {"rebuild", "--threads", "2"},
                                                 {"rebuild", "--full", "--full"},
                                                 {"rebuild", "--full", "x"},
                                                 {"rebuild", "--workers", "1", "--workers", "2"}}) {
        const auto result = RunTool(dir, args);
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_NE(result.err, "");
    }
}

TEST_F(RebuildTool, KeepsUnchangedFilesUnlessAskedForAFullRead) {
    ZARNU_REQUIRE_TOOL();
    ASSERT_EQ(RunTool(dir, {"rebuild"}).status, 0);
    LoadSettings(state, dir.file("zarnu.ini"));
    ASSERT_TRUE(state.MainPlaylistBuild.has_value()) << fixtures::ReadBytes(dir.file("zarnu.ini"));
    // The first rebuild records in zarnu.ini the title template and reader version it used. Later
    // runs can keep old titles only while both still hold.
    EXPECT_EQ(*state.MainPlaylistBuild, (LibraryBuild{state.TitleTemplate, kTitleReaderVersion}));
    EXPECT_EQ(state.ExcludeDirs, std::vector<std::string>{dir.file("musik/live")});

    // A title no reader gives shows whether the file was read.
    TPlaylist list = Library();
    list.GetItem(list.FindItem(dir.file("Musik/a.mp3")))->Title = "alt";
    list.SaveToFile(dir.file("zarnu.pl"));
    // Neither the file nor the recorded build has changed, so the planted title must survive.
    ASSERT_EQ(RunTool(dir, {"rebuild", "--workers", "2"}).status, 0);
    list = Library();
    EXPECT_EQ(list.GetItem(list.FindItem(dir.file("Musik/a.mp3")))->Title, "alt");
    EXPECT_EQ(list.GetItem(list.FindItem(dir.file("Musik/a.mp3")))->Rating, 5);

    ASSERT_EQ(RunTool(dir, {"rebuild", "--full", "--workers", "0"}).status, 0);
    list = Library();
    // The full read brings back the title from the file name, while the rating stays because it
    // comes from the old library.
    EXPECT_EQ(list.GetItem(list.FindItem(dir.file("Musik/a.mp3")))->Title, "a");
    EXPECT_EQ(list.GetItem(list.FindItem(dir.file("Musik/a.mp3")))->Rating, 5);
    InitGlobals(state);
}

TEST_F(RebuildTool, HandWrittenFolderPathsKeepTheVotes) {
    ZARNU_REQUIRE_TOOL();
    const std::string musik = dir.file("Musik");
    // A library that an earlier session built from "Musik//" stores b.ogg
    // under that spelling; its votes come over to the walk's path.
    TPlaylist old = Library();
    TPlaylistItem b;
    InitItem(b);
    b.FileName = musik + "//b.ogg";
    b.Rating = -1;
    b.Plays = 4;
    old.AddItem(b);
    old.SaveToFile(dir.file("zarnu.pl"));
    const std::string saved = fixtures::ReadBytes(dir.file("zarnu.pl"));
    for (const std::string& written : {musik + "/", musik + "//", dir.path() + "/./Musik/."}) {
        SCOPED_TRACE(written);
        // Library and settings are both written afresh, so no spelling profits from the votes
        // moved or the build recorded in the pass before.
        WriteBytes(dir.file("zarnu.pl"), saved);
        WriteBytes(dir.file("zarnu.ini"), "[IncludeDirs]\nn=1\n1=" + written +
                                              "\n[ExcludeDirs]\nn=1\n1=" + musik + "/Live/\n");
        // The first round moves the votes from the double-slash path to the plain one; the second
        // starts from that result and must change nothing.
        for (int round = 0; round < 2; ++round) {
            const auto result = RunTool(dir, {"rebuild"});
            ASSERT_EQ(result.status, 0) << result.err;
            const TPlaylist list = Library();
            // Were the double-slash path taken for a title of some other folder, it would stay as
            // a third entry beside a.mp3 and b.ogg.
            EXPECT_EQ(list.Count(), 2) << "no title kept aside under another spelling";
            const TPlaylistItem* a = list.GetItem(list.FindItem(musik + "/a.mp3"));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->Rating, 5);
            EXPECT_EQ(a->Plays, 2);
            const TPlaylistItem* ogg = list.GetItem(list.FindItem(musik + "/b.ogg"));
            ASSERT_NE(ogg, nullptr);
            EXPECT_EQ(ogg->Rating, -1);
            EXPECT_EQ(ogg->Plays, 4);
            EXPECT_EQ(list.FindItem(musik + "/Live/c.mp3"), -1) << "still excluded";
        }
    }
}

TEST_F(RebuildTool, AFileDatedBefore1980IsReadAgainWhenRewrittenAtTheSameSize) {
    ZARNU_REQUIRE_TOOL();
    const std::string a = dir.file("Musik/a.mp3");
    // Sets access and modification time to noon on the first of the month. Years count from 1900
    // and months from 0, so 1975 and 3 become 75 and 2; the -1 lets mktime work out daylight
    // saving. A failed ASSERT in here leaves only the lambda, not the test.
    const auto dateTo = [&](int year, int month) {
        std::tm when{};
        when.tm_year = year - 1900;
        when.tm_mon = month - 1;
        when.tm_mday = 1;
        when.tm_hour = 12;
        when.tm_isdst = -1;
        const timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    };
    dateTo(1975, 3);
    ASSERT_EQ(RunTool(dir, {"rebuild"}).status, 0);
    // A title no reader gives shows whether the file was read.
    TPlaylist list = Library();
    list.GetItem(list.FindItem(a))->Title = "alt";
    list.SaveToFile(dir.file("zarnu.pl"));

    // Still one byte long, so the size cannot give the change away.
    WriteBytes(a, "y");
    // March and September 1975 both lie before 1980, where DOS dates begin, so a date in that form
    // cannot tell them apart. The file must therefore be read again.
    dateTo(1975, 9);
    ASSERT_EQ(RunTool(dir, {"rebuild"}).status, 0);
    list = Library();
    EXPECT_EQ(list.GetItem(list.FindItem(a))->Title, "a");
    EXPECT_EQ(list.GetItem(list.FindItem(a))->Rating, 5);

    // Inside the DOS range an unchanged file keeps its record unread.
    list.GetItem(list.FindItem(a))->Title = "alt";
    list.SaveToFile(dir.file("zarnu.pl"));
    // The new date differs from the recorded one, so the next rebuild only brings the record up to
    // date. The title is planted again after it, and the rebuild that follows is the one under
    // test.
    dateTo(2005, 3);
    ASSERT_EQ(RunTool(dir, {"rebuild"}).status, 0);
    list = Library();
    list.GetItem(list.FindItem(a))->Title = "alt";
    list.SaveToFile(dir.file("zarnu.pl"));
    ASSERT_EQ(RunTool(dir, {"rebuild"}).status, 0);
    // Two separate loads: the index found in one is valid in the other because both come from the
    // same unchanged file.
    EXPECT_EQ(Library().GetItem(Library().FindItem(a))->Title, "alt");
}

// A file size limit (ulimit -f) smaller than the new library: the write fails
// as on a full disk, is reported, and leaves the old file and no temporary one.
TEST_F(RebuildTool, AFileSizeLimitFailsTheWriteWithAMessage) {
    ZARNU_REQUIRE_TOOL();
    // Forty more titles make the new library larger than the 1024 bytes allowed below.
    for (int i = 0; i < 40; ++i)
        WriteBytes(dir.file("Musik/title number " + std::to_string(i) + ".mp3"), "x");
    const std::string old = fixtures::ReadBytes(dir.file("zarnu.pl"));
    const auto result = RunTool(dir, {"rebuild"}, "", {}, 1024);
    // RunTool resets SIGXFSZ to its default action, which would kill the process and give -1. A
    // status of 1 shows that the tool survived the signal and reported the failed write itself.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("zarnu-tool: cannot write zarnu.pl"), std::string::npos)
        << result.err;
    EXPECT_TRUE(fixtures::ReadBytes(dir.file("zarnu.pl")) == old);
    // Looks through the folder by name part, so a leftover temporary file is found whatever
    // follows the prefix.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".zarnu.pl.tmp"), std::string::npos)
            << entry.path();
}

TEST_F(RebuildTool, StartsWithoutALibraryFile) {
    ZARNU_REQUIRE_TOOL();
    std::filesystem::remove(dir.file("zarnu.pl"));
    ASSERT_EQ(RunTool(dir, {"rebuild"}).status, 0);
    const TPlaylist list = Library();
    ASSERT_EQ(list.Count(), 2);
    // The votes lived only in the removed file, so a.mp3 starts again as not rated.
    EXPECT_EQ(list.GetItem(list.FindItem(dir.file("Musik/a.mp3")))->Rating, NotRated);
}

// Notepad on Windows writes UTF-16 after a byte order mark: the rebuild reads
// its folders and records its section in UTF-16, every other byte kept.
TEST_F(RebuildTool, AUtf16SettingsFileGivesItsLibraryAndKeepsItsContent) {
    ZARNU_REQUIRE_TOOL();
    // The last line deliberately has no line end: the tool has to finish it before adding its own
    // section.
    const std::string text = "; Party im Keller\r\n"
                             "[zarnu]\r\n"
                             "GuestToken=Tanz4711\r\n"
                             "[IncludeDirs]\r\n"
                             "n=1\r\n"
                             "1=" +
                             dir.file("Musik") +
                             "\r\n"
                             "[ExcludeDirs]\r\n"
                             "n=1\r\n"
                             "1=" +
                             dir.file("Musik/Live") +
                             "\r\n"
                             "[Fremd]\r\n"
                             "Farbe=blau";
    for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        const std::string mark = order == ByteOrder::LittleEndian ? "\xFF\xFE" : "\xFE\xFF";
        WriteBytes(dir.file("zarnu.ini"), mark + Utf8ToUtf16(text, order));
        const auto result = RunTool(dir, {"rebuild"});
        ASSERT_EQ(result.status, 0) << result.err;
        const TPlaylist list = Library();
        EXPECT_EQ(list.Count(), 2);
        EXPECT_NE(list.FindItem(dir.file("Musik/b.ogg")), -1);
        EXPECT_EQ(list.FindItem(dir.file("Musik/Live/c.mp3")), -1);

        // After the old text come a line end for the open last line, an empty line, and then the
        // section with template and reader version.
        const std::string recorded =
            text + "\r\n\r\n[Library]\r\nTemplate=" + DefaultTitleTemplate +
            "\r\nReader=" + std::to_string(kTitleReaderVersion) + "\r\n\r\n";
        // Comparing the whole file covers the byte order mark, the comment and the unknown
        // section, not just the added lines.
        EXPECT_EQ(fixtures::ReadBytes(dir.file("zarnu.ini")), mark + Utf8ToUtf16(recorded, order));
    }
}

} // namespace
} // namespace zarnu
