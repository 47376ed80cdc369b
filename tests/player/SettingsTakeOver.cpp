// Taking the settings dialog's edits over, without a window: the order of the
// steps, what counts as a change, the rate check and a failed write.
#include "player/SettingsTakeOver.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "support/FakeSettingsHost.h"
#include "support/SettingsState.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zarnu;
using Calls = std::vector<std::string>;

namespace {

class TakeOverTest : public testing::Test {
  protected:
    void SetUp() override {
        test::UseSettings();
        test::FakeSettingsHost::StartSilentSound();
        config = dir.file("zarnu.ini");
    }
    void TearDown() override {
        test::DropTitles();
        FSOUND_Close();
    }

    // The edits of a dialog opened on the current settings and left alone.
    static SettingsEdits Unchanged() {
        SettingsEdits edits;
        edits.includeDirs = IncludeDirs;
        edits.excludeDirs = ExcludeDirs;
        edits.titleTemplate = TitleTemplate;
        edits.maxVotings = MaxVotings;
        edits.fadeout = Fadeout;
        edits.soundDevice = "shown device";
        edits.rateText = "44100";
        edits.outputCode = 0;
        edits.guestVoting = GuestVoting;
        edits.guestPort = GuestPort;
        edits.guestQuorum = GuestQuorum;
        edits.guestWishes = GuestWishesOn;
        edits.guestHost = GuestHost;
        edits.guestToken = GuestToken;
        return edits;
    }

    fixtures::TempDir dir;
    std::string config;
    test::FakeSettingsHost host;
};

} // namespace

TEST(ParseSoundRate, AcceptsWholeNumbersFrom8000To65536) {
    struct Case {
        const char* text;
        std::int32_t rate;
    };
    const Case cases[] = {
        {"8000", 8000},   {"7999", 44100},     {"65536", 65536},       {"65537", 44100},
        {"48000", 48000}, {"96000", 44100},    {"junk", 44100},        {"", 44100},
        {"4800O", 44100}, {"48000 Hz", 44100}, {" 32000 ", 32000},     {"+24000", 24000},
        {"-8000", 44100}, {"+-8000", 44100},   {"99999999999", 44100}, {"0x1F40", 44100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSoundRate(c.text), c.rate) << '"' << c.text << '"';
    }
}

TEST_F(TakeOverTest, NoEditWritesTheFileButNeitherRebuildsNorRestarts) {
    CurStream = 0x7777; // a stream that must stay open
    const TakeOverResult result = TakeOverSettings(Unchanged(), host, config);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(result.rebuilt);
    EXPECT_FALSE(result.soundRestarted);
    EXPECT_FALSE(result.saveError);
    EXPECT_EQ(CurStream, 0x7777u);
    CurStream = 0;
    // The sound settings stay as stored, whatever the controls showed.
    EXPECT_EQ(SoundDevice, "stored device");
    EXPECT_EQ(SoundRate, 22050);
    EXPECT_EQ(SoundOutput, -1);

    ASSERT_TRUE(std::filesystem::exists(config));
    test::UseSettings();
    IncludeDirs.clear();
    LoadSettings(config);
    EXPECT_EQ(IncludeDirs, (std::vector<std::string>{"/music/a", "/music/b"}));
    EXPECT_EQ(SoundOutput, -1);
}

TEST_F(TakeOverTest, TemplateComparesExactly) {
    SettingsEdits edits = Unchanged();
    edits.titleTemplate = "$Artist - $title";
    const TakeOverResult result = TakeOverSettings(edits, host, config);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext"}));
    EXPECT_EQ(TitleTemplate, "$Artist - $title");
}

TEST_F(TakeOverTest, RebuildSeesTheNewSettingsAndSoundRestartsTheNewTitle) {
    test::UseTitles(4);
    CurItem = MainPlaylist->GetItem(1);
    SettingsEdits edits = Unchanged();
    edits.includeDirs = {"/music/c"};
    edits.excludeDirs = {};
    edits.titleTemplate = "$title";
    edits.maxVotings = 7;
    edits.fadeout = 2;
    edits.soundDevice = "new device";
    edits.rateText = "48000";
    edits.outputCode = 7;
    edits.rebuildNeeded = true;
    edits.soundChanged = true;

    std::string seenByRebuild;
    host.onRebuild = [&] {
        seenByRebuild = IncludeDirs.at(0) + " " + std::to_string(ExcludeDirs.size()) + " " +
                        TitleTemplate + " " + std::to_string(MaxVotings) + " " +
                        std::to_string(Fadeout);
        CurItem = nullptr; // the rebuild replaces the library
    };
    host.onPlayNext = [] { CurItem = MainPlaylist->GetItem(3); };
    bool writtenBeforeRestart = false;
    host.onInitSound = [&] {
        writtenBeforeRestart = std::filesystem::exists(config);
        EXPECT_EQ(SoundDevice, "new device");
        EXPECT_EQ(SoundRate, 48000);
        EXPECT_EQ(SoundOutput, 7);
    };

    const TakeOverResult result = TakeOverSettings(edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext", "InitSound", "PlayTitle 3"}));
    EXPECT_EQ(seenByRebuild, "/music/c 0 $title 7 2");
    EXPECT_TRUE(writtenBeforeRestart);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_TRUE(result.soundRestarted);
}

TEST_F(TakeOverTest, SoundChangeClosesTheStreamBeforeTheRestart) {
    test::UseTitles(3);
    CurItem = MainPlaylist->GetItem(2);
    CurStream = 0x7777; // not a stream the sound layer knows: closing it is harmless
    SettingsEdits edits = Unchanged();
    edits.soundChanged = true;
    TakeOverSettings(edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"InitSound", "PlayTitle 2"}));
    EXPECT_EQ(host.streamAtInit, 0u);
    EXPECT_EQ(CurStream, 0u);
}

TEST_F(TakeOverTest, SoundChangeWithoutCurrentTitleStartsNone) {
    SettingsEdits edits = Unchanged();
    edits.soundChanged = true;
    edits.outputCode = -1;
    edits.rateText = "junk";
    TakeOverSettings(edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"InitSound"}));
    EXPECT_EQ(SoundOutput, -1);
    EXPECT_EQ(SoundRate, 44100);
    EXPECT_EQ(SoundDevice, "shown device");
}

TEST_F(TakeOverTest, FailedWriteIsReportedAndTheSoundStillComesBack) {
    test::UseTitles(2);
    CurItem = MainPlaylist->GetItem(0);
    const std::string unwritable = dir.file("missing/zarnu.ini");
    SettingsEdits edits = Unchanged();
    edits.maxVotings = 9;
    edits.soundChanged = true;
    const TakeOverResult result = TakeOverSettings(edits, host, unwritable);
    ASSERT_TRUE(result.saveError);
    EXPECT_NE(result.saveError->find(unwritable), std::string::npos) << *result.saveError;
    EXPECT_NE(result.saveError->find("No such file or directory"), std::string::npos)
        << *result.saveError;
    EXPECT_EQ(host.calls, (Calls{"InitSound", "PlayTitle 0"}));
    EXPECT_EQ(MaxVotings, 9); // held in memory
    EXPECT_EQ(SoundRate, 44100);
}

TEST_F(TakeOverTest, TheRebuildMayDropTheFoldersTheUserGaveUp) {
    IncludeDirs = {"/m/a", "/m/b", "/m/c"};
    ExcludeDirs = {"/m/a/Alt"};
    SettingsEdits edits = Unchanged();
    edits.includeDirs = {"/m/c", "/m/a"};
    edits.excludeDirs = {"/M/A/alt", "/m/a/Neu"};
    edits.rebuildNeeded = true;
    TakeOverSettings(edits, host, config);
    ASSERT_EQ(host.calls.front(), "RebuildLibrary");
    EXPECT_EQ(host.released.includes, std::vector<std::string>{"/m/b"});
    EXPECT_EQ(host.released.exclusions, std::vector<std::string>{"/m/a/Neu"})
        << "an exclusion only in other letter case is no new one";
}
