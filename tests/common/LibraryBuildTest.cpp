/*
 * Checks the record in the settings file of the title template and reader number the library was
 * read with. SaveLibraryBuild writes it, LoadSettings brings it back as MainPlaylistBuild, and an
 * AutoSave writes it along with the library. The tests mix these calls with SaveSettings on one
 * file, to show that settings and record do not overwrite each other.
 */
#include "common/AutoSave.h"
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zarnu {
namespace {

using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;

class LibraryBuildTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override { InitGlobals(state); }
    void TearDown() override { InitGlobals(state); }

    std::optional<LibraryBuild> Loaded() {
        // Reads the file into state again, so settings checked after this call come from disk, and
        // a MainPlaylistBuild set by hand is overwritten.
        LoadSettings(state, ini);
        return state.MainPlaylistBuild;
    }

    TempDir dir;
    std::string ini = dir.file("zarnu.ini");
};

TEST_F(LibraryBuildTest, OnlyACompleteLibrarySectionTellsWhatTheLibraryWasReadWith) {
    struct Case {
        const char* text;
        std::optional<LibraryBuild> expected;
    };
    // Both keys are needed and the reader must be a number, but section and key names ignore case
    // and the keys may come in either order. An empty template counts as present.
    const Case cases[] = {
        {"[zarnu]\nTitleTemplate=$title\n", std::nullopt},
        {"[Library]\nTemplate=$title\n", std::nullopt},
        {"[Library]\nReader=2\n", std::nullopt},
        {"[Library]\nTemplate=$title\nReader=zwei\n", std::nullopt},
        {"[library]\nreader=2\ntemplate=$artist - $title\n", LibraryBuild{"$artist - $title", 2}},
        {"[Library]\nTemplate=\nReader=7\n", LibraryBuild{"", 7}},
    };
    for (const Case& c : cases) {
        // A value from before, so that a load which leaves the field alone fails the cases that
        // expect nothing.
        state.MainPlaylistBuild = LibraryBuild{"vorher", 1};
        LoadSettingsFromText(state, c.text);
        EXPECT_EQ(state.MainPlaylistBuild, c.expected) << c.text;
    }
}

TEST_F(LibraryBuildTest, TheRecordAndTheSettingsKeepEachOther) {
    WriteBytes(ini, "[zarnu]\nTitleTemplate=$title\nMaxVotings=5\n[Fremd]\na=b\n");
    SaveLibraryBuild(ini, "$title", 2);
    EXPECT_EQ(Loaded(), (LibraryBuild{"$title", 2}));
    EXPECT_EQ(state.TitleTemplate, "$title");
    EXPECT_EQ(state.MaxVotings, 5);

    state.MaxVotings = 3;
    // The template for future reads now differs from the one the library was read with; saving the
    // settings must leave the record at "$title".
    state.TitleTemplate = "$album";
    SaveSettings(state, ini);
    EXPECT_EQ(Loaded(), (LibraryBuild{"$title", 2})) << "the settings do not speak for the library";
    EXPECT_EQ(state.MaxVotings, 3);
    EXPECT_NE(ReadBytes(ini).find("[Fremd]\na=b\n"), std::string::npos);

    const std::string before = ReadBytes(ini);
    SaveLibraryBuild(ini, "$title", 2);
    // Recording the same values again leaves the file the same byte for byte.
    EXPECT_EQ(ReadBytes(ini), before);
    SaveLibraryBuild(ini, "$album", 3);
    EXPECT_EQ(Loaded(), (LibraryBuild{"$album", 3}));
    EXPECT_EQ(state.MaxVotings, 3);
}

TEST_F(LibraryBuildTest, ATemplateTheFileChangesIsRecordedAsReadByNoRules) {
    // Blanks at the ends are trimmed on loading and a line break cannot stand in a value, so these
    // templates would not come back as they were. Reader 0 marks such a record.
    for (const char* titleTemplate : {"$title ", " $title", "$artist\n$title"}) {
        SaveLibraryBuild(ini, titleTemplate, 2);
        const std::optional<LibraryBuild> loaded = Loaded();
        ASSERT_TRUE(loaded.has_value()) << titleTemplate;
        EXPECT_EQ(loaded->reader, 0) << titleTemplate;
    }
}

TEST_F(LibraryBuildTest, ConfigFileBesideTheLibraryFile) {
    EXPECT_EQ(ConfigFileBeside("zarnu.pl"), "zarnu.ini");
    EXPECT_EQ(ConfigFileBeside("/home/party/zarnu.pl"), "/home/party/zarnu.ini");
    EXPECT_EQ(ConfigFileBeside("/zarnu.pl"), "/zarnu.ini");
}

TEST_F(LibraryBuildTest, EverySaveOfTheLibraryRecordsWhatItWasReadWithOnceItIsWritten) {
    WriteBytes(ini, "[zarnu]\nMaxVotings=4\n[Library]\nTemplate=alt\nReader=1\n");
    state.MainPlaylist = std::make_unique<TPlaylist>();
    state.MainPlaylistBuild = LibraryBuild{"$title", 2};
    {
        AutoSave save(state, dir.file("zarnu.pl"));
        save.RebuildDone();
        save.Flush();
        // A library without titles still gives a file with content.
        EXPECT_FALSE(ReadBytes(dir.file("zarnu.pl")).empty());
        EXPECT_EQ(Loaded(), (LibraryBuild{"$title", 2})) << "in the background";
    }
    state.MainPlaylist = std::make_unique<TPlaylist>();
    // Set again because Loaded() has just replaced it with the record from the file.
    state.MainPlaylistBuild = LibraryBuild{"$album", 3};
    {
        AutoSave save(state, dir.file("zarnu.pl"));
        EXPECT_TRUE(save.SaveNow());
        EXPECT_EQ(Loaded(), (LibraryBuild{"$album", 3})) << "at exit";
        EXPECT_EQ(state.MaxVotings, 4);
    }

    // A library file that cannot be written leaves the record as it was.
    std::filesystem::remove(dir.file("zarnu.pl"));
    std::filesystem::create_directory(dir.file("zarnu.pl"));
    state.MainPlaylist = std::make_unique<TPlaylist>();
    state.MainPlaylistBuild = LibraryBuild{"$year", 4};
    AutoSave save(state, dir.file("zarnu.pl"));
    // Both ways of saving fail on the folder, and the record for "$year" must not get ahead of a
    // library that was not written.
    EXPECT_FALSE(save.SaveNow());
    save.RebuildDone();
    save.Flush();
    EXPECT_EQ(Loaded(), (LibraryBuild{"$album", 3}));
}

} // namespace
} // namespace zarnu
