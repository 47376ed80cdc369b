/*
 * Runs the real zarnu-tool in a temporary folder and checks its exit status, its output, its error
 * text and the files it leaves. Libraries are made in process through TPlaylist, so what the tool
 * writes can be compared byte for byte with what AddItem and SaveToFile give for the same records.
 * Data goes from Record through LibraryBytes or MakeLibrary into a file, then through Run, and
 * comes back as text, parsed JSON or file bytes. Record positions matter throughout, as dump and
 * order refer to titles by their index.
 */
#include "tool/RunTool.h"

#include "common/Statistics.h"
#include "library/DisplayOrder.h"
#include "library/Playlist.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace zarnu {
namespace {

namespace fs = std::filesystem;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;
using nlohmann::json;
using test::RunTool;

// Makes a record with its texts already derived, so it can go straight into a list. A caller that
// sets further fields afterwards has to call UpdateItemTexts again, as the build test does for the
// file time and size.
TPlaylistItem Record(const std::string& fileName, const std::string& title = "",
                     std::int32_t rating = NotRated, std::int32_t plays = 0,
                     std::int32_t length = 0) {
    TPlaylistItem r;
    InitItem(r);
    r.FileName = fileName;
    r.Title = title;
    r.Rating = rating;
    r.Plays = plays;
    r.Length = length;
    // Has to come last, since the texts follow from the fields: rating 2 and 3 plays show as
    // "+2/3".
    UpdateItemTexts(r);
    return r;
}

// The library file that AddItem of the records in this order and SaveToFile give.
std::string LibraryBytes(const TempDir& dir, const std::vector<TPlaylistItem>& records) {
    TPlaylist list;
    for (const auto& r : records)
        list.AddItem(r);
    // A scratch file in the test's own folder, removed once read, so that it does not lie beside
    // the libraries the tool works on. The order of the records counts, because the index links
    // saved with them depend on it.
    const std::string file = dir.file(".expected.pl");
    list.SaveToFile(file);
    std::string bytes = ReadBytes(file);
    fs::remove(file);
    return bytes;
}

// Fixture for the command tests. gtest builds a new object for each test, so each one starts with
// an empty folder of its own, and a check for a missing zarnu.pl cannot be upset by another test.
class ToolTest : public ::testing::Test {
  protected:
    // Stands in SetUp because gtest does not enter the test body after a skip or a fatal failure
    // here.
    void SetUp() override { ZARNU_REQUIRE_TOOL(); }

    // Runs the tool on this test's folder, so that plain names such as "zarnu.pl" in args mean
    // files there. The input is the path of a file to serve as standard input, not the text
    // itself.
    test::ToolResult Run(const std::vector<std::string>& args, const std::string& input = "") {
        return RunTool(dir, args, input);
    }
    // Builds zarnu.pl in the folder from the records, as the jukebox would.
    void MakeLibrary(const std::vector<TPlaylistItem>& records,
                     const std::string& name = "zarnu.pl") {
        WriteBytes(dir.file(name), LibraryBytes(dir, records));
    }

    TempDir dir;
};

// Follows four input items to three records: an item whose file name is already in the list is
// dropped, and the first one keeps its title, rating and plays.
TEST_F(ToolTest, BuildWritesWhatAddItemGivesAndDumpShowsIt) {
    // The third item repeats /m/b.mp3, so its rating -5 and 9 plays must show up nowhere. The
    // lengthText given here is not taken over either; the text is derived from length.
    WriteBytes(dir.file("in.json"), R"({"items": [
        {"fileName": "/m/b.mp3", "title": "Bär", "length": 187000, "rating": 2, "plays": 3,
         "fileTime": 845047744, "fileSize": 3000000, "lengthText": "ignored"},
        {"fileName": "/m/a.mp3"},
        {"fileName": "/m/b.mp3", "title": "duplicate", "rating": -5, "plays": 9},
        {"fileName": "/m/c.mp3", "title": "c", "rating": 0, "plays": 12, "length": 1}
    ]})");
    const auto built = Run({"build", "in.json"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");

    TPlaylistItem b = Record("/m/b.mp3", "Bär", 2, 3, 187000);
    b.FileTime = 845047744;
    b.FileSize = 3000000;
    // Record has no parameters for file time and size, so they are set after it and the texts are
    // brought up to date once more.
    UpdateItemTexts(b);
    EXPECT_EQ(ReadBytes(dir.file("zarnu.pl")),
              LibraryBytes(dir, {b, Record("/m/a.mp3"), Record("/m/c.mp3", "c", 0, 12, 1)}));

    const auto dumped = Run({"dump"});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // Left and right are positions of child records in the index by file name, -1 for none:
    // /m/b.mp3 came first and is the root, /m/a.mp3 sorts before it and /m/c.mp3 after. Lengths
    // are in milliseconds: 187000 is 187 seconds, shown as " 3:07", while 1 rounds down to " 0:00"
    // and 0 gives a dash.
    const json expected = json::parse(R"({"count": 3, "items": [
        {"index": 0, "left": 1, "right": 2, "fileName": "/m/b.mp3", "fileTime": 845047744, "fileSize": 3000000,
         "title": "Bär", "length": 187000, "lengthText": " 3:07", "rating": 2, "plays": 3, "ratingText": "+2/3"},
        {"index": 1, "left": -1, "right": -1, "fileName": "/m/a.mp3", "fileTime": 0, "fileSize": 0,
         "title": "", "length": 0, "lengthText": "—", "rating": 201527, "plays": 0, "ratingText": "---"},
        {"index": 2, "left": -1, "right": -1, "fileName": "/m/c.mp3", "fileTime": 0, "fileSize": 0,
         "title": "c", "length": 1, "lengthText": " 0:00", "rating": 0, "plays": 12, "ratingText": "±0/12"}
    ]})");
    EXPECT_EQ(json::parse(dumped.out), expected);
    // The keys come in the documented order.
    EXPECT_LT(dumped.out.find("\"index\""), dumped.out.find("\"left\""));
    // Looked up in the raw text, because nlohmann::json sorts the keys of an object and the
    // comparison above would pass with them in any order.
    EXPECT_LT(dumped.out.find("\"plays\""), dumped.out.find("\"ratingText\""));
}

TEST_F(ToolTest, BuildReadsStandardInputAndWritesTheNamedFile) {
    WriteBytes(dir.file("in.json"),
               R"({"items": [{"fileName": "/x.mp3", "rating": -2, "plays": 1}]})");
    // A "-" in place of the JSON name makes build read standard input, and the second name
    // replaces the default zarnu.pl, which must then not appear.
    const auto built = Run({"build", "-", "other.pl"}, dir.file("in.json"));
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_FALSE(fs::exists(dir.file("zarnu.pl")));
    const json dumped = json::parse(Run({"dump", "other.pl"}).out);
    EXPECT_EQ(dumped["items"][0]["ratingText"], "-2/1");
}

// File names and titles are treated differently: a broken byte in a file name becomes the
// replacement character, while a title is converted as a whole from code page 1252.
TEST_F(ToolTest, DumpReplacesInvalidUtf8) {
    // The literal is split after \xFF because the letter b is a hex digit and would otherwise be
    // taken into the escape. The title ends in E2 80, the start of a three-byte UTF-8 character
    // that is never finished.
    MakeLibrary({Record("/x\xE4.mp3", "a\xFF"
                                      "b\xE2\x80")});
    const auto dumped = Run({"dump"});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    const json items = json::parse(dumped.out)["items"];
    EXPECT_EQ(items[0]["fileName"], "/x\uFFFD.mp3");
    // A title is read as code page 1252 when it is not UTF-8.
    EXPECT_EQ(items[0]["title"], "a\u00FFb\u00E2\u20AC");
}

// Sorting has to cope with titles in mixed encodings: "caf\xE9" and the UTF-8 "Café" count as
// equal, although their bytes and their case differ.
TEST_F(ToolTest, OrderOfTitlesThatAreNotUtf8) {
    // Written by another program: code page 1252 titles, stray continuation
    // bytes, a long title of them, and a title equal to another in UTF-8.
    MakeLibrary({Record("/0", "Zoo"), Record("/1", "caf\xE9"), Record("/2", "\x80uro"),
                 Record("/3", "Caf\xC3\xA9"), Record("/4", "\xBF\xBF"), Record("/5", "caf\xE9"),
                 Record("/6", std::string(300, '\x9F'))});
    const auto ordered = Run({"order", "title"});
    ASSERT_EQ(ordered.status, 0) << ordered.err;
    EXPECT_EQ(ordered.err, "");
    // The three equal titles keep their library order.
    EXPECT_EQ(json::parse(ordered.out), json::parse("[1, 3, 5, 0, 2, 6, 4]"));
    // No record has a rating or plays, so ordering by rating leaves the title to decide and gives
    // the same list.
    const auto rated = Run({"order", "rating"});
    ASSERT_EQ(rated.status, 0) << rated.err;
    EXPECT_EQ(json::parse(rated.out), json::parse("[1, 3, 5, 0, 2, 6, 4]"));

    // Dump gives the titles in UTF-8. Record 3 was UTF-8 already and must come out unchanged, not
    // converted a second time.
    const json items = json::parse(Run({"dump"}).out)["items"];
    EXPECT_EQ(items[1]["title"], "caf\u00E9");
    EXPECT_EQ(items[2]["title"], "\u20ACuro");
    EXPECT_EQ(items[3]["title"], "Caf\u00E9");
    EXPECT_EQ(items[4]["title"], "\u00BF\u00BF");
    // U+0178 takes two bytes in UTF-8, so the first four bytes are two whole letters.
    EXPECT_EQ(items[6]["title"].get<std::string>().substr(0, 4), "\u0178\u0178");
}

TEST_F(ToolTest, EmptyLibraryFile) {
    MakeLibrary({});
    EXPECT_EQ(json::parse(Run({"dump"}).out), json::parse(R"({"count": 0, "items": []})"));
    // Compared as raw text, which also fixes the newline after the empty array.
    EXPECT_EQ(Run({"order", "rating"}).out, "[]\n");
}

// Takes BuildDisplayOrder as the measure, so the tool has to print the same order, with the same
// handling of ties, as the library code computes.
TEST_F(ToolTest, OrderIsTheDisplayOrder) {
    // Ties everywhere: titles equal but for case, equal weights and plays.
    const std::vector<TPlaylistItem> records = {
        Record("/5", "b", 1, 1), Record("/1", "B", 0, 2), Record("/3", "a", NotRated),
        Record("/2", "A", 1, 1), Record("/4", "b", 0, 2), Record("/0", "", -3, 1),
    };
    // The file names do not rise with the positions, so breaking a tie by name and breaking it by
    // position would give different lists.
    MakeLibrary(records);
    TPlaylist list;
    list.LoadFromFile(dir.file("zarnu.pl"));
    // Pairs the word on the command line with the order number that BuildDisplayOrder takes: 0 for
    // title, 1 for rating.
    for (const auto& [word, order] : {std::pair{"title", 0}, std::pair{"rating", 1}}) {
        const auto result = Run({"order", word});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(json::parse(result.out).get<std::vector<std::int32_t>>(),
                  BuildDisplayOrder(list, static_cast<std::uint8_t>(order)))
            << word;
        // With one argument order takes it as the word and reads zarnu.pl; with two, the file
        // comes first. Both forms must print the same.
        EXPECT_EQ(Run({"order", "zarnu.pl", word}).out, result.out);
    }
}

TEST_F(ToolTest, StatsPrintsTheStatusLineAndTheStatistics) {
    MakeLibrary({Record("/a", "", 3, 2, 1000000), Record("/b", "", 0, 1, 1000000),
                 Record("/c", "", -2, 3, 1000000), Record("/d", "", NotRated, 0, 725000)},
                "lib.pl");
    TPlaylist list;
    list.LoadFromFile(dir.file("lib.pl"));
    std::string expected = StatusLineText(list) + "\n";
    for (const auto& line : StatisticsLines(list))
        expected += line + "\n";
    const auto result = Run({"stats", "lib.pl"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    // The lengths add up to 3725000 ms, which is 3725 seconds or about 1.03 hours, shown as 1.0.
    // The 26 characters include the newline, so nothing may follow on that line. Unlike the
    // comparison above, this pins the wording itself.
    EXPECT_EQ(result.out.substr(0, 26), " 4 Titel, ca. 1.0 Stunden\n");
}

// Only titles inside the folder move. /musicx/b.mp3 merely shares the first letters and /music is
// the folder name itself, so both stay, and two titles are reported.
TEST_F(ToolTest, RelocateMovesWholeFoldersAndKeepsVotes) {
    const std::vector<TPlaylistItem> records = {
        Record("/music/m.mp3", "M", 3, 2),     Record("/musicx/b.mp3", "B", -1, 1),
        Record("/music/sub/c.mp3", "C", 0, 4), Record("/music", "folder name itself"),
        Record("/other/d.mp3", "D"),
    };
    MakeLibrary(records);
    // Read before the tool runs, since the backup must hold the library as it was until then.
    const std::string before = ReadBytes(dir.file("zarnu.pl"));

    // Both folders are given with a closing slash, which must not end up doubled in the new paths.
    const auto result = Run({"relocate", "/music/", "/srv/Musik/"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2 titles relocated\n");
    EXPECT_EQ(ReadBytes(dir.file("zarnu.pl.bak")), before);

    // Same records and votes at the same positions, with an index built for the new paths.
    std::vector<TPlaylistItem> moved = records;
    moved[0].FileName = "/srv/Musik/m.mp3";
    moved[2].FileName = "/srv/Musik/sub/c.mp3";
    EXPECT_EQ(ReadBytes(dir.file("zarnu.pl")), LibraryBytes(dir, moved));
    TPlaylist list;
    list.LoadFromFile(dir.file("zarnu.pl"));
    // Before the move /musicx/b.mp3 sorts after the first record, /music/m.mp3; afterwards it
    // sorts before /srv/Musik/m.mp3. Links left from the old paths would therefore lead the search
    // the wrong way.
    for (std::int32_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.FindItem(moved[static_cast<std::size_t>(i)].FileName), i);
}

// Moving /a/x.mp3 to /b gives a path the library already has. The record at the lower position
// wins, here the moved one, even though the other had that path first.
TEST_F(ToolTest, RelocateKeepsTheFirstOfTwoTitlesThatMeet) {
    MakeLibrary({Record("/a/x.mp3", "from a", 5, 1), Record("/b/x.mp3", "from b", -1, 1),
                 Record("/a/y.mp3")});
    const auto result = Run({"relocate", "zarnu.pl", "/a", "/b"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The loss is told on the error output, yet the command still ends with status 0.
    EXPECT_NE(result.err.find("1 titles dropped"), std::string::npos) << result.err;
    const json items = json::parse(Run({"dump"}).out)["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["fileName"], "/b/x.mp3");
    EXPECT_EQ(items[0]["title"], "from a");
    EXPECT_EQ(items[1]["fileName"], "/b/y.mp3");
}

TEST_F(ToolTest, RelocateWithNothingToMoveLeavesTheFile) {
    MakeLibrary({Record("/a/x.mp3")});
    // /a/x is only the beginning of the file name /a/x.mp3, not a folder above it, so nothing
    // moves. Without a change no backup is made.
    const auto result = Run({"relocate", "/a/x", "/b"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "0 titles relocated\n");
    EXPECT_FALSE(fs::exists(dir.file("zarnu.pl.bak")));
}

// The root is a folder name that consists of its slash alone: moving to it must give /a.mp3 and
// not //a.mp3, and moving from it must put the slash back. The second relocation works on the
// result of the first.
TEST_F(ToolTest, RelocateToAndFromTheRoot) {
    MakeLibrary({Record("/old/a.mp3")});
    ASSERT_EQ(Run({"relocate", "/old", "/"}).status, 0);
    EXPECT_EQ(json::parse(Run({"dump"}).out)["items"][0]["fileName"], "/a.mp3");
    ASSERT_EQ(Run({"relocate", "/", "/new"}).status, 0);
    EXPECT_EQ(json::parse(Run({"dump"}).out)["items"][0]["fileName"], "/new/a.mp3");
}

TEST_F(ToolTest, TheTemporaryCopiesOfRelocationsCutShortAreRemovedByTheNextWriter) {
    // What a relocation killed while writing its backup leaves behind, and
    // names that are not such copies of this library.
    const std::vector<std::string> stale = {".zarnu.pl.bak.tmp-4711-0",
                                            ".zarnu.pl.bak.tmp-99999-12", ".zarnu.pl.tmp-4712-3"};
    // Each name misses the pattern in one respect: a letter for the second number, no second
    // number, no leading dot, another library, an added extension, no tmp part, or the ini file.
    const std::vector<std::string> foreign = {
        ".zarnu.pl.bak.tmp-12-x",  ".zarnu.pl.bak.tmp-12",       "zarnu.pl.bak.tmp-12-1",
        ".other.pl.bak.tmp-12-1",  ".zarnu.pl.bak.tmp-12-1.mp3", ".zarnu.pl.bak.old",
        ".zarnu.ini.bak.tmp-12-1",
    };
    // The second relocation finds no title to move and still has to clear the leftovers.
    const std::vector<std::vector<std::string>> writers = {
        {"relocate", "/a", "/b"}, {"relocate", "/nothing", "/b"}, {"rebuild"}};
    for (const std::vector<std::string>& writer : writers) {
        SCOPED_TRACE(writer[0] + " " + (writer.size() > 1 ? writer[1] : ""));
        // Made anew in each round, because the writer before may have changed the paths in it.
        MakeLibrary({Record("/a/x.mp3", "X", 4, 2)});
        for (const std::string& name : stale)
            WriteBytes(dir.file(name), std::string(100000, 'x'));
        for (const std::string& name : foreign)
            WriteBytes(dir.file(name), "not ours");
        // A folder whose name does fit the pattern: only files may be removed, so it has to
        // survive.
        fs::create_directory(dir.file(".zarnu.pl.bak.tmp-13-1"));

        const auto result = Run(writer);
        ASSERT_EQ(result.status, 0) << result.err;
        for (const std::string& name : stale)
            EXPECT_FALSE(fs::exists(dir.file(name))) << name;
        for (const std::string& name : foreign)
            EXPECT_EQ(ReadBytes(dir.file(name)), "not ours") << name;
        EXPECT_TRUE(fs::is_directory(dir.file(".zarnu.pl.bak.tmp-13-1")));
        fs::remove(dir.file(".zarnu.pl.bak.tmp-13-1"));
    }
    // Every round starts from the same library, so the backup has these bytes whichever writer
    // made it last.
    EXPECT_EQ(ReadBytes(dir.file("zarnu.pl.bak")),
              LibraryBytes(dir, {Record("/a/x.mp3", "X", 4, 2)}))
        << "the backup itself stays";
}

// Calling the tool without arguments is no error: it gives the help with status 0, just as the
// word help does.
TEST_F(ToolTest, HelpListsTheCommands) {
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"help"}}) {
        const auto result = Run(args);
        EXPECT_EQ(result.status, 0);
        // The space after the name keeps a longer command that merely begins with it from
        // matching.
        for (const char* name : {"dump", "build", "order", "stats", "relocate"})
            EXPECT_NE(result.out.find("zarnu-tool " + std::string(name) + " "), std::string::npos)
                << name;
        // The commands keep their names; what they do is told in German.
        for (const char* text : {"Aufruf: zarnu-tool BEFEHL [ARGUMENTE]\n", "Befehle:\n",
                                 "stats [DATEI]                Statuszeile und Gesamtstatistik",
                                 "relocate [DATEI] ALT NEU ", "die Bibliothek als JSON"})
            EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
        EXPECT_EQ(result.out.find("usage"), std::string::npos) << result.out;
    }
}

// Status 1 stands for files or data that cannot be used, status 2 for a wrong command line. In
// both cases standard output stays empty, so a script reading it never gets half a result.
TEST_F(ToolTest, ErrorsAreOneLineAndAFailureStatus) {
    WriteBytes(dir.file("truncated.json"), "{\"items\": [");
    WriteBytes(dir.file("nofilename.json"), R"({"items": [{"title": "x"}]})");
    WriteBytes(dir.file("emptyname.json"), R"({"items": [{"fileName": ""}]})");
    WriteBytes(dir.file("wrongtype.json"), R"({"items": [{"fileName": "/a", "length": "long"}]})");
    WriteBytes(dir.file("float.json"), R"({"items": [{"fileName": "/a", "plays": 1.5}]})");
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold.
    WriteBytes(dir.file("range.json"),
               R"({"items": [{"fileName": "/a", "fileSize": 4294967296}]})");
    // One below -2147483648, the smallest signed 32-bit integer.
    WriteBytes(dir.file("low.json"), R"({"items": [{"fileName": "/a", "rating": -2147483649}]})");
    // In a raw string the escape reaches the file as written, so it is the JSON parser that turns
    // it into a zero character.
    WriteBytes(dir.file("zero.json"), R"({"items": [{"fileName": "/a\u0000b"}]})");
    WriteBytes(dir.file("array.json"), R"([{"fileName": "/a"}])");
    WriteBytes(dir.file("item.json"), R"({"items": ["/a"]})");
    // An ordinary literal, because the byte FF itself has to be in the file; a raw string would
    // write the four characters of the escape.
    WriteBytes(dir.file("badutf8.json"), "{\"items\": [{\"fileName\": \"/\xFF\"}]}");
    WriteBytes(dir.file("good.json"), R"({"items": [{"fileName": "/a"}]})");
    fs::create_directory(dir.file("folder.pl"));

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message; // the start of the line, after "zarnu-tool: "
    };
    // The cases share one folder and several expect zarnu.pl to be absent, so none may create it;
    // the builds from good.json name other targets for that reason. An unknown order and an empty
    // folder name give status 2 although zarnu.pl does not exist: arguments are checked before the
    // file is opened.
    const Case cases[] = {
        {{"dump"}, 1, "cannot open zarnu.pl: No such file or directory"},
        {{"stats", "none.pl"}, 1, "cannot open none.pl: No such file or directory"},
        {{"order", "title"}, 1, "cannot open zarnu.pl: No such file or directory"},
        {{"relocate", "/a", "/b"}, 1, "cannot open zarnu.pl: No such file or directory"},
        {{"dump", "folder.pl"}, 1, "cannot open folder.pl: Is a directory"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"dump", "a", "b"}, 2, "Aufruf: zarnu-tool dump [DATEI]"},
        {{"stats", "a", "b"}, 2, "Aufruf: zarnu-tool stats [DATEI]"},
        {{"order"}, 2, "Aufruf: zarnu-tool order [DATEI] title|rating"},
        {{"order", "zarnu.pl", "size"}, 2, "unknown order 'size'"},
        {{"relocate", "/a"}, 2, "Aufruf: zarnu-tool relocate [DATEI] ALT NEU"},
        {{"relocate", "", "/b"}, 2, "empty folder name"},
        {{"build"}, 2, "Aufruf: zarnu-tool build JSON [DATEI]"},
        {{"build", "missing.json"}, 1, "cannot open missing.json: No such file or directory"},
        {{"build", "truncated.json"}, 1, "bad JSON in truncated.json: "},
        {{"build", "badutf8.json"}, 1, "bad JSON in badutf8.json: "},
        {{"build", "nofilename.json"}, 1, "item 0: \"fileName\" is missing"},
        {{"build", "emptyname.json"}, 1, "item 0: \"fileName\" must not be empty"},
        {{"build", "wrongtype.json"}, 1, "item 0: \"length\" must be a 32-bit integer"},
        {{"build", "float.json"}, 1, "item 0: \"plays\" must be a 32-bit integer"},
        {{"build", "range.json"}, 1, "item 0: \"fileSize\" must be a 32-bit integer"},
        {{"build", "low.json"}, 1, "item 0: \"rating\" must be a 32-bit integer"},
        {{"build", "zero.json"}, 1, "item 0: \"fileName\" must not contain a zero character"},
        {{"build", "array.json"}, 1, "array.json: expected an object"},
        {{"build", "item.json"}, 1, "item 0 must be an object"},
        {{"build", "good.json", "no-folder/zarnu.pl"},
         1,
         "cannot write no-folder/zarnu.pl: No such file or directory"},
        {{"build", "good.json", "folder.pl"}, 1, "cannot write folder.pl: Is a directory"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += " '" + a + "'";
        const auto result = Run(c.args);
        EXPECT_EQ(result.status, c.status) << shown;
        EXPECT_EQ(result.out, "") << shown;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the line and leaves the rest open, such as the details after "bad JSON in
        // truncated.json: ".
        EXPECT_EQ(result.err.rfind("zarnu-tool: " + c.message, 0), 0u)
            << shown << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
            << shown << ": " << result.err;
    }
    EXPECT_FALSE(fs::exists(dir.file("zarnu.pl"))); // no failed build left a file behind
}

} // namespace
} // namespace zarnu
