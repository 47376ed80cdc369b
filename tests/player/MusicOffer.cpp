// The look for audio in the music folder, and adding a folder in one click.
#include "player/MusicOffer.h"
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "support/FakeSettingsHost.h"
#include "support/SettingsState.h"
#include "support/UserFoldersFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

using namespace zarnu;
using test::UserFoldersTest;
namespace fs = std::filesystem;

namespace {

// Builds a tree below top from relative names. A trailing '/' asks for a folder, as in "c/";
// anything else becomes a one-byte file, and "a/liste.txt" gets its folder a first. A name must
// not be empty, since back() reads its last character.
void Make(const fs::path& top, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        if (file.back() == '/') {
            fs::create_directories(top / file);
        } else {
            fs::create_directories((top / file).parent_path());
            fixtures::WriteBytes((top / file).string(), "x");
        }
    }
}

} // namespace

TEST_F(UserFoldersTest, TheLookFindsAudioWithinItsLimits) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        // Depth first, then the number of entries looked at. With {2, 1000}, "1/2/lied.wav" lies
        // two folders down and is found, while "1/2/3/lied.wav" is one too deep. With {6, 3}, the
        // top holds four entries already, one over the limit.
        AudioLookLimits limits;
        bool holds;
    };
    // Empty braces for the limits take the defaults of AudioLookLimits, so those rows test the
    // names alone.
    const Case cases[] = {
        {"empty", {}, {}, false},
        {"other files only", {"a/liste.txt", "b/bild.jpg", "c/"}, {}, false},
        {"a folder named like audio", {"lied.mp3/"}, {}, false},
        {"an album below an artist", {"Künstler/Album/01.ogg"}, {}, true},
        {"capital extension", {"LIED.MP3"}, {}, true},
        {"each extension", {"x.mp2"}, {}, true},
        {"below the depth limit", {"1/2/3/lied.wav"}, {2, 1000}, false},
        {"at the depth limit", {"1/2/lied.wav"}, {2, 1000}, true},
        {"past the entry limit", {"a.txt", "b.txt", "c.txt", "z/lied.wma"}, {6, 3}, false},
    };
    for (const Case& c : cases) {
        // A folder per case, named after it, keeps the audio file of one row out of the look of
        // the next.
        const fs::path top = fs::path(dir.path()) / "look" / c.what;
        fs::create_directories(top);
        Make(top, c.files);
        EXPECT_EQ(HoldsAudioFile(top.string(), c.limits), c.holds) << c.what;
    }
    // A folder that does not exist counts as one without audio and raises no error.
    EXPECT_FALSE(HoldsAudioFile((fs::path(dir.path()) / "gibt-es-nicht").string()));
}

TEST_F(UserFoldersTest, TheLookEndsOnALinkLoopAndWhenStopped) {
    const fs::path top = fs::path(dir.path()) / "loop";
    fs::create_directories(top / "a");
    fs::create_directory_symlink(top, top / "a" / "zurück");
    // The link leads back to the top and there is no audio yet, so the look has to exhaust the
    // tree and still come back.
    EXPECT_FALSE(HoldsAudioFile(top.string()));
    Make(top, {"a/lied.ogg"});
    const std::atomic<bool> stop{true};
    // The flag is set before the call, so the answer is false although a/lied.ogg exists. False
    // therefore means "none found so far", not "none there".
    EXPECT_FALSE(HoldsAudioFile(top.string(), {}, &stop));
    EXPECT_TRUE(HoldsAudioFile(top.string()));
}

TEST_F(UserFoldersTest, TheOfferIsTheMusicFolderWhileTheIncludeListLacksIt) {
    JukeboxState state;
    const std::string music = Folder("Musik");
    test::UseSettings(state);
    Settings("XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    state.IncludeDirs.clear();
    EXPECT_EQ(OfferedMusicFolder(state), music);
    // A folder below the home is shown with ~, any other with its full path.
    EXPECT_EQ(MusicOfferText(music), "Musik aus ~/Musik spielen");
    EXPECT_EQ(MusicOfferText("/srv/Musik"), "Musik aus /srv/Musik spielen");
    state.IncludeDirs = {music + "/"}; // the same folder, spelt otherwise
    EXPECT_EQ(OfferedMusicFolder(state), "");
    state.IncludeDirs.clear();
    // No folder Weg is made in this test, and a configured folder that is missing is not offered.
    Settings("XDG_MUSIC_DIR=\"$HOME/Weg\"\n");
    EXPECT_EQ(OfferedMusicFolder(state), "");
    Settings("XDG_MUSIC_DIR=\"$HOME\"\n");
    EXPECT_EQ(OfferedMusicFolder(state), "") << "home is no music folder";
}

TEST_F(UserFoldersTest, AddingAFolderRebuildsStartsATitleAndSavesTheSettings) {
    JukeboxState state;
    test::UseSettings(state);
    state.IncludeDirs.clear();
    test::FakeSettingsHost host{state};
    std::vector<std::string> atRebuild;
    // Copies the include list at the moment of the rebuild, which shows that the folder was
    // entered before the walk and not after it.
    host.onRebuild = [&] { atRebuild = state.IncludeDirs; };
    const std::string config = dir.file("zarnu.ini");
    // Doubled and trailing slashes are dropped: "/srv//Musik/" is listed as "/srv/Musik".
    const TakeOverResult added = AddIncludeFolder(state, "/srv//Musik/", host, config);
    EXPECT_TRUE(added.rebuilt);
    EXPECT_FALSE(added.saveError);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"RebuildLibrary", "PlayNext"}));
    EXPECT_EQ(atRebuild, std::vector<std::string>{"/srv/Musik"});
    // Cleared so that the folder can only come back from the settings file.
    state.IncludeDirs.clear();
    LoadSettings(state, config);
    EXPECT_EQ(state.IncludeDirs, std::vector<std::string>{"/srv/Musik"});
    EXPECT_EQ(state.TitleTemplate, "$artist - $title")
        << "the other settings are written as they are";

    // Once listed, a second click adds nothing.
    host.calls.clear();
    EXPECT_FALSE(AddIncludeFolder(state, "/srv/Musik", host, config).rebuilt);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(state.IncludeDirs, std::vector<std::string>{"/srv/Musik"});

    // A settings file that cannot be written is told; the folder plays all the same.
    state.IncludeDirs.clear();
    // The folder nix is not created, so the write fails after the rebuild has been asked for.
    const TakeOverResult failed =
        AddIncludeFolder(state, "/srv/Musik", host, dir.file("nix/zarnu.ini"));
    EXPECT_TRUE(failed.rebuilt);
    ASSERT_TRUE(failed.saveError);
    EXPECT_NE(failed.saveError->find("nix/zarnu.ini"), std::string::npos) << *failed.saveError;
}
