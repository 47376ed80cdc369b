/*
 * Checks how the settings file is read, repaired and written back. The fixture fills the state
 * with values that are no defaults, so a variable the load forgets is noticed; Load then writes a
 * text to the file and reads it. Tables of cases cover the rules for numbers, texts and folder
 * lists, and comparisons of the whole file fix the order and spelling SaveSettings writes. The
 * last tests turn to the file itself: its permissions, links to it, and the errors when it cannot
 * be written.
 */
#include "common/LoadSave.h"

#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"

#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {
namespace {

namespace fs = std::filesystem;
using fixtures::ReadBytes;
using fixtures::WriteBytes;

// The variables as a file's absence leaves them.
void ExpectDefaults(JukeboxState& state) {
    EXPECT_EQ(state.SortOrder, 0);
    EXPECT_EQ(state.TitleTemplate, "$artist \u2013 $title $comment");
    EXPECT_EQ(state.MaxVotings, 2);
    EXPECT_EQ(state.Fadeout, 1);
    EXPECT_EQ(state.SoundDevice, "");
    EXPECT_EQ(state.SoundRate, 44100);
    EXPECT_EQ(state.SoundOutput, -1);
}

class LoadSaveTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        // Neither 9 nor "old" is a default, so ExpectDefaults fails for a variable that the load
        // does not set.
        state.SortOrder = 9;
        state.TitleTemplate = "old";
        state.MaxVotings = 9;
        state.Fadeout = 9;
        state.SoundDevice = "old";
        state.SoundRate = 9;
        state.SoundOutput = 9;
        state.IncludeDirs = {"/old"};
        state.ExcludeDirs = {"/old"};
    }

    void Load(std::string_view content) {
        WriteBytes(file, std::string(content));
        LoadSettings(state, file);
    }

    fixtures::TempDir dir;
    // Built from dir, which therefore has to be declared before it.
    std::string file = dir.file("zarnu.ini");
};

TEST_F(LoadSaveTest, MissingFileGivesDefaultsAndEmptyLists) {
    LoadSettings(state, file);
    ExpectDefaults(state);
    EXPECT_TRUE(state.IncludeDirs.empty());
    EXPECT_TRUE(state.ExcludeDirs.empty());
}

TEST_F(LoadSaveTest, AFileThatCannotBeUsedGivesTheDefaultsAndIsLeftAlone) {
    // The superuser may read a file whatever its mode, which would defeat the case of the
    // unreadable file.
    ZARNU_RUN_UNPRIVILEGED();
    struct Case {
        const char* name;
        void (*make)(const std::string& file);
        const char* problem; // in the reason the window shows
        bool replacedOnSave; // by the settings the user confirms
    };
    const Case cases[] = {
        {"a folder", [](const std::string& f) { fs::create_directory(f); }, "Ordner", false},
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
         "keine gew\u00F6hnliche Datei", false},
        {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); },
         "keine gew\u00F6hnliche Datei", false},
        {"more than 1 MB",
         [](const std::string& f) {
             // The 25 bytes of settings and 1,048,576 semicolons together just pass the limit. The
             // valid folder in front must not be taken over from a file that is refused.
             WriteBytes(f, "[IncludeDirs]\nn=1\n1=/big\n" + std::string(1 << 20, ';'));
         },
         "gr\u00F6\u00DFer als 1 MB", true},
        {"not readable",
         [](const std::string& f) {
             // Mode 0200 lets the owner write but not read, so the file is there and still cannot
             // be loaded.
             WriteBytes(f, "[IncludeDirs]\nn=1\n1=/secret\n");
             ::chmod(f.c_str(), 0200);
         },
         "nicht lesbar", true},
    };
    ::alarm(20); // a FIFO that is opened for reading waits for a writer
    // The alarm spans the whole loop. Its signal ends the process by default, so a load that
    // blocks on the FIFO stops the run instead of hanging it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the values that are no defaults back, as the case before has loaded or confirmed
        // others.
        SetUp();
        c.make(file);
        struct stat before {};
        // lstat looks at the link itself; stat would describe /dev/zero.
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);
        const std::optional<std::string> problem = LoadSettings(state, file);
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        EXPECT_NE(problem->find(file), std::string::npos) << *problem;
        ExpectDefaults(state);
        EXPECT_TRUE(state.IncludeDirs.empty());
        EXPECT_TRUE(state.ExcludeDirs.empty());

        // What the library save records there does not touch it.
        SaveLibraryBuild(file, "$title", 7);
        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        // A file renamed over this one would bring another inode, and a write in place another
        // size or time.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

        // The settings the user confirms replace it, or say why they cannot.
        state.IncludeDirs = {"/confirmed"};
        if (c.replacedOnSave) {
            ::chmod(file.c_str(), 0600);
            SaveSettings(state, file);
            EXPECT_FALSE(LoadSettings(state, file).has_value());
            EXPECT_EQ(state.IncludeDirs, std::vector<std::string>{"/confirmed"});
        } else {
            EXPECT_THROW(SaveSettings(state, file), std::exception);
        }
        // Takes a folder as well as a file, and of a link just the link, not its target.
        fs::remove_all(file);
    }
    ::alarm(0);
}

TEST_F(LoadSaveTest, WritesTheSampleFileWithDefaults) {
    // With no file there yet, this replaces the fixture's values by the defaults the text below
    // expects.
    LoadSettings(state, file);
    state.IncludeDirs = {"/srv/Musik", "/mnt/Archiv"};
    state.ExcludeDirs = {"/mnt/Archiv/Hörbücher"};
    SaveSettings(state, file);
    // The folders are numbered from 1 with their count in n, and a blank line ends each section,
    // the last one included. Texts that are empty still get their key.
    EXPECT_EQ(ReadBytes(file), "[zarnu]\n"
                               "SortOrder=0\n"
                               "TitleTemplate=$artist \u2013 $title $comment\n"
                               "MaxVotings=2\n"
                               "Fadeout=1\n"
                               "SoundDevice=\n"
                               "SoundRate=44100\n"
                               "SoundOutput=-1\n"
                               "GuestVoting=0\n"
                               "GuestPort=8765\n"
                               "GuestQuorum=2\n"
                               "GuestWishes=1\n"
                               "GuestToken=\n"
                               "GuestHost=\n"
                               "Volume=100\n"
                               "Normalize=1\n"
                               "Crossfade=0\n"
                               "SnapHost=localhost\n"
                               "SnapPort=4953\n"
                               "SnapControlPort=1705\n"
                               "\n"
                               "[IncludeDirs]\n"
                               "n=2\n"
                               "1=/srv/Musik\n"
                               "2=/mnt/Archiv\n"
                               "\n"
                               "[ExcludeDirs]\n"
                               "n=1\n"
                               "1=/mnt/Archiv/Hörbücher\n"
                               "\n");
}

TEST_F(LoadSaveTest, SaveAndLoadKeepEveryValue) {
    state.SortOrder = 255;
    state.TitleTemplate = "$title ($year)";
    state.MaxVotings = -7;
    state.Fadeout = 2;
    state.SoundDevice = "ALSA: default";
    state.SoundRate = 22050;
    // Written as a difference because 2147483648 does not fit an int, so its negative would not be
    // an int constant.
    state.SoundOutput = -2147483647 - 1;
    state.Volume = 37;
    state.Normalize = false;
    state.Crossfade = 7;
    // The second folder holds an equals sign and blanks of its own; the line "2=/b = c" must be
    // split at its first equals sign.
    state.IncludeDirs = {"/a", "/b = c", "/ü"};
    state.ExcludeDirs = {};
    SaveSettings(state, file);

    InitGlobals(state);
    // InitGlobals empties the folder lists but is not what resets the settings, so this one is
    // changed by hand: the 255 below can come just from the file.
    state.SortOrder = 0;
    LoadSettings(state, file);
    EXPECT_EQ(state.SortOrder, 255);
    EXPECT_EQ(state.TitleTemplate, "$title ($year)");
    EXPECT_EQ(state.MaxVotings, -7);
    EXPECT_EQ(state.Fadeout, 2);
    EXPECT_EQ(state.SoundDevice, "ALSA: default");
    EXPECT_EQ(state.SoundRate, 22050);
    EXPECT_EQ(state.SoundOutput, -2147483647 - 1);
    EXPECT_EQ(state.Volume, 37);
    EXPECT_FALSE(state.Normalize);
    EXPECT_EQ(state.Crossfade, 7);
    EXPECT_EQ(state.IncludeDirs, (std::vector<std::string>{"/a", "/b = c", "/ü"}));
    EXPECT_TRUE(state.ExcludeDirs.empty());
}

TEST_F(LoadSaveTest, AVolumeOutsideItsRangeIsHeldAtItsEnds) {
    struct Case {
        const char* text;
        std::int32_t volume;
    };
    // A number out of range goes to the nearer end, -4 to 0 and 250 to 100, while a value that is
    // no number counts as absent and gives the default 100.
    const Case cases[] = {{"", 100},
                          {"Volume=-4\n", 0},
                          {"Volume=250\n", 100},
                          {"Volume=abc\n", 100},
                          {"Volume=63\n", 63}};
    for (const Case& c : cases) {
        Load(std::string("[zarnu]\n") + c.text);
        EXPECT_EQ(state.Volume, c.volume) << c.text;
    }
}

TEST_F(LoadSaveTest, NamesIgnoreCaseAndBlanksAroundAreIgnored) {
    // Blanks are dropped around section names, keys and values, but the one inside "/x y" belongs
    // to the path and stays.
    Load("[ZARNU]\r\nsortorder=1\r\n  MAXVOTINGS =  5  \r\n[ includedirs ]\r\nN=1\r\n1=  /x y  "
         "\r\n");
    EXPECT_EQ(state.SortOrder, 1);
    EXPECT_EQ(state.MaxVotings, 5);
    EXPECT_EQ(state.IncludeDirs, std::vector<std::string>{"/x y"});
}

TEST_F(LoadSaveTest, LineEndsLfCrLfAndCr) {
    // A lone CR ends the first line. The "\r\r\n" after Fadeout is a CR and a CRLF with an empty
    // line between them, and the last line counts although nothing ends it.
    Load("[zarnu]\rSortOrder=1\r\nMaxVotings=5\nFadeout=2\r\r\nSoundRate=8000");
    EXPECT_EQ(state.SortOrder, 1);
    EXPECT_EQ(state.MaxVotings, 5);
    EXPECT_EQ(state.Fadeout, 2);
    EXPECT_EQ(state.SoundRate, 8000);
}

TEST_F(LoadSaveTest, IntegerValues) {
    struct Case {
        const char* key;
        const char* value;
        std::int32_t expected;
    };
    // The whole value has to be a number, so "12abc" gives the default, as does a decimal outside
    // 32 bits. Hexadecimal starts with 0x, 0X or $: 0x5622 is 20480 + 1536 + 32 + 2 = 22050. It
    // may fill all 32 bits, which makes $FFFFFFFF -1, but 0x100000000 is one bit too long.
    // SortOrder and Fadeout keep the low byte: 257 gives 1, -1 gives 255 and $1FF, which is 511,
    // gives 255.
    const Case cases[] = {
        {"MaxVotings", "abc", 2},
        {"MaxVotings", "", 2},
        {"MaxVotings", "12abc", 2},
        {"MaxVotings", "1 2", 2},
        {"MaxVotings", "+3", 3},
        {"MaxVotings", "-3", -3},
        {"MaxVotings", "2147483647", 2147483647},
        {"MaxVotings", "2147483648", 2},
        {"MaxVotings", "-2147483648", -2147483647 - 1},
        {"MaxVotings", "-2147483649", 2},
        {"SoundRate", "0x5622", 22050},
        {"SoundRate", "0X5622", 22050},
        {"SoundRate", "$5622", 22050},
        {"SoundRate", "$", 44100},
        {"SoundRate", "0x", 44100},
        {"SoundRate", "0x1G", 44100},
        {"SoundRate", "0x100000000", 44100},
        {"SoundOutput", "$FFFFFFFF", -1},
        {"SoundOutput", "0x7fffffff", 2147483647},
        {"SoundOutput", "-$10", -16},
        {"SortOrder", "257", 1},
        {"SortOrder", "-1", 255},
        {"Fadeout", "$1FF", 255},
        {"Fadeout", "x", 1},
    };
    for (const Case& c : cases) {
        Load(std::string("[zarnu]\n") + c.key + "=" + c.value + "\n");
        const std::string key = c.key;
        const std::int32_t got = key == "MaxVotings"    ? state.MaxVotings
                                 : key == "SoundRate"   ? state.SoundRate
                                 : key == "SoundOutput" ? state.SoundOutput
                                 : key == "SortOrder"   ? state.SortOrder
                                                        : state.Fadeout;
        EXPECT_EQ(got, c.expected) << c.key << "=" << c.value;
    }
}

TEST_F(LoadSaveTest, TextValues) {
    // An empty value differs from a missing key: the template becomes empty, where a file without
    // the key would give the default.
    Load("[zarnu]\nTitleTemplate=\nSoundDevice=a=b\n");
    EXPECT_EQ(state.TitleTemplate, "");  // present but empty: not the default
    EXPECT_EQ(state.SoundDevice, "a=b"); // everything after the first "="

    Load("[zarnu]\nTitleTemplate=   $title   \n");
    EXPECT_EQ(state.TitleTemplate, "$title");
}

TEST_F(LoadSaveTest, FolderLists) {
    struct Case {
        const char* section;
        std::vector<std::string> expected;
    };
    // The count n limits which keys are looked up; a number without a key or with an empty value
    // is skipped, and the rest close up. Paths lose doubled and trailing slashes and "." parts, so
    // "/a/./b/." becomes "/a/b". A ".." stays, since "/a/../b" need not be "/b" if /a is a link;
    // at the root it goes, because the root is its own parent. Folders that become equal are both
    // kept.
    const Case cases[] = {
        {"n=3\n1=/a\n3=/c\n", {"/a", "/c"}},
        {"1=/a\n2=/b\n", {}},                      // no n
        {"n=2\n2=/b\n1=/a\n", {"/a", "/b"}},       // list order, not line order
        {"n=2\n1=/a\n2=/b\n3=/c\n", {"/a", "/b"}}, // keys above n are ignored
        {"n=2\n1=\n2=/b\n", {"/b"}},
        {"n=3\n01=/a\n+2=/b\n3=/c\n", {"/c"}},     // only the plain spelling counts
        {"n=2\n1=/a\n1=/z\n2=/b\n", {"/a", "/b"}}, // a repeated key keeps its first value
        {"n=-1\n1=/a\n", {}},
        {"n=abc\n1=/a\n", {}},
        {"n=0x7FFFFFFF\n1=/a\n2000000000=/b\n", {"/a", "/b"}}, // a huge n costs nothing
        {"", {}},
        // Hand-written spellings become the one the walk builds its paths in.
        {"n=4\n1=/a/\n2=//a//b\n3=/a/./b/.\n4=/a/../b\n", {"/a", "/a/b", "/a/b", "/a/../b"}},
        {"n=3\n1=/\n2=/..\n3=///\n", {"/", "/", "/"}},
    };
    for (const Case& c : cases) {
        // The same lines go under both headings, so the two lists have to follow the same rules.
        Load(std::string("[IncludeDirs]\n") + c.section + "[ExcludeDirs]\n" + c.section);
        EXPECT_EQ(state.IncludeDirs, c.expected) << c.section;
        EXPECT_EQ(state.ExcludeDirs, c.expected) << c.section;
    }
}

TEST_F(LoadSaveTest, ShorterListLeavesOldKeysThatReadersIgnore) {
    state.IncludeDirs = {"/a", "/b", "/c"};
    SaveSettings(state, file);
    state.IncludeDirs = {"/x", "/y"};
    SaveSettings(state, file);
    const std::string text = ReadBytes(file);
    // Saving rewrites the keys it has values for and takes none away, so "3=/c" stays from the
    // longer list. The count of 2 keeps it from being read.
    EXPECT_NE(text.find("[IncludeDirs]\nn=2\n1=/x\n2=/y\n3=/c\n\n"), std::string::npos) << text;
    LoadSettings(state, file);
    EXPECT_EQ(state.IncludeDirs, (std::vector<std::string>{"/x", "/y"}));
}

TEST_F(LoadSaveTest, UnknownSectionsAndKeysSurviveCommentsAndJunkDoNot) {
    // The second heading [extra] differs from [Extra] in case alone, so its key is to join the
    // first section under the first spelling. The line ahead of any section has no place to go and
    // is dropped.
    Load("before=section\n"
         "[Extra]\n"
         "; a comment\n"
         "Color=blue\n"
         "\n"
         "junk without equals sign\n"
         "[zarnu]\n"
         "Balance=7\n"
         "MaxVotings=oops\n"
         "SortOrder=1\n"
         "[extra]\n"
         "Size=3\n");
    EXPECT_EQ(state.MaxVotings, 2);
    EXPECT_EQ(state.SortOrder, 1);
    state.MaxVotings = 4;
    SaveSettings(state, file);
    // Known keys keep their place and get the new value, so MaxVotings stays between Balance and
    // SortOrder; keys the file did not have follow in the usual order.
    EXPECT_EQ(ReadBytes(file), "[Extra]\n"
                               "Color=blue\n"
                               "Size=3\n"
                               "\n"
                               "[zarnu]\n"
                               "Balance=7\n"
                               "MaxVotings=4\n"
                               "SortOrder=1\n"
                               "TitleTemplate=$artist \u2013 $title $comment\n"
                               "Fadeout=1\n"
                               "SoundDevice=\n"
                               "SoundRate=44100\n"
                               "SoundOutput=-1\n"
                               "GuestVoting=0\n"
                               "GuestPort=8765\n"
                               "GuestQuorum=2\n"
                               "GuestWishes=1\n"
                               "GuestToken=\n"
                               "GuestHost=\n"
                               "Volume=100\n"
                               "Normalize=1\n"
                               "Crossfade=0\n"
                               "SnapHost=localhost\n"
                               "SnapPort=4953\n"
                               "SnapControlPort=1705\n"
                               "\n"
                               "[IncludeDirs]\n"
                               "n=0\n"
                               "\n"
                               "[ExcludeDirs]\n"
                               "n=0\n"
                               "\n");
}

TEST_F(LoadSaveTest, WindowsFileIsReadAsCodePage1252) {
    // The bytes 96, F6 and FC do not form valid UTF-8 here, so the text is decoded as code page
    // 1252 in spite of the byte order mark, giving an en dash, ö and ü. The literal is split after
    // \xFC because the "c" that follows would count as another hex digit.
    Load("\xEF\xBB\xBF[zarnu]\r\nTitleTemplate=$artist \x96 $title\r\n"
         "[IncludeDirs]\r\nn=1\r\n1=E:\\Archiv\\H\xF6rb\xFC"
         "cher\r\n");
    EXPECT_EQ(state.TitleTemplate, "$artist \u2013 $title");
    // Backslashes are ordinary characters here, so the path rules leave this folder as it is.
    EXPECT_EQ(state.IncludeDirs, std::vector<std::string>{"E:\\Archiv\\Hörbücher"});

    SaveSettings(state, file); // and written back as UTF-8
    EXPECT_NE(ReadBytes(file).find("1=E:\\Archiv\\Hörbücher\n"), std::string::npos);
}

TEST_F(LoadSaveTest, Utf8ByteOrderMarkIsSkipped) {
    // Were the mark taken as part of the first line, the heading would not be recognised and
    // SortOrder would stay at its default 0.
    Load("\xEF\xBB\xBF[zarnu]\nSortOrder=1\n");
    EXPECT_EQ(state.SortOrder, 1);
}

TEST_F(LoadSaveTest, LineBreakInAValueCannotAddLines) {
    // Written as it is, this folder would add a second [zarnu] heading and a MaxVotings line to
    // the file. Each line break becomes a blank instead, and the value stays on one line.
    state.IncludeDirs = {"/a\n[zarnu]\nMaxVotings=99"};
    state.MaxVotings = 3;
    SaveSettings(state, file);
    LoadSettings(state, file);
    EXPECT_EQ(state.MaxVotings, 3);
    ASSERT_EQ(state.IncludeDirs.size(), 1u);
    EXPECT_EQ(state.IncludeDirs[0], "/a [zarnu] MaxVotings=99");
}

TEST_F(LoadSaveTest, SaveReplacesTheFileAndKeepsItsPermissions) {
    WriteBytes(file, "[zarnu]\nSortOrder=1\n");
    ::chmod(file.c_str(), 0640);
    SaveSettings(state, file);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask 07777 leaves out the file type bits and keeps the permissions. A new file renamed
    // into place would have its own mode unless the old one is carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the file itself remains: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(LoadSaveTest, SaveThroughALinkReplacesItsTarget) {
    const std::string target = dir.file("real.ini");
    WriteBytes(target, "[zarnu]\nSortOrder=1\n");
    fs::create_symlink(target, file);
    state.MaxVotings = 6;
    SaveSettings(state, file);
    // A rename onto the link's own path would turn the link into a plain file and leave real.ini
    // with the old settings, so the link has to be followed first.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_NE(ReadBytes(target).find("MaxVotings=6\n"), std::string::npos);
}

TEST_F(LoadSaveTest, WriteFailureNamesTheFileAndTheReason) {
    const std::string missing = dir.file("no-such-folder/zarnu.ini");
    try {
        // The folder does not exist and saving does not create it. FAIL is reached when no error
        // is thrown; an exception of another type also fails the test.
        SaveSettings(state, missing);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + missing + ": No such file or directory");
    }
}

TEST_F(LoadSaveTest, ReadOnlyFileIsNotReplaced) {
    ZARNU_RUN_UNPRIVILEGED();
    WriteBytes(file, "[zarnu]\nSortOrder=1\n");
    ::chmod(file.c_str(), 0444);
    // Renaming over a file needs write permission for the folder, not for the file, so mode 0444
    // alone would not stop the replacement. The save has to respect it by itself.
    EXPECT_THROW(SaveSettings(state, file), std::runtime_error);
    EXPECT_EQ(ReadBytes(file), "[zarnu]\nSortOrder=1\n");
}

TEST_F(LoadSaveTest, ReadOnlyFolderReportsAndKeepsTheOldFile) {
    ZARNU_RUN_UNPRIVILEGED();
    WriteBytes(file, "[zarnu]\nSortOrder=1\n");
    ::chmod(dir.path().c_str(), 0555);
    // Mode 0555 lets no new entry into the folder, so a temporary file cannot be made there,
    // although the settings file itself is writable. The mode is set back afterwards so that the
    // folder's entries can be removed.
    EXPECT_THROW(SaveSettings(state, file), std::runtime_error);
    ::chmod(dir.path().c_str(), 0755);
    // A save that fails must leave the old content whole, not cut short or half written.
    EXPECT_EQ(ReadBytes(file), "[zarnu]\nSortOrder=1\n");
}

} // namespace
} // namespace zarnu
