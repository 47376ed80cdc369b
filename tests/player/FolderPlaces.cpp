// The folder chooser's places, its listing of folders and the typed path.
#include "player/FolderPlaces.h"
#include "fixtures/Fixtures.h"
#include "support/UserFoldersFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace zarnu;
using test::UserFoldersTest;
namespace fs = std::filesystem;

// Pins three rules of MediaFolders: a folder named like the user is replaced by its children, so
// media/alice itself is missing from the result; hidden folders and plain files are left out; a
// root that does not exist adds nothing and does not spoil the others.
TEST_F(UserFoldersTest, MediaFoldersAreTheFoldersInEachRootAndTheUsersOwn) {
    const fs::path media = fs::path(dir.path()) / "media";
    const fs::path mnt = fs::path(dir.path()) / "mnt";
    for (const fs::path& folder : {media / "stick", media / "alice" / "USB", media / "alice" / "CD",
                                   media / ".hidden", media / "Bob", mnt / "nas"})
        fs::create_directories(folder);
    fixtures::WriteBytes((media / "readme.txt").string(), "x");
    const std::vector<std::string> found = MediaFolders(
        {media.string(), (fs::path(dir.path()) / "gone").string(), mnt.string()}, "alice");
    // The order ignores case: by bytes, Bob would come before alice/CD. The folders are created in
    // another order, so the creation order cannot pass by chance.
    EXPECT_EQ(found,
              (std::vector<std::string>{(media / "alice/CD").string(),
                                        (media / "alice/USB").string(), (media / "Bob").string(),
                                        (media / "stick").string(), (mnt / "nas").string()}));
    EXPECT_EQ(DefaultMediaRoots("alice"),
              (std::vector<std::string>{"/media", "/run/media/alice", "/mnt"}));
}

TEST_F(UserFoldersTest, SubfoldersAreFoldersAndLinksToFoldersSortedByName) {
    const fs::path top = fs::path(dir.path()) / "top";
    for (const char* name : {"beta", "Alpha", ".versteckt", "gamma"})
        fs::create_directories(top / name);
    // The result lists this link under its own name, Verweis, next to its target gamma.
    fs::create_directory_symlink(top / "gamma", top / "Verweis");
    fixtures::WriteBytes((top / "datei.mp3").string(), "x");
    fs::create_symlink(top / "datei.mp3", top / "Dateiverweis");
    // No folder weg is ever made, so this link leads nowhere and must be dropped, like the link to
    // a file above.
    fs::create_directory_symlink(top / "weg", top / "kaputt");
    // Hidden folders stay in this list, unlike in MediaFolders. Case is ignored again: by bytes,
    // Verweis would come before beta.
    EXPECT_EQ(SubfolderNames(top.string()),
              (std::vector<std::string>{".versteckt", "Alpha", "beta", "gamma", "Verweis"}));
    EXPECT_TRUE(SubfolderNames((top / "gibt-es-nicht").string()).empty());
    EXPECT_FALSE(SubfolderNames("/").empty());
}

TEST_F(UserFoldersTest, ChooserPlacesAreHomeMusicMediaThenRoot) {
    const std::string music = Folder("Musik");
    Settings("XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    const std::vector<FolderPlace> places = ChooserPlaces();
    // Home, music and root are certain; the number of media folders depends on the machine running
    // the test. An assertion, because places[1] is read below.
    ASSERT_GE(places.size(), 3u);
    EXPECT_EQ(places.front().kind, FolderPlace::Kind::Home);
    EXPECT_EQ(places.front().path, home.string());
    EXPECT_EQ(places[1].kind, FolderPlace::Kind::Music);
    EXPECT_EQ(places[1].path, music);
    EXPECT_EQ(places[1].name, "Musik");
    // Checks whatever lies between music and root. With exactly 3 places, i = 2 fails 2 + 1 < 3
    // and nothing is checked.
    for (std::size_t i = 2; i + 1 < places.size(); ++i)
        EXPECT_EQ(places[i].kind, FolderPlace::Kind::Media) << places[i].path;
    EXPECT_EQ(places.back().kind, FolderPlace::Kind::Root);
    EXPECT_EQ(places.back().path, "/");

    // A music folder set to home is switched off, and a home of "/" is the root alone.
    const auto kinds = [] {
        // Each call asks ChooserPlaces afresh, so it sees the settings and HOME as they stand at
        // that moment.
        std::vector<FolderPlace::Kind> found;
        for (const FolderPlace& place : ChooserPlaces())
            found.push_back(place.kind);
        return found;
    };
    const auto has = [](const std::vector<FolderPlace::Kind>& found, FolderPlace::Kind kind) {
        return std::count(found.begin(), found.end(), kind);
    };
    Settings("XDG_MUSIC_DIR=\"$HOME\"\n");
    EXPECT_EQ(has(kinds(), FolderPlace::Kind::Music), 0);
    EXPECT_EQ(has(kinds(), FolderPlace::Kind::Home), 1);
    setenv("HOME", "/", 1);
    EXPECT_EQ(has(kinds(), FolderPlace::Kind::Home), 0);
    EXPECT_EQ(has(kinds(), FolderPlace::Kind::Root), 1);
}

TEST_F(UserFoldersTest, TypedFolderTakesHomeTildeBlanksAndSpellings) {
    const std::string music = Folder("Musik");
    // The blanks belong to the name, so a case below can show that trimming does not lose such a
    // folder.
    Folder(" Rand ");
    fixtures::WriteBytes(home.string() + "/datei.mp3", "x");
    struct Case {
        std::string typed;
        std::optional<std::string> folder;
    };
    // An empty optional means the text is refused. The fourth case sheds outer blanks, the doubled
    // slash, the dot and the line break; a tilde counts as home only alone or before a slash, so
    // ~Musik is refused.
    const Case cases[] = {
        {music, music},
        {"~/Musik", music},
        {"~", home.string()},
        {"  " + home.string() + "//Musik/./\n", music},
        {home.string() + "/ Rand ", home.string() + "/ Rand "}, // blanks in the name itself
        {"Musik", std::nullopt},                                // relative
        {"~Musik", std::nullopt},
        {home.string() + "/datei.mp3", std::nullopt},
        {home.string() + "/gibt-es-nicht", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedFolder(c.typed), c.folder) << '"' << c.typed << '"';
}
