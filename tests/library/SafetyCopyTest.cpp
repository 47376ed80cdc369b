// The copy that stands in for a library file cut short while written in place.
#include "library/SafetyCopy.h"
#include "library/Playlist.h"

#include "fixtures/Fixtures.h"
#include "library/TestItems.h"
#include "support/ScopedEnv.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace zarnu {
namespace {

namespace fs = std::filesystem;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;
using test::MakeItem;

TPlaylist Library(int titles) {
    TPlaylist list;
    for (int i = 0; i < titles; ++i)
        list.AddItem(MakeItem("/music/" + std::to_string(i) + ".mp3"));
    return list;
}

class SafetyCopyTest : public ::testing::Test {
  protected:
    // Must be declared before stateHome, which reads its path while being built; destroyed in
    // reverse order, the folder also outlives stateHome.
    TempDir state;
    test::ScopedEnv stateHome{"XDG_STATE_HOME", state.path()};
    TempDir dir;
};

TEST_F(SafetyCopyTest, ASaveInPlaceKeepsTheNewContentWholeFirstAndAWholeSaveDropsIt) {
    // Root may write whatever the permission bits say, so the read-only folder below would not
    // force a write in place.
    ZARNU_RUN_UNPRIVILEGED();
    const std::string file = dir.file("zarnu.pl");
    WriteBytes(file, Library(1).SaveToData());
    ::chmod(dir.path().c_str(), 0555);
    // With mode 0555 the folder takes no new file, so the library cannot be swapped for a freshly
    // written one; the existing file can still be overwritten.
    const std::string data = Library(30).SaveToData();
    Library(30).SaveToFile(file);
    EXPECT_TRUE(ReadBytes(file) == data);
    EXPECT_TRUE(ReadBytes(SafetyCopyPath(file)) == data);
    struct stat st {};
    ASSERT_EQ(::stat(state.file("zarnu").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a state folder is the user's own";

    // Replaced whole, the file needs no copy: an older one must not stand in later.
    ::chmod(dir.path().c_str(), 0755);
    Library(2).SaveToFile(file);
    EXPECT_FALSE(fs::exists(SafetyCopyPath(file)));
}

TEST_F(SafetyCopyTest, TheCopyStandsInOnlyForAFileCutShort) {
    const std::string file = dir.file("zarnu.pl");
    const std::string whole = Library(30).SaveToData();
    // The result of WriteSafetyCopy is true on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(WriteSafetyCopy(file, whole));
    std::string countTooHigh = Library(8).SaveToData();
    // The count leads the data, so it now claims nine entries where eight follow.
    countTooHigh[0] = 9;
    struct Case {
        std::string what;
        std::string content;
        std::int32_t titles;
        bool fromCopy;
    };
    const Case cases[] = {
        {"empty", "", 30, true},
        {"cut inside the count", whole.substr(0, 3), 30, true},
        {"cut inside an entry", whole.substr(0, whole.size() / 2), 30, true},
        {"cut after an entry", whole.substr(0, whole.size() - 28), 30, true},
        {"whole", Library(2).SaveToData(), 2, false},
        // Damaged but holding more than the copy: the copy is older.
        {"damaged and larger", Library(40).SaveToData().substr(0, 3000), 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file, c.content);
        TPlaylist list;
        list.LoadFromFile(file);
        EXPECT_EQ(list.LoadedSafetyCopy(), c.fromCopy);
        // 40 marks the damaged file, whose exact number of loaded titles is left open; more than
        // the copy's 30 is enough.
        if (c.titles != 40) {
            EXPECT_EQ(list.Count(), c.titles);
        } else {
            EXPECT_GT(list.Count(), 30);
        }
        // This is the thirtieth title: absent from the library of 2, present in the other cases.
        EXPECT_EQ(list.FindItem("/music/29.mp3") >= 0, c.titles >= 30);
    }
    // A damaged copy stands in for nothing.
    ASSERT_FALSE(WriteSafetyCopy(file, countTooHigh));
    WriteBytes(file, "");
    TPlaylist list;
    list.LoadFromFile(file);
    EXPECT_FALSE(list.LoadedSafetyCopy());
    // The refused copy adds nothing, not even its eight whole entries.
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(SafetyCopyTest, EachLibraryFileHasACopyOfItsOwn) {
    TempDir other;
    WriteBytes(dir.file("zarnu.pl"), "");
    WriteBytes(other.file("zarnu.pl"), "");
    // The copy's name follows the resolved path: a link shares its target's copy, while an equal
    // file name in another folder gets its own.
    fs::create_symlink(dir.file("zarnu.pl"), other.file("link.pl"));
    const std::string copy = SafetyCopyPath(dir.file("zarnu.pl"));
    EXPECT_TRUE(copy.starts_with(state.file("zarnu/"))) << copy;
    EXPECT_NE(SafetyCopyPath(other.file("zarnu.pl")), copy);
    EXPECT_EQ(SafetyCopyPath(other.file("link.pl")), copy);
    {
        // A relative XDG_STATE_HOME is passed over, and .local/state below HOME is used.
        const test::ScopedEnv relative("XDG_STATE_HOME", "relative/state");
        const test::ScopedEnv home("HOME", other.path());
        EXPECT_TRUE(SafetyCopyPath(dir.file("zarnu.pl"))
                        .starts_with(other.file(".local/state/zarnu/library-")));
    }
    {
        const test::ScopedEnv noState("XDG_STATE_HOME", "");
        const test::ScopedEnv noHome("HOME", "");
        // With neither variable to build on, the path is empty and writing reports failure.
        EXPECT_EQ(SafetyCopyPath(dir.file("zarnu.pl")), "");
        EXPECT_TRUE(WriteSafetyCopy(dir.file("zarnu.pl"), "x"));
    }
}

} // namespace
} // namespace zarnu
