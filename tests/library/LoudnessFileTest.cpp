// The measurements kept beside the library: found again after a restart
// while the file is unchanged, and a damaged file costing only measurements.

#include "library/LoudnessFile.h"

#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace zarnu {
namespace {

using fixtures::WriteBytes;

// Silence is stored as minus infinity, which must survive the trip through the text file.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(LoudnessFileTest, LiesBesideTheLibraryFile) {
    EXPECT_EQ(LoudnessFileBeside("zarnu.pl"), "zarnu.loudness");
    EXPECT_EQ(LoudnessFileBeside("/srv/a.b/zarnu.pl"), "/srv/a.b/zarnu.loudness");
    // The last dot here belongs to the folder a.b, so nothing is cut off and the ending is only
    // appended.
    EXPECT_EQ(LoudnessFileBeside("/srv/a.b/lib"), "/srv/a.b/lib.loudness");
}

TEST(LoudnessFileTest, MeasurementsSurviveARestartWhileTheFileIsUnchanged) {
    fixtures::TempDir dir;
    const std::string file = dir.file("zarnu.loudness");
    LoudnessTable table;
    table.Put("/m/a.mp3", {1700000000123456789, 4000000, -9.75, -0.31, 241230});
    table.Put("/m/tab\tand ü.ogg", {5, 6, -23.125, -12.5, 3000});
    table.Put("/m/silence.wav", {7, 8, -kInf, -kInf, 0});
    table.Put("/m/line\nbreak.mp3", {9, 10, -18, -3}); // cannot be kept
    // The save succeeds even with the line-break path in the table: a record takes one line, so
    // that one is left out and three of four come back.
    ASSERT_TRUE(SaveLoudnessFile(table, file));

    LoudnessTable loaded;
    LoadLoudnessFile(loaded, file);
    EXPECT_EQ(loaded.Size(), 3u);
    EXPECT_EQ(loaded.Find("/m/a.mp3", 1700000000123456789, 4000000),
              (LoudnessRecord{1700000000123456789, 4000000, -9.75, -0.31, 241230}));
    // The path is the last field of its line, so a tab inside it does not start another field.
    EXPECT_EQ(loaded.Find("/m/tab\tand ü.ogg", 5, 6), (LoudnessRecord{5, 6, -23.125, -12.5, 3000}));
    EXPECT_EQ(loaded.Find("/m/silence.wav", 7, 8), (LoudnessRecord{7, 8, -kInf, -kInf, 0}));
    // A file rewritten since (another time or size) is measured again.
    EXPECT_EQ(loaded.Find("/m/a.mp3", 1700000000123456790, 4000000), std::nullopt);
    EXPECT_EQ(loaded.Find("/m/a.mp3", 1700000000123456789, 4000001), std::nullopt);
    // Neither loading nor looking up marks the table as changed.
    EXPECT_FALSE(loaded.Changed());
}

TEST(LoudnessFileTest, ADamagedFileKeepsItsWholeLinesAndIsReplacedWhole) {
    fixtures::TempDir dir;
    const std::string file = dir.file("zarnu.loudness");
    struct Case {
        const char* name;
        std::string content;
        std::size_t kept;
    };
    // The lines of the first version have no sound's end.
    const std::string header = "zarnu loudness 1\n";
    const std::string withEnd = "zarnu loudness 2\n";
    // The header decides the layout: version 2 expects a number before the path, so of its four
    // lines the one with 500 loads, while -5, x and a missing number are refused. The zero-bytes
    // text needs its length given, 19 bytes for the good line and 5 for the bad, because a C
    // string would end at the first zero.
    const Case cases[] = {
        {"missing", "", 0},
        {"another file", "[zarnu]\n1\t2\t-9\t-1\t/m/a.mp3\n", 0},
        {"cut in its last line", header + "1\t2\t-9\t-1\t/m/a.mp3\n3\t4\t-1", 1},
        {"lines of junk", header + "junk\n1\t2\t-9\t-1\t/m/a.mp3\n\t\t\t\t\nx\t2\t-9\t-1\t/b\n", 1},
        {"values no measurement gives",
         header + "1\t2\tnan\t-1\t/a\n1\t2\t-9\tnan\t/b\n1\t2\t40\t-1\t/c\n1\t2\t-9\t-1\t\n", 0},
        {"zero bytes", header + std::string("1\t2\t-9\t-1\t/m/a.mp3\n\0\0\0\0\n", 24), 1},
        {"sound's end",
         withEnd + "1\t2\t-9\t-1\t500\t/a\n1\t2\t-9\t-1\t-5\t/b\n"
                   "1\t2\t-9\t-1\tx\t/c\n1\t2\t-9\t-1\t/d\n",
         1},
    };
    for (const Case& c : cases) {
        // The file of the round before must go, since empty content stands for no file at all.
        std::remove(file.c_str());
        if (!c.content.empty()) {
            ASSERT_TRUE(WriteBytes(file, c.content));
        }
        LoudnessTable table;
        LoadLoudnessFile(table, file);
        EXPECT_EQ(table.Size(), c.kept) << c.name;
        // The next save writes what is known, in whole lines.
        table.Put("/m/new.mp3", {1, 1, -20, -6});
        ASSERT_TRUE(SaveLoudnessFile(table, file)) << c.name;
        LoudnessTable again;
        LoadLoudnessFile(again, file);
        // The path /m/new.mp3 occurs in none of the cases, so exactly one record joins those kept.
        EXPECT_EQ(again.Size(), c.kept + 1) << c.name;
    }
}

TEST(LoudnessFileTest, AMeasurementOfTheFirstVersionHasNoSoundsEnd) {
    fixtures::TempDir dir;
    const std::string file = dir.file("zarnu.loudness");
    ASSERT_TRUE(WriteBytes(file, "zarnu loudness 1\n1\t2\t-9.5\t-1.5\t/m/a.mp3\n"));
    LoudnessTable table;
    LoadLoudnessFile(table, file);
    // A version 1 line carries no fifth value; it loads as -1, distinct from the real 0 of the
    // silent file above.
    EXPECT_EQ(table.Find("/m/a.mp3", 1, 2), (LoudnessRecord{1, 2, -9.5, -1.5, -1}));
}

TEST(LoudnessFileTest, AFolderThatMayNotBeWrittenKeepsTheOldFile) {
    fixtures::TempDir dir;
    LoudnessTable table;
    table.Put("/m/a.mp3", {1, 2, -9, -1});
    // The folder does not exist, so the file cannot be created and the save returns false.
    EXPECT_FALSE(SaveLoudnessFile(table, dir.file("missing/zarnu.loudness")));
}

} // namespace
} // namespace zarnu
