// Taking the settings dialog's edits over, without a window: the order of the
// steps, what counts as a change, the rate check and a failed write.
#include "player/SettingsTakeOver.h"
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "support/FakeSettingsHost.h"
#include "support/SettingsState.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zarnu;
using Calls = std::vector<std::string>;

namespace {

// Each test gets its own state, folder and host, because gtest builds a new fixture object per
// test. The host is constructed from state, so state has to stay declared above it: members are
// initialised in the order of their declaration.
class TakeOverTest : public testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        test::UseSettings(state);
        test::FakeSettingsHost::StartSilentSound();
        config = dir.file("zarnu.ini");
    }
    // gtest calls this even after a failed ASSERT has ended the test early, so the sound started
    // in SetUp is closed before the next test starts it again.
    void TearDown() override {
        test::DropTitles(state);
        FSOUND_Close();
    }

    // The edits of a dialog opened on the current settings and left alone.
    SettingsEdits Unchanged() const {
        SettingsEdits edits;
        edits.includeDirs = state.IncludeDirs;
        edits.excludeDirs = state.ExcludeDirs;
        edits.titleTemplate = state.TitleTemplate;
        edits.maxVotings = state.MaxVotings;
        edits.fadeout = state.Fadeout;
        // These three differ from the stored "stored device", 22050 and -1 on purpose. A test can
        // thus tell from the state whether the sound controls were taken over or ignored.
        edits.soundDevice = "shown device";
        edits.rateText = "44100";
        edits.outputCode = 0;
        edits.guestVoting = state.GuestVoting;
        edits.guestPort = state.GuestPort;
        edits.guestQuorum = state.GuestQuorum;
        edits.guestWishes = state.GuestWishesOn;
        edits.guestHost = state.GuestHost;
        edits.guestToken = state.GuestToken;
        return edits;
    }

    fixtures::TempDir dir;
    std::string config;
    test::FakeSettingsHost host{state};
};

} // namespace

TEST(ParseSoundRate, AcceptsWholeNumbersFrom8000To65536) {
    struct Case {
        const char* text;
        std::int32_t rate;
    };
    // The bounds are inclusive, and whatever fails the check becomes 44100 instead of being
    // clamped: "65537" does not give 65536. Spaces around the number and a single plus sign are
    // accepted. "4800O" ends in a letter, "99999999999" does not fit 32 bits, and "0x1F40" is
    // refused although it is 8000 in hexadecimal.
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
    state.CurStream = 0x7777; // a stream that must stay open
    const TakeOverResult result = TakeOverSettings(state, Unchanged(), host, config);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(result.rebuilt);
    EXPECT_FALSE(result.soundRestarted);
    EXPECT_FALSE(result.saveError);
    EXPECT_EQ(state.CurStream, 0x7777u);
    state.CurStream = 0;
    // The sound settings stay as stored, whatever the controls showed.
    EXPECT_EQ(state.SoundDevice, "stored device");
    EXPECT_EQ(state.SoundRate, 22050);
    EXPECT_EQ(state.SoundOutput, -1);

    // Without the file, the reload below would prove nothing, so the test stops here.
    ASSERT_TRUE(std::filesystem::exists(config));
    test::UseSettings(state);
    // Emptied so that the two folders expected below can only have come from the file.
    state.IncludeDirs.clear();
    LoadSettings(state, config);
    EXPECT_EQ(state.IncludeDirs, (std::vector<std::string>{"/music/a", "/music/b"}));
    EXPECT_EQ(state.SoundOutput, -1);
}

TEST_F(TakeOverTest, TemplateComparesExactly) {
    SettingsEdits edits = Unchanged();
    // Only the text differs; rebuildNeeded stays as Unchanged() left it. The rebuild must
    // therefore come from comparing the template with the stored one.
    edits.titleTemplate = "$Artist - $title";
    const TakeOverResult result = TakeOverSettings(state, edits, host, config);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext"}));
    EXPECT_EQ(state.TitleTemplate, "$Artist - $title");
}

TEST_F(TakeOverTest, RebuildSeesTheNewSettingsAndSoundRestartsTheNewTitle) {
    test::UseTitles(state, 4);
    // The current title moves from item 1 to null in the rebuild and to item 3 in PlayNext.
    // "PlayTitle 3" at the end shows that the restart reads CurItem afresh, not a pointer kept
    // from before the rebuild, which could dangle.
    state.CurItem = state.MainPlaylist->GetItem(1);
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
        // Records what the state holds while the rebuild runs: first include folder, number of
        // exclusions, template, votings and fadeout. The edits above must give "/music/c 0 $title
        // 7 2"; an old value here would mean the rebuild ran before the state was updated.
        seenByRebuild = state.IncludeDirs.at(0) + " " + std::to_string(state.ExcludeDirs.size()) +
                        " " + state.TitleTemplate + " " + std::to_string(state.MaxVotings) + " " +
                        std::to_string(state.Fadeout);
        state.CurItem = nullptr; // the rebuild replaces the library
    };
    host.onPlayNext = [this] { state.CurItem = state.MainPlaylist->GetItem(3); };
    // Starts as false, so the check below also fails if InitSound is never called.
    bool writtenBeforeRestart = false;
    host.onInitSound = [&] {
        writtenBeforeRestart = std::filesystem::exists(config);
        EXPECT_EQ(state.SoundDevice, "new device");
        EXPECT_EQ(state.SoundRate, 48000);
        EXPECT_EQ(state.SoundOutput, 7);
    };

    const TakeOverResult result = TakeOverSettings(state, edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"RebuildLibrary", "PlayNext", "InitSound", "PlayTitle 3"}));
    EXPECT_EQ(seenByRebuild, "/music/c 0 $title 7 2");
    EXPECT_TRUE(writtenBeforeRestart);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_TRUE(result.soundRestarted);
}

TEST_F(TakeOverTest, SoundChangeClosesTheStreamBeforeTheRestart) {
    test::UseTitles(state, 3);
    state.CurItem = state.MainPlaylist->GetItem(2);
    state.CurStream = 0x7777; // not a stream the sound layer knows: closing it is harmless
    SettingsEdits edits = Unchanged();
    edits.soundChanged = true;
    TakeOverSettings(state, edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"InitSound", "PlayTitle 2"}));
    // The handle as it stood when InitSound was called: it must already be 0 by then, not just
    // after the take-over.
    EXPECT_EQ(host.streamAtInit, 0u);
    EXPECT_EQ(state.CurStream, 0u);
}

TEST_F(TakeOverTest, SoundChangeWithoutCurrentTitleStartsNone) {
    SettingsEdits edits = Unchanged();
    edits.soundChanged = true;
    edits.outputCode = -1;
    // An unusable rate falls back to 44100, not to the stored 22050.
    edits.rateText = "junk";
    TakeOverSettings(state, edits, host, config);
    EXPECT_EQ(host.calls, (Calls{"InitSound"}));
    EXPECT_EQ(state.SoundOutput, -1);
    EXPECT_EQ(state.SoundRate, 44100);
    EXPECT_EQ(state.SoundDevice, "shown device");
}

TEST_F(TakeOverTest, FailedWriteIsReportedAndTheSoundStillComesBack) {
    test::UseTitles(state, 2);
    state.CurItem = state.MainPlaylist->GetItem(0);
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const std::string unwritable = dir.file("missing/zarnu.ini");
    SettingsEdits edits = Unchanged();
    edits.maxVotings = 9;
    edits.soundChanged = true;
    const TakeOverResult result = TakeOverSettings(state, edits, host, unwritable);
    // The lines below dereference saveError, so the test must not go on without one.
    ASSERT_TRUE(result.saveError);
    EXPECT_NE(result.saveError->find(unwritable), std::string::npos) << *result.saveError;
    EXPECT_NE(result.saveError->find("No such file or directory"), std::string::npos)
        << *result.saveError;
    // No rebuild is listed: a changed number of votings alone does not ask for one.
    EXPECT_EQ(host.calls, (Calls{"InitSound", "PlayTitle 0"}));
    EXPECT_EQ(state.MaxVotings, 9); // held in memory
    EXPECT_EQ(state.SoundRate, 44100);
}

TEST_F(TakeOverTest, TheRebuildMayDropTheFoldersTheUserGaveUp) {
    state.IncludeDirs = {"/m/a", "/m/b", "/m/c"};
    state.ExcludeDirs = {"/m/a/Alt"};
    SettingsEdits edits = Unchanged();
    // "/m/b" is gone and the other two have swapped places. Only the missing folder counts as
    // given up; the new order releases nothing.
    edits.includeDirs = {"/m/c", "/m/a"};
    // The first entry matches the stored "/m/a/Alt" when case is ignored, which leaves "/m/a/Neu"
    // as the only added exclusion.
    edits.excludeDirs = {"/M/A/alt", "/m/a/Neu"};
    edits.rebuildNeeded = true;
    TakeOverSettings(state, edits, host, config);
    ASSERT_EQ(host.calls.front(), "RebuildLibrary");
    EXPECT_EQ(host.released.includes, std::vector<std::string>{"/m/b"});
    EXPECT_EQ(host.released.exclusions, std::vector<std::string>{"/m/a/Neu"})
        << "an exclusion only in other letter case is no new one";
}
