/*
 * Checks when votes and rebuilds reach the library file, what a save leaves on disk and what
 * survives a kill. The tests share the fixture's state, library path and hand-moved clock: Vote
 * changes the current title, VoteChanged or RebuildDone tells the saver, and RunCompleted gives it
 * the chance to save once enough time has passed. These saves may still be under way when the call
 * returns, so a test calls Flush before it looks at the file, while SaveNow reports its own
 * result. What was saved is read back from disk, through StoredRating or byte for byte.
 */
#include "common/AutoSave.h"

#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

namespace zarnu {
namespace {

using namespace std::chrono_literals;
using fixtures::ReadBytes;
using fixtures::TempDir;

// A clock the test moves by hand.
struct FakeClock {
    AutoSave::Clock::time_point now{std::chrono::hours(1000)};
    AutoSave::Now Source() {
        // The function keeps a pointer to this clock, so the clock must stay in place and outlive
        // the saver that reads it.
        return [this] { return now; };
    }
};

TPlaylist ThreeTitles() {
    TPlaylist list;
    for (const char* name : {"/m/b.mp3", "/m/a.mp3", "/m/c.mp3"}) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = name;
        list.AddItem(item);
    }
    return list;
}

// What the player does with a registered vote on the current title.
void Vote(JukeboxState& state, std::int32_t v) {
    // A first vote replaces the NotRated mark instead of being added to it: votes of 1 and 1 on an
    // unrated title give 1, then 2.
    state.CurItem->Rating = state.CurItem->Rating == NotRated ? v : state.CurItem->Rating + v;
    // A play is counted with the first vote of a run only. Votes of 1 and 0 in one run leave Plays
    // at 1, and a test that sets VoteCount back to 0 starts a new run.
    if (state.VoteCount <= 0)
        state.CurItem->Plays += 1;
    state.VoteCount += 1;
    UpdateItemTexts(*state.CurItem);
}

class AutoSaveTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        state.MainPlaylist = std::make_unique<TPlaylist>(ThreeTitles());
        // Points into MainPlaylist, so it has to be taken again whenever the list is replaced or
        // reloaded.
        state.CurItem = state.MainPlaylist->GetItem(1);
    }
    void TearDown() override { InitGlobals(state); }

    std::int32_t StoredRating(std::int32_t i) const {
        TPlaylist stored;
        stored.LoadFromFile(file);
        // A list too short for the index gives -999 instead of a null access, so a title missing
        // on disk shows up as a failed comparison.
        return stored.Count() > i ? stored.GetItem(i)->Rating : -999;
    }

    TempDir dir;
    std::string file = dir.file("zarnu.pl");
    FakeClock clock;
};

TEST_F(AutoSaveTest, AFileThatLoadedWithDamageIsKeptBeforeTheFirstSave) {
    // Six entries behind a count word of -1: all six load, and the file is kept.
    std::string damaged = state.MainPlaylist->SaveToData();
    // Four 0xFF bytes read as -1 in a signed 32-bit number, whatever the byte order.
    damaged.replace(0, 4, "\xFF\xFF\xFF\xFF");
    fixtures::WriteBytes(file, damaged);
    state.MainPlaylist->LoadFromFile(file);
    ASSERT_TRUE(state.MainPlaylist->LoadDamaged());
    ASSERT_EQ(state.MainPlaylist->Count(), 3);
    state.CurItem = state.MainPlaylist->GetItem(1);

    for (const bool inBackground : {true, false}) {
        SCOPED_TRACE(inBackground);
        // In the first round there is nothing to remove, which is no error; in the second the copy
        // made by the first round must not pass for a new one.
        std::filesystem::remove(file + ".damaged");
        fixtures::WriteBytes(file, damaged);
        AutoSave saver(state, file);
        saver.KeepDamagedFile();
        if (inBackground) {
            saver.RebuildDone();
            saver.Flush();
        } else {
            EXPECT_TRUE(saver.SaveNow());
        }
        EXPECT_EQ(ReadBytes(file + ".damaged"), damaged);
        EXPECT_EQ(ReadBytes(file), state.MainPlaylist->SaveToData());

        // Only the first save: the copy is never replaced by a sound file.
        Vote(state, 1);
        saver.RebuildDone();
        saver.Flush();
        EXPECT_TRUE(saver.SaveNow());
        EXPECT_EQ(ReadBytes(file + ".damaged"), damaged);
    }
}

TEST_F(AutoSaveTest, AFailedSaveIsToldUntilASaveSucceeds) {
    // A folder in the file's place: nothing can be written there.
    std::filesystem::create_directory(file);
    AutoSave saver(state, file);
    EXPECT_FALSE(saver.LastFailure().has_value());
    saver.RebuildDone();
    saver.Flush();
    ASSERT_TRUE(saver.LastFailure().has_value());
    // The message has to name the file, so that whoever reads it knows what was not saved.
    EXPECT_NE(saver.LastFailure()->find(file), std::string::npos) << *saver.LastFailure();
    EXPECT_FALSE(saver.SaveNow());
    EXPECT_TRUE(saver.LastFailure().has_value());

    // This remove takes an empty folder only, so it also shows that the failed saves left nothing
    // inside.
    std::filesystem::remove(file);
    EXPECT_TRUE(saver.SaveNow());
    EXPECT_FALSE(saver.LastFailure().has_value());
}

TEST_F(AutoSaveTest, NothingIsWrittenWhileNoVoteChangedAnything) {
    AutoSave saver(state, file);
    saver.SetClock(clock.Source());
    for (int i = 0; i < 5; ++i) {
        // A day is far beyond the five minutes, so it is the lack of a change, not the time, that
        // holds the save back.
        clock.now += 24h;
        saver.RunCompleted();
    }
    saver.Flush();
    EXPECT_EQ(saver.Saves(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(AutoSaveTest, AVoteIsSavedAtTheFirstRunEndFiveMinutesAfterTheLastSave) {
    struct Step {
        const char* what;
        std::chrono::seconds advance;
        bool vote;
        bool rebuild;
        int saves; // after the step
    };
    // Seconds since the last save, or since the start: 60 and 299 are too early for the first
    // vote, 300 saves it. At 3600 nothing is saved without a vote, and a vote at that moment is
    // saved at once. The rebuild saves after 1 second and restarts the count, so the next vote
    // waits at 240 and is saved at 300.
    const Step steps[] = {
        {"a vote soon after the start", 60s, true, false, 0},
        {"the start 4:59 back", 239s, false, false, 0},
        {"the start 5:00 back", 1s, false, false, 1},
        {"the save just done", 0s, false, false, 1},
        {"no vote since, an hour on", 3600s, false, false, 1},
        {"a vote, 5 minutes since the save", 0s, true, false, 2},
        {"a rebuild saves whatever changed", 1s, false, true, 3},
        {"a vote 4 minutes after the rebuild", 240s, true, false, 3},
        {"5 minutes after the rebuild", 60s, false, false, 4},
    };
    AutoSave saver(state, file, clock.Source());
    std::int32_t saved = NotRated; // the rating the file should hold
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clock.now += step.advance;
        if (step.vote) {
            state.VoteCount = 0;
            Vote(state, 1);
            saver.VoteChanged();
        }
        const int savesBefore = saver.Saves();
        if (step.rebuild)
            saver.RebuildDone();
        else
            saver.RunCompleted();
        saver.Flush();
        EXPECT_EQ(saver.Saves(), step.saves);
        // The file may lag behind memory between saves: after the vote that follows the rebuild,
        // the rating is 3 in memory and still 2 on disk.
        if (saver.Saves() > savesBefore)
            saved = state.CurItem->Rating;
        if (step.saves == 0)
            EXPECT_FALSE(std::filesystem::exists(file));
        else
            EXPECT_EQ(StoredRating(1), saved);
    }
    EXPECT_EQ(StoredRating(1), 3) << "the three votes are on disk";
}

TEST_F(AutoSaveTest, TheNewestSnapshotEndsOnDiskAndTheExitSaveIsTheLast) {
    {
        AutoSave saver(state, file, clock.Source());
        for (int i = 0; i < 20; ++i) {
            state.VoteCount = 0;
            Vote(state, 1);
            // Twenty snapshots are asked for without a pause, with ratings from 1 to 20. Some may
            // be skipped, but the last one has to be what remains.
            saver.RebuildDone();
        }
        saver.Flush();
        EXPECT_EQ(StoredRating(1), 20);

        // The exit save waits for the writer and writes the library as it is
        // now; a snapshot still waiting is older and never follows it.
        Vote(state, 1);
        saver.RebuildDone();
        Vote(state, 1);
        ASSERT_TRUE(saver.SaveNow());
        EXPECT_EQ(StoredRating(1), 22);
    }
    // Looked at again once the saver is gone: a snapshot with rating 21 written during its
    // destruction would show here.
    EXPECT_EQ(StoredRating(1), 22);
}

TEST_F(AutoSaveTest, TheExitSaveWritesDormantTitlesAndNoLibraryMeansNoFile) {
    TPlaylistItem away;
    InitItem(away);
    away.FileName = "/u/x.mp3";
    away.Rating = 7;
    state.MainPlaylist->AddDormant(away);
    {
        AutoSave saver(state, file, clock.Source());
        ASSERT_TRUE(saver.SaveNow());
    }
    // The three titles take the indexes 0 to 2, so the dormant one is read back at index 3.
    EXPECT_EQ(StoredRating(3), 7);

    // Cleared before the library it points into is destroyed.
    state.CurItem = nullptr;
    state.MainPlaylist.reset();
    const std::string other = dir.file("other.pl");
    AutoSave saver(state, other, clock.Source());
    saver.RebuildDone();
    EXPECT_TRUE(saver.SaveNow());
    EXPECT_FALSE(std::filesystem::exists(other));
}

// The jukebox is killed (crash, power cut) at some time after a vote; the
// child process plays its part up to the kill.
TEST_F(AutoSaveTest, AKillFiveMinutesAfterAVoteKeepsTheVote) {
    // Both cases start from the same bytes, which the loop writes back because the first case
    // saves over them.
    state.MainPlaylist->SaveToFile(file);
    const std::string before = ReadBytes(file);
    struct Case {
        std::chrono::seconds afterVote;
        bool kept;
    };
    for (const Case c : {Case{300s, true}, Case{299s, false}}) {
        SCOPED_TRACE(c.afterVote.count());
        fixtures::WriteBytes(file, before);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // The child works on its own copy of the memory, so nothing it does to state reaches
            // the parent; the two share just the file and the pipe.
            InitGlobals(state);
            state.MainPlaylist = std::make_unique<TPlaylist>();
            state.MainPlaylist->LoadFromFile(file);
            FakeClock time;
            AutoSave saver(state, file, time.Source());
            state.CurItem = state.MainPlaylist->GetItem(2);
            // Leaves by _exit, which runs neither the rest of the tests nor the destructors of the
            // fixture copied from the parent.
            if (state.CurItem == nullptr)
                ::_exit(3);
            state.VoteCount = 0;
            Vote(state, 1); // up: the title plays on
            saver.VoteChanged();
            time.now += c.afterVote;
            // A vote of 0 leaves the rating at 1, and as VoteCount is 1 by now, Plays stays at 1
            // too.
            Vote(state, 0); // its end: the run is complete
            saver.VoteChanged();
            saver.RunCompleted();
            saver.Flush();
            const char done = 'r';
            if (::write(ready[1], &done, 1) != 1)
                ::_exit(4);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char signal = 0;
        // Waits until the child has flushed. If the child ends early, the last write end closes
        // and read returns 0 instead of blocking, which works because the parent has closed its
        // own write end.
        const bool signalled = ::read(ready[0], &signal, 1) == 1;
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(signalled) << "the child ended with status " << WEXITSTATUS(status);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        TPlaylist stored;
        stored.LoadFromFile(file);
        ASSERT_EQ(stored.Count(), 3);
        if (c.kept) {
            EXPECT_EQ(stored.GetItem(2)->Rating, 1);
            EXPECT_EQ(stored.GetItem(2)->Plays, 1);
        } else {
            EXPECT_EQ(ReadBytes(file), before) << "the run ended before the save was due";
        }
    }
}

} // namespace
} // namespace zarnu
