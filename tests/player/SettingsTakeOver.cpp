// Taking the settings dialog's edits over, without a window: the order of the
// steps, what counts as a change, the rate check and a failed write.
#include "player/SettingsTakeOver.h"
#include "common/Globals.h"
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
        test::UseSettings(ProgramState());
        test::FakeSettingsHost::StartSilentSound();
        config = dir.file("zarnu.ini");
    }
    void TearDown() override {
        test::DropTitles(ProgramState());
        FSOUND_Close();
    }

    // The edits of a dialog opened on the current settings and left alone.
    static SettingsEdits Unchanged() {
        SettingsEdits edits;
        edits.includeDirs = ProgramState().IncludeDirs;
        edits.excludeDirs = ProgramState().ExcludeDirs;
        edits.titleTemplate = ProgramState().TitleTemplate;
        edits.maxVotings = ProgramState().MaxVotings;
        edits.fadeout = ProgramState().Fadeout;
        edits.soundDevice = "shown device";
        edits.rateText = "44100";
        edits.outputCode = 0;
        edits.guestVoting = ProgramState().GuestVoting;
        edits.guestPort = ProgramState().GuestPort;
        edits.guestQuorum = ProgramState().GuestQuorum;
        edits.guestWishes = ProgramState().GuestWishesOn;
        edits.guestHost = ProgramState().GuestHost;
        edits.guestToken = ProgramState().GuestToken;
        return edits;
    }

    fixtures::TempDir dir;
    std::string config;
    test::FakeSettingsHost host{ProgramState()};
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
    ProgramState().CurStream = 0x7777; // a stream that must stay open
    const TakeOverResult result = TakeOverSettings(ProgramState(), Unchanged(), host, config);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(result.rebuilt);
    EXPECT_FALSE(result.soundRestarted);
    EXPECT_FALSE(result.saveError);
    EXPECT_EQ(ProgramState().CurStream, 0x7777u);
    ProgramState().CurStream = 0;
    // The sound settings stay as stored, whatever the controls showed.
    EXPECT_EQ(ProgramState().SoundDevice, "stored device");
    EXPECT_EQ(ProgramState().SoundRate, 22050);
    EXPECT_EQ(ProgramState().SoundOutput, -1);

    ASSERT_TRUE(std::filesystem::exists(config));
    test::UseSettings(ProgramState());
    ProgramState().IncludeDirs.clear();
    LoadSettings(ProgramState(), config);
    EXPECT_EQ(ProgramState().IncludeDirs, (std::vector<std::string>{"/music/a", "/music/b"}));
    EXPECT_EQ(ProgramState().SoundOutput, -1);
}

TEST_F(TakeOverTest, TemplateComparesExactly) {
    SettingsEdits edits = Unchanged();
    edits.titleTemplate = "$Artist - $title";
    const TakeOverResult result = TakeOverSettings(ProgramState(), edits, host, config);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext"}));
    EXPECT_EQ(ProgramState().TitleTemplate, "$Artist - $title");
}

TEST_F(TakeOverTest, RebuildSeesTheNewSettingsAndSoundRestartsTheNewTitle) {
    test::UseTitles(ProgramState(), 4);
    ProgramState().CurItem = ProgramState().MainPlaylist->GetItem(1);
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
        seenByRebuild = ProgramState().IncludeDirs.at(0) + " " +
                        std::to_string(ProgramState().ExcludeDirs.size()) + " " +
                        ProgramState().TitleTemplate + " " +
                        std::to_string(ProgramState().MaxVotings) + " " +
                        std::to_string(ProgramState().Fadeout);
        ProgramState().CurItem = nullptr; // the rebuild replaces the library
    };
    host.onPlayNext = [] { ProgramState().CurItem = ProgramState().MainPlaylist->GetItem(3); };
    bool writtenBeforeRestart = false;
    host.onInitSound = [&] {
        writtenBeforeRestart = std::filesystem::exists(config);
        EXPECT_EQ(ProgramState().SoundDevice, "new device");
        EXPECT_EQ(ProgramState().SoundRate, 48000);
        EXPECT_EQ(ProgramState().SoundOutput, 7);
    };

    const TakeOverResult result = TakeOverSettings(ProgramState(), edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext", "InitSound", "PlayTitle 3"}));
    EXPECT_EQ(seenByRebuild, "/music/c 0 $title 7 2");
    EXPECT_TRUE(writtenBeforeRestart);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_TRUE(result.soundRestarted);
}

TEST_F(TakeOverTest, SoundChangeClosesTheStreamBeforeTheRestart) {
    test::UseTitles(ProgramState(), 3);
    ProgramState().CurItem = ProgramState().MainPlaylist->GetItem(2);
    ProgramState().CurStream = 0x7777; // not a stream the sound layer knows: closing it is harmless
    SettingsEdits edits = Unchanged();
    edits.soundChanged = true;
    TakeOverSettings(ProgramState(), edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"InitSound", "PlayTitle 2"}));
    EXPECT_EQ(host.streamAtInit, 0u);
    EXPECT_EQ(ProgramState().CurStream, 0u);
}

TEST_F(TakeOverTest, SoundChangeWithoutCurrentTitleStartsNone) {
    SettingsEdits edits = Unchanged();
    edits.soundChanged = true;
    edits.outputCode = -1;
    edits.rateText = "junk";
    TakeOverSettings(ProgramState(), edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"InitSound"}));
    EXPECT_EQ(ProgramState().SoundOutput, -1);
    EXPECT_EQ(ProgramState().SoundRate, 44100);
    EXPECT_EQ(ProgramState().SoundDevice, "shown device");
}

TEST_F(TakeOverTest, FailedWriteIsReportedAndTheSoundStillComesBack) {
    test::UseTitles(ProgramState(), 2);
    ProgramState().CurItem = ProgramState().MainPlaylist->GetItem(0);
    const std::string unwritable = dir.file("missing/zarnu.ini");
    SettingsEdits edits = Unchanged();
    edits.maxVotings = 9;
    edits.soundChanged = true;
    const TakeOverResult result = TakeOverSettings(ProgramState(), edits, host, unwritable);
    ASSERT_TRUE(result.saveError);
    EXPECT_NE(result.saveError->find(unwritable), std::string::npos) << *result.saveError;
    EXPECT_NE(result.saveError->find("No such file or directory"), std::string::npos)
        << *result.saveError;
    EXPECT_EQ(host.calls, (Calls{"InitSound", "PlayTitle 0"}));
    EXPECT_EQ(ProgramState().MaxVotings, 9); // held in memory
    EXPECT_EQ(ProgramState().SoundRate, 44100);
}

TEST_F(TakeOverTest, TheRebuildMayDropTheFoldersTheUserGaveUp) {
    ProgramState().IncludeDirs = {"/m/a", "/m/b", "/m/c"};
    ProgramState().ExcludeDirs = {"/m/a/Alt"};
    SettingsEdits edits = Unchanged();
    edits.includeDirs = {"/m/c", "/m/a"};
    edits.excludeDirs = {"/M/A/alt", "/m/a/Neu"};
    edits.rebuildNeeded = true;
    TakeOverSettings(ProgramState(), edits, host, config);
    ASSERT_EQ(host.calls.front(), "RebuildLibrary");
    EXPECT_EQ(host.released.includes, std::vector<std::string>{"/m/b"});
    EXPECT_EQ(host.released.exclusions, std::vector<std::string>{"/m/a/Neu"})
        << "an exclusion only in other letter case is no new one";
}
