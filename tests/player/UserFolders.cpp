// The lookup of the user's folders and of the folder the chooser starts at.
#include "player/UserFolders.h"
#include "fixtures/Fixtures.h"
#include "support/UserFoldersFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zarnu;
using test::UserFoldersTest;
namespace fs = std::filesystem;

// UserFolder takes a key and returns the folder its line names, or an empty string when there is
// no usable one. Each line below exercises one rule of that reading, and the table gives its
// result.
TEST_F(UserFoldersTest, ReadsTheEntriesOfTheUserFolderSettings) {
    // The file holds a comment line, an entry with leading blanks, a path ending in a slash,
    // escaped quotes inside a value and a value without quotes. "/srv/Dokumente/" must come back
    // as "/srv/Dokumente", without its last slash.
    Settings("# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
             "  XDG_DOCUMENTS_DIR=\"/srv/Dokumente/\"\n"
             "XDG_VIDEOS_DIR=\"$HOME/My \\\"Videos\\\"\"\n"
             "XDG_PICTURES_DIR=Bilder\n"
             "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n");
    struct Case {
        const char* key;
        std::string folder;
    };
    const Case cases[] = {
        {"XDG_MUSIC_DIR", home.string() + "/Musik"},
        {"XDG_DOCUMENTS_DIR", "/srv/Dokumente"},
        {"XDG_VIDEOS_DIR", home.string() + "/My \"Videos\""},
        {"XDG_PICTURES_DIR", ""},    // neither $HOME nor an absolute path
        {"XDG_PUBLICSHARE_DIR", ""}, // the home folder switches a folder off
        {"XDG_TEMPLATES_DIR", ""},   // missing
        {"XDG_MUSIC", ""},           // only whole keys
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserFolder(c.key), c.folder) << c.key;
    }
}

TEST_F(UserFoldersTest, DefaultConfigurationFolderIsBelowHome) {
    // configHome holds no user-dirs.dirs in this test, so "/M" can only come from the file below
    // home/.config, first with the variable unset and then with a relative value.
    unsetenv("XDG_CONFIG_HOME");
    fixtures::WriteBytes((home / ".config/user-dirs.dirs").string(), "XDG_MUSIC_DIR=\"$HOME/M\"\n");
    EXPECT_EQ(UserFolder("XDG_MUSIC_DIR"), home.string() + "/M");
    setenv("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored
    EXPECT_EQ(UserFolder("XDG_MUSIC_DIR"), home.string() + "/M");
}

TEST_F(UserFoldersTest, StartFolderIsMusicThenDocumentsIfItExistsElseHome) {
    const std::string music = Folder("Musik");
    const std::string documents = Folder("Dokumente");
    struct Case {
        const char* settings;
        std::string start;
    };
    // Only Musik and Dokumente exist below home; Weg is not created, so a row naming it shows what
    // happens when a set folder is gone.
    const Case cases[] = {
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", music},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", documents},
        {"XDG_MUSIC_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", documents},
        // A music folder that is set but gone does not fall back to the documents.
        {"XDG_MUSIC_DIR=\"$HOME/Weg\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home.string()},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Weg\"\n", home.string()},
        {"", home.string()},
    };
    for (const Case& c : cases) {
        Settings(c.settings);
        EXPECT_EQ(PreferredStartFolder(), c.start) << c.settings;
    }
    // A missing settings file counts like an empty one.
    fs::remove(configHome / "user-dirs.dirs");
    EXPECT_EQ(PreferredStartFolder(), home.string());
    // Without a home folder there is nothing to start at.
    fs::remove_all(home);
    // HOME still names the removed folder here, so the empty result shows that the folder itself
    // is checked, not just the variable.
    EXPECT_EQ(PreferredStartFolder(), "");
}

TEST_F(UserFoldersTest, MusicFolderIsTheSetOneWhenItExists) {
    Settings("XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    // The entry is set, but Musik is not created until the next line.
    EXPECT_EQ(MusicFolder(), "");
    const std::string music = Folder("Musik");
    EXPECT_EQ(MusicFolder(), music);
    // Musik still exists but is now the documents folder: unlike PreferredStartFolder, MusicFolder
    // does not fall back to it.
    Settings("XDG_DOCUMENTS_DIR=\"$HOME/Musik\"\n");
    EXPECT_EQ(MusicFolder(), "");
}

TEST_F(UserFoldersTest, PathsBelowHomeAreWrittenWithATilde) {
    const std::string h = home.string();
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {h + "/Musik", "~/Musik"},
        {h, "~"},
        {h + "x/Musik", h + "x/Musik"}, // another folder that starts alike
        {"/srv/musik", "/srv/musik"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithHomeAsTilde(c.path), c.shown) << c.path;
    // With "/" as home every absolute path lies below it, yet paths must stay as they are.
    // TearDown puts the real HOME back.
    setenv("HOME", "/", 1);
    EXPECT_EQ(WithHomeAsTilde("/srv/musik"), "/srv/musik");
}
