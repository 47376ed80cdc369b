// Whole runs of titles through the playback and voting logic, on generated
// files and the silent output, with the window replaced by a fake.
#include "player/Player.h"
#include "update/Update.h"

#include "common/JukeboxState.h"
#include "common/Statistics.h"
#include "common/TextFormat.h"
#include "fixtures/Fixtures.h"
#include "fixtures/Services.h"
#include "library/Random.h"
#include "support/PlayerTesting.h"
#include "support/TitleLibrary.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarnu {
namespace {

using namespace std::chrono_literals;
using test::FakeSoundClock;
using test::FakeView;

// Draws by a script of numbers in [0, 1): with equal weights 0.1 picks the
// first title of two, 0.9 the second.
class ScriptedRandom : public RandomSource {
  public:
    explicit ScriptedRandom(std::deque<double> values) : values_(std::move(values)) {}
    double Next() override {
        // Once the script is used up every further draw gets 0.5, so a test that draws more often
        // than it planned stays repeatable and front() is not called on an empty deque.
        if (values_.empty())
            return 0.5;
        const double v = values_.front();
        values_.pop_front();
        return v;
    }

  private:
    std::deque<double> values_;
};

// The tone files belong to the suite and are written once; state, clock, view and player are new
// for each test. player_ is declared after the view and the random source it uses, so it is built
// after them and destroyed before them.
class PlayerTest : public ::testing::Test {
  protected:
    JukeboxState state;

    // Three tones of 1.5 seconds. The derived PlayerStartTest runs this again for its own suite
    // and uses the same statics, which works because the teardown of one suite comes before the
    // setup of the next.
    static void SetUpTestSuite() {
        dir_ = new fixtures::TempDir;
        tones_ = test::WriteTones(*dir_, 3, 1.5);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        // Comes first, so that the limit and the fade set below are the ones that hold during the
        // test.
        InitGlobals(state);
        state.MaxVotings = 2;
        state.Fadeout = 1;
        test::UseFiles(state, tones_);
        test::StartSilentSound(state);
        // Only the pointer is handed over, so the source must live as long as the player draws
        // from it. The fixed seed makes the draws the same in each run.
        player_.SetRandom(&random_);
        // With this wait PlayTitle returns after the file has been read, and a test can check
        // stream and length on the next line. Tests of the background reading set it to 0.
        player_.SetReadWait(test::kWaitForReads);
        // Counts the pauses instead of sleeping, so a fade costs no real time and its steps can be
        // checked.
        player_.SetSleep([this](std::chrono::milliseconds ms) {
            slept_ += ms;
            ++sleeps_;
        });
        // This path is shared by the tests of the suite, so a test that checks what was written
        // removes the file first.
        player_.SetLibraryFile(dir_->file("zarnu.pl"));
    }
    void TearDown() override {
        // The sound stops before the library goes, so no stream is left playing a title that no
        // longer exists.
        test::StopSound(state);
        test::DropLibrary(state);
        state.Paused = false;
    }

    TPlaylistItem* Item(std::int32_t index) { return state.MainPlaylist->GetItem(index); }
    std::int32_t Now() const { return FSOUND_Stream_GetTime(state.CurStream); }

    // Moves the title to just before its end, lets the clock pass the end and ticks.
    void PlayToEnd() {
        // The seek below goes to 20 ms before the end, which needs a title longer than that. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_GT(state.CurLength, 100);
        // Two ticks, one on each side of the end. At a length of 1500 the first comes at 1480 and
        // must leave the run open; the clock then moves 40 ms to 1520, and the second tick closes
        // it.
        FSOUND_Stream_SetTime(state.CurStream, state.CurLength - 20);
        player_.Tick();
        ASSERT_LT(Now(), state.CurLength) << "the run must not end before its length";
        clock_.Advance(40ms);
        player_.Tick();
    }

    static fixtures::TempDir* dir_;
    static std::vector<std::string> tones_;

    FakeSoundClock clock_;
    FakeView view_;
    // Any seed would do for most tests; those that depend on a certain draw put in a
    // ScriptedRandom.
    SeededRandom random_{7};
    JukeboxPlayer player_{view_, state};
    std::chrono::milliseconds slept_{0};
    int sleeps_ = 0;
};

fixtures::TempDir* PlayerTest::dir_ = nullptr;
std::vector<std::string> PlayerTest::tones_;

TEST_F(PlayerTest, PlayTitleShowsTheTitleAndPlays) {
    player_.PlayTitle(1);
    ASSERT_EQ(state.CurItem, Item(1));
    EXPECT_NE(state.CurStream, 0u);
    EXPECT_NE(state.CurChannel, 0);
    // The length is read from the file, so it may differ a little from the 1500 ms asked for.
    EXPECT_NEAR(state.CurLength, 1500, 30);
    EXPECT_EQ(state.CurItem->Length, state.CurLength);
    EXPECT_EQ(view_.title, state.CurItem->Title);
    EXPECT_EQ(view_.caption, "zarnu :: " + state.CurItem->Title);
    EXPECT_EQ(view_.total, FormatDuration(state.CurLength));
    EXPECT_EQ(view_.info.caption, "Datei-Informationen");
    // Until the first tick the elapsed time is a dash and the bar is empty.
    EXPECT_EQ(view_.elapsed, "\u2014");
    EXPECT_EQ(view_.bar, 0);
    EXPECT_TRUE(view_.timer);
    EXPECT_EQ(state.VoteCount, 0);
    EXPECT_EQ(player_.LastSeekX, JukeboxPlayer::kNoSeek);
    EXPECT_EQ(view_.status, " 3 Titel, ca. " + FormatTimeSpan(state.MainPlaylist->TotalSeconds()));

    clock_.Advance(750ms);
    player_.Tick();
    EXPECT_EQ(view_.elapsed, FormatDuration(Now()));
    // Time times track width over length, rounded down: 750 of 1500 ms fills half the track. The
    // product is formed in 64 bits, as a long title on a wide track would exceed 32.
    EXPECT_EQ(view_.bar, std::int64_t{Now()} * view_.trackWidth / state.CurLength);
}

TEST_F(PlayerTest, UpVotesCountUpToTheLimitThenTheEndClosesTheRun) {
    state.MaxVotings = 2;
    player_.PlayTitle(0);
    TPlaylistItem* item = state.CurItem;
    player_.Vote(1);
    player_.Vote(1);
    // The first vote turns "never voted" into 1 and the second makes it 2. This third one changes
    // neither the rating nor the vote count.
    player_.Vote(1); // over the limit
    EXPECT_EQ(item->Rating, 2);
    EXPECT_EQ(item->Plays, 1);
    EXPECT_EQ(state.VoteCount, 2);
    EXPECT_EQ(view_.titleShows, 1) << "an up vote does not move on";

    const TSoundStream first = state.CurStream;
    PlayToEnd();
    EXPECT_EQ(item->Rating, 2);
    // The first vote already counted this play, so the end of the run must not add a second one.
    EXPECT_EQ(item->Plays, 1);
    EXPECT_EQ(view_.titleShows, 2);
    // The draw may pick the same title again, so the changed stream and not the title shows that a
    // new run began.
    EXPECT_NE(state.CurStream, first);
    EXPECT_EQ(state.VoteCount, 0);
    EXPECT_EQ(Now(), 0);
    // The text is worked out afresh on a copy and compared, which shows that the stored text was
    // brought up to date with the last change.
    EXPECT_EQ(item->RatingText, [&] {
        TPlaylistItem copy = *item;
        UpdateItemTexts(copy);
        return copy.RatingText;
    }());
}

// Effect of one run on a title, for the vote sequences that matter.
TEST_F(PlayerTest, OneRunChangesRatingAndPlaysAsItsVotesSay) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // One title's state before the run, the votes given in order, and its state after. movedOn
    // says whether a new title was shown.
    struct Case {
        const char* name;
        std::int32_t rating, plays, limit;
        std::vector<std::int32_t> votes;
        std::int32_t ratingAfter, playsAfter;
        bool movedOn;
    };
    // "One up, then down" goes from unrated to 1 and back to 0, counts a single play and moves on.
    // In "limit 1" the first up uses the only vote, so the second up and the down are ignored and
    // the title keeps playing. A skip (0) is not bound by the limit and still counts the play. A
    // limit of -3 acts like 0.
    const Case cases[] = {
        {"skip on a never voted title", NotRated, 0, 2, {0}, 0, 1, true},
        {"skip on a rated title", 5, 3, 2, {0}, 5, 4, true},
        {"vote down first, never voted", NotRated, 0, 2, {-1}, -1, 1, true},
        {"vote down first, rated", 4, 2, 2, {-1}, 3, 3, true},
        {"one up, then down", NotRated, 0, 2, {1, -1}, 0, 1, true},
        {"two ups, then skip", 1, 1, 2, {1, 1, 0}, 3, 2, true},
        {"limit 1: second up and down ignored", NotRated, 0, 1, {1, 1, -1}, 1, 1, false},
        {"limit 1: skip still moves on", NotRated, 0, 1, {1, 1, -1, 0}, 1, 1, true},
        {"limit 0: up and down ignored", NotRated, 0, 0, {1, -1}, NotRated, 0, false},
        {"limit 0: skip still moves on", NotRated, 0, 0, {1, -1, 0}, 0, 1, true},
        {"negative limit", 2, 1, -3, {1, -1, 0}, 2, 2, true},
        // At the ends of the 32-bit range the sums stay where they are.
        {"up at the top", max, 7, 2, {1, 0}, max, 8, true},
        {"down at the bottom", min, 7, 2, {-1}, min, 8, true},
        {"a run at the most plays", 3, max, 2, {1, 0}, 4, max, true},
        // A sum never lands on the value that means "never voted".
        {"up onto unrated", NotRated - 1, 4, 2, {1}, NotRated + 1, 5, false},
        {"down onto unrated", NotRated + 1, 4, 2, {-1}, NotRated - 1, 5, true},
        {"past unrated and back", NotRated - 1, 4, 2, {1, -1}, NotRated - 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same title serves every row, so rating, plays and limit are set anew before each
        // run.
        TPlaylistItem* item = Item(0);
        item->Rating = c.rating;
        item->Plays = c.plays;
        state.MaxVotings = c.limit;
        player_.PlayTitle(0);
        const int shows = view_.titleShows;
        for (std::int32_t v : c.votes) {
            // Once the run is over a further vote would go to the following title. The number of
            // shows is checked as well, because the draw may return the same item.
            if (state.CurItem == item && view_.titleShows == shows)
                player_.Vote(v);
        }
        EXPECT_EQ(item->Rating, c.ratingAfter);
        EXPECT_EQ(item->Plays, c.playsAfter);
        EXPECT_EQ(view_.titleShows > shows, c.movedOn);
    }
}

TEST_F(PlayerTest, ARunCutShortByPlayTitleCountsNothing) {
    player_.PlayTitle(0);
    // Starting another title by hand is no run end: the title left behind stays unrated and gets
    // no play.
    player_.PlayTitle(1);
    EXPECT_EQ(Item(0)->Rating, NotRated);
    EXPECT_EQ(Item(0)->Plays, 0);
}

TEST_F(PlayerTest, TheFirstTickAtTheLengthClosesTheRunAndSelectsTheNextRow) {
    player_.PlayTitle(0);
    TPlaylistItem* item = state.CurItem;
    PlayToEnd();
    // A run without votes turns "never voted" into a rating of 0, so the title counts as heard
    // from then on.
    EXPECT_EQ(item->Rating, 0);
    EXPECT_EQ(item->Plays, 1);
    ASSERT_NE(state.CurItem, nullptr);
    EXPECT_NE(state.CurChannel, 0);
    EXPECT_TRUE(view_.timer);
    EXPECT_EQ(view_.selectedRow, state.CurItem->Index); // ViewOrder is the identity here
}

TEST_F(PlayerTest, AOneTitleLibraryStartsItsTitleAgainFromTheBeginning) {
    test::UseFiles(state, {tones_[0]});
    player_.PlayNext();
    TPlaylistItem* item = state.CurItem;
    ASSERT_EQ(item, Item(0));
    // Several runs in a row, as each has to open the title again at 0 and add exactly one play,
    // with nothing else to draw.
    for (int run = 1; run <= 3; ++run) {
        PlayToEnd();
        EXPECT_EQ(state.CurItem, item);
        EXPECT_EQ(item->Plays, run);
        EXPECT_EQ(item->Rating, 0);
        EXPECT_EQ(Now(), 0);
        EXPECT_NE(state.CurChannel, 0);
    }
    EXPECT_EQ(view_.selectedRow, 0);
}

TEST_F(PlayerTest, PauseHoldsThePositionAndResumeContinuesThere) {
    player_.PlayTitle(0);
    clock_.Advance(500ms);
    player_.TogglePause();
    EXPECT_TRUE(state.Paused);
    EXPECT_TRUE(view_.paused);
    EXPECT_FALSE(view_.timer);
    // A pause gives the channel back and keeps the position in PausePos, so resuming needs a new
    // channel started from there.
    EXPECT_EQ(state.CurChannel, 0);
    EXPECT_EQ(state.PausePos, 500);
    const std::string shown = view_.elapsed;

    clock_.Advance(3000ms);
    // Three seconds pass on the clock, yet the position stays at 500.
    EXPECT_EQ(Now(), 500);
    EXPECT_EQ(view_.elapsed, shown);

    player_.TogglePause();
    EXPECT_FALSE(state.Paused);
    EXPECT_FALSE(view_.paused);
    EXPECT_TRUE(view_.timer);
    EXPECT_NE(state.CurChannel, 0);
    EXPECT_EQ(Now(), 500);
    clock_.Advance(200ms);
    EXPECT_EQ(Now(), 700);
}

TEST_F(PlayerTest, APauseAfterTheEndClosesTheRunAndLoadsTheNextTitleUnstarted) {
    player_.PlayTitle(0);
    TPlaylistItem* item = state.CurItem;
    const TSoundStream first = state.CurStream;
    FSOUND_Stream_SetTime(state.CurStream, state.CurLength - 20);
    // 20 ms before the end plus 60 ms puts the clock 40 ms past it with no tick in between, so
    // TogglePause itself has to notice the end.
    clock_.Advance(60ms); // past the end, before the next tick
    player_.TogglePause();
    EXPECT_EQ(item->Plays, 1);
    EXPECT_EQ(item->Rating, 0);
    EXPECT_NE(state.CurStream, first);
    EXPECT_TRUE(state.Paused);
    EXPECT_EQ(state.CurChannel, 0);
    // The pause applies to the new title, so its position is 0 and not the one where the old title
    // ended.
    EXPECT_EQ(state.PausePos, 0);
    EXPECT_TRUE(view_.timer) << "the new title's start switches the timer on";

    clock_.Advance(1000ms);
    EXPECT_EQ(Now(), 0) << "the new title stays silent";
    // The timer is still on, so ticks keep arriving during this pause. They must neither start the
    // loaded title nor move on from it.
    player_.Tick();
    EXPECT_EQ(view_.titleShows, 2);

    player_.TogglePause();
    EXPECT_NE(state.CurChannel, 0);
    clock_.Advance(300ms);
    EXPECT_EQ(Now(), 300);
}

TEST_F(PlayerTest, ASkipWhilePausedLoadsTheNextTitleSilentAndResumesAtThePausedPosition) {
    player_.PlayTitle(0);
    clock_.Advance(700ms);
    player_.TogglePause();
    TPlaylistItem* paused = state.CurItem;
    player_.Vote(0);
    EXPECT_EQ(paused->Plays, 1);
    EXPECT_EQ(view_.titleShows, 2);
    EXPECT_EQ(view_.title, state.CurItem->Title);
    EXPECT_EQ(view_.total, FormatDuration(state.CurLength));
    EXPECT_EQ(state.CurChannel, 0);
    clock_.Advance(1000ms);
    // The new title is loaded without a channel and stands at 0; PausePos still holds the 700 of
    // the title before.
    EXPECT_EQ(Now(), 0);

    player_.TogglePause();
    EXPECT_NE(state.CurChannel, 0);
    // Resuming seeks to the kept PausePos, so the new title begins at 700 ms and not at its start.
    EXPECT_EQ(Now(), 700);
    clock_.Advance(100ms);
    EXPECT_EQ(Now(), 800);
}

TEST_F(PlayerTest, SeeksFollowTheBarUpToItsEdges) {
    // A track of 2000 makes the sums easy: x = 1000 is half the title and x = 1500 three quarters.
    view_.trackWidth = 2000;
    player_.PlayTitle(0);
    const std::int32_t length = state.CurLength;
    using Panel = JukeboxPlayer::SeekPanel;

    clock_.Advance(600ms);
    // Positions on the track include a border of one pixel, those on the bar do not: Track 1 and
    // Bar 0 are the same inner position 0.
    player_.SeekToBar(Panel::Track, 1); // the track's inner left edge
    EXPECT_EQ(Now(), 0);
    clock_.Advance(300ms);
    player_.SeekToBar(Panel::Bar, 0); // the same inner x: no second seek
    // A repeated position is ignored. Otherwise a mouse resting on the bar would throw the title
    // back to the same place again and again.
    EXPECT_EQ(Now(), 300);

    player_.DragOnBar(Panel::Bar, false, 1000); // no held button
    EXPECT_EQ(Now(), 300);
    player_.DragOnBar(Panel::Bar, true, 1000);
    EXPECT_EQ(Now(), length / 2);
    player_.Tick();
    EXPECT_EQ(view_.bar, 1000);
    clock_.Advance(100ms);
    player_.DragOnBar(Panel::Track, true, 1001); // same inner x again
    // Track 1001 is inner 1000, where the last drag ended, so the 100 ms played since then are
    // kept.
    EXPECT_EQ(Now(), length / 2 + 100);

    player_.DragOnBar(Panel::Bar, true, 1500);
    EXPECT_EQ(Now(), std::int64_t{1500} * length / 2000);

    // A drag to the left of the track seeks before the start; the stream
    // starts again from its beginning.
    player_.DragOnBar(Panel::Track, true, -40);
    // The stream may report a time below 0 for a moment, and the bar must show that as 0.
    EXPECT_LE(Now(), 0);
    player_.Tick();
    EXPECT_EQ(view_.bar, 0);

    // The right end of the track is the title's end: the next tick closes the run.
    TPlaylistItem* item = state.CurItem;
    // Track 2001 is inner 2000, the full width, which gives the title's whole length.
    player_.DragOnBar(Panel::Track, true, 2001);
    EXPECT_GE(Now(), length);
    player_.Tick();
    EXPECT_EQ(item->Plays, 1);

    // A new title forgets the last seek position.
    player_.PlayTitle(0);
    clock_.Advance(200ms);
    // The same position as the last drag. If PlayTitle kept the old LastSeekX, this would pass for
    // a repeat and the seek would be dropped.
    player_.SeekToBar(Panel::Track, 2001);
    EXPECT_GE(Now(), state.CurLength);
}

TEST_F(PlayerTest, NoStreamNoSeek) {
    player_.SeekToBar(JukeboxPlayer::SeekPanel::Track, 10);
    // The position is not remembered either, so a first click at this place after a title starts
    // still seeks.
    EXPECT_EQ(player_.LastSeekX, JukeboxPlayer::kNoSeek);
}

TEST_F(PlayerTest, ClosingWhilePausedDoesNotFadeAndStillWritesTheLibrary) {
    // 2 fades the window along with the sound, so both the missing sleeps and the missing
    // opacities are telling.
    state.Fadeout = 2;
    player_.PlayTitle(2);
    player_.Vote(1);
    player_.TogglePause();
    player_.Close();
    EXPECT_EQ(sleeps_, 0);
    EXPECT_TRUE(view_.opacities.empty());

    // Removed so that the list loaded below can only come from Shutdown.
    std::remove(dir_->file("zarnu.pl").c_str());
    player_.Shutdown();
    EXPECT_EQ(state.CurStream, 0u);
    TPlaylist saved;
    saved.LoadFromFile(dir_->file("zarnu.pl"));
    ASSERT_EQ(saved.Count(), 3);
    EXPECT_EQ(saved.GetItem(2)->Rating, 1);
    EXPECT_EQ(saved.GetItem(2)->Plays, 1);
    // "Never voted" has to survive saving and loading; read back as 0, the title would lose its
    // high weight in the draw.
    EXPECT_EQ(saved.GetItem(0)->Rating, NotRated);
}

TEST_F(PlayerTest, TheFadeOutTakes63StepsOfTenMilliseconds) {
    // 255 at the start, then 251 down to 3 in steps of 4, which is 63 values, and 0 at the end: 65
    // in all.
    std::vector<int> windowSteps{255};
    for (int v = 251; v >= 3; v -= 4)
        windowSteps.push_back(v);
    windowSteps.push_back(0);

    struct Case {
        std::uint8_t fadeout;
        int sleeps;
        std::vector<int> opacities;
    };
    // 0 closes at once, 1 fades without touching the window, 2 also fades the window, and a value
    // beyond these such as 7 acts like 1.
    const Case cases[] = {{0, 0, {}}, {1, 63, {}}, {2, 63, windowSteps}, {7, 63, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.fadeout});
        FakeView view;
        // A player of its own for each row, because a player that has closed once does not fade
        // again.
        JukeboxPlayer player(view, state);
        player.SetReadWait(test::kWaitForReads);
        int sleeps = 0;
        std::chrono::milliseconds slept{0};
        player.SetSleep([&](std::chrono::milliseconds ms) {
            ++sleeps;
            slept += ms;
        });
        state.Fadeout = c.fadeout;
        player.PlayTitle(0);
        player.Close();
        player.Close(); // a second close request fades no more
        EXPECT_EQ(sleeps, c.sleeps);
        // 63 steps of 10 ms make 630 ms; the second Close must not double that.
        EXPECT_EQ(slept, c.sleeps * 10ms);
        EXPECT_EQ(view.opacities, c.opacities);
    }
}

TEST_F(PlayerTest, UnreadableTitlesEndTheirRunWithoutAVoteAndTryAgainLater) {
    // Neither file is created, so each start fails whichever title is drawn.
    test::UseFiles(state, {dir_->file("gone-1.mp3"), dir_->file("gone-2.ogg")});
    player_.SetRetryDelay(1000ms);
    player_.PlayNext();
    // A failed start asks the view to call back later instead of drawing again at once, which
    // would go round without end when no file can be read.
    EXPECT_TRUE(player_.RetryPending());
    ASSERT_TRUE(view_.retry.has_value());
    EXPECT_EQ(*view_.retry, 1000ms);
    EXPECT_EQ(state.CurStream, 0u);
    EXPECT_EQ(state.CurChannel, 0);
    EXPECT_FALSE(view_.timer);
    // The title that failed shows without a length, the panel says why.
    EXPECT_EQ(view_.titleShows, 1);
    EXPECT_EQ(view_.title, state.CurItem->Title);
    EXPECT_EQ(view_.total, "\u2014");
    EXPECT_EQ(view_.caption, "zarnu :: " + state.CurItem->Title);
    ASSERT_GE(view_.info.lines.size(), 2u);
    EXPECT_EQ(view_.info.lines[0], "Datei kann nicht abgespielt werden");
    EXPECT_EQ(view_.info.lines[1], "Die Datei wurde nicht gefunden.");

    // Without a stream no run is open, so neither a vote nor a skip may count for the failed
    // title.
    for (std::int32_t v : {1, -1, 0})
        player_.Vote(v);
    for (int attempt = 0; attempt < 5; ++attempt)
        player_.RetryNext();
    // One request from PlayNext and one from each of the five retries.
    EXPECT_EQ(view_.retryRequests, 6);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Item(i)->Rating, NotRated);
        EXPECT_EQ(Item(i)->Plays, 0);
    }
}

TEST_F(PlayerTest, AfterAnUnreadableTitleTheNextGoodOneStarts) {
    test::UseFiles(state, {dir_->file("gone.mp3"), tones_[1]});
    // 0.1 draws the missing file first. The second number is for the retry, which has to end on
    // the tone.
    ScriptedRandom script({0.1, 0.9});
    player_.SetRandom(&script);
    player_.PlayNext();
    ASSERT_TRUE(player_.RetryPending());
    // No row is selected for a title that did not start.
    EXPECT_EQ(view_.selectedRow, -1);
    player_.RetryNext();
    EXPECT_FALSE(player_.RetryPending());
    // A successful start also withdraws the pending request, otherwise the timer would cut the
    // playing title short.
    EXPECT_FALSE(view_.retry.has_value());
    EXPECT_EQ(state.CurItem, Item(1));
    EXPECT_NE(state.CurChannel, 0);
    EXPECT_EQ(view_.titleShows, 2);
    EXPECT_EQ(view_.title, Item(1)->Title);
    EXPECT_NE(view_.total, "\u2014");
    EXPECT_EQ(view_.info.caption, "Datei-Informationen");
    EXPECT_NE(view_.info.lines.front(), "Datei kann nicht abgespielt werden");
    EXPECT_EQ(view_.selectedRow, 1);
    EXPECT_EQ(Item(0)->Plays, 0);
}

TEST_F(PlayerTest, AnUnratedBadFileDoesNotWinEveryLaterDraw) {
    // Never voted on, the bad file outweighs the rated titles 201527 to 1.
    test::UseFiles(state, {dir_->file("gone.mp3"), tones_[0], tones_[1]});
    // Rated 0 with one play they weigh far less than a title that was never voted on.
    for (std::int32_t i : {1, 2}) {
        Item(i)->Rating = 0;
        Item(i)->Plays = 1;
    }
    // With all three titles in the draw, 0.5 would land on the bad file each time because of its
    // weight. Another title can come up only if that file is left out.
    ScriptedRandom script({0.5, 0.5, 0.5, 0.5});
    player_.SetRandom(&script);
    player_.PlayNext();
    ASSERT_TRUE(player_.RetryPending());
    player_.RetryNext();
    ASSERT_NE(state.CurItem, Item(0));
    // The skip leads to a second draw, which shows that the file stays out for longer than the one
    // retry.
    player_.Vote(0);
    EXPECT_NE(state.CurItem, Item(0)) << "the bad file is left out of the later draws";
    EXPECT_FALSE(player_.RetryPending());
    EXPECT_NE(state.CurChannel, 0);
    EXPECT_EQ(Item(0)->Plays, 0);

    // After a rebuild it gets its chance again.
    player_.RebuildDone();
    // RebuildDone forgets which files failed, so the same 0.5 hits the heavy file again.
    ScriptedRandom again({0.5});
    player_.SetRandom(&again);
    player_.PlayNext();
    EXPECT_EQ(state.CurItem, Item(0));
    EXPECT_TRUE(player_.RetryPending());
}

TEST_F(PlayerTest, ALibraryOfOnlyBadFilesTriesOneTitlePerRetry) {
    test::UseFiles(state, {dir_->file("gone-1.mp3"), dir_->file("gone-2.ogg")});
    player_.PlayNext();
    // After two failures both titles are left out. The third attempt must take them in again, or
    // the draw would have no candidate and the retries would stop.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ASSERT_TRUE(player_.RetryPending());
        player_.RetryNext();
    }
    EXPECT_TRUE(player_.RetryPending()) << "all failed: they are tried again, one per delay";
    EXPECT_EQ(view_.retryRequests, 5);
}

TEST_F(PlayerTest, ATitleWithoutLengthDoesNotStartTheNextFromInsideItsStart) {
    // A WAV header that announces no samples at all.
    const std::string empty = dir_->file("empty.wav");
    // The length of 44 is given because the data contains zero bytes; without it the string would
    // end at the first of them.
    const std::string header(
        "RIFF\x24\0\0\0WAVEfmt "
        "\x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\0\0\0\0",
        44);
    ASSERT_TRUE(fixtures::WriteBytes(empty, header));
    test::UseFiles(state, {empty});
    player_.PlayNext();
    EXPECT_TRUE(player_.RetryPending());
    // One show only: the failed start must not call the next from within itself, which in a
    // library of this one title would nest without end.
    EXPECT_EQ(view_.titleShows, 1);
    EXPECT_EQ(view_.total, "\u2014");
    EXPECT_EQ(view_.info.lines.at(1), "Kein lesbares Audioformat.");
    EXPECT_EQ(state.CurStream, 0u);
    EXPECT_EQ(Item(0)->Plays, 0);
    player_.Tick(); // a stray tick divides by nothing and votes nothing
    EXPECT_EQ(view_.bar, 0);
    EXPECT_EQ(Item(0)->Plays, 0);
}

TEST_F(PlayerTest, AnEmptyLibraryPlaysNothingAndIgnoresVotes) {
    test::UseFiles(state, {});
    player_.PlayNext();
    // With nothing to draw there is no current title, no timer and no retry. Votes have to cope
    // with CurItem being null.
    EXPECT_EQ(state.CurItem, nullptr);
    player_.Vote(0);
    player_.Vote(1);
    EXPECT_EQ(view_.titleShows, 0);
    EXPECT_FALSE(view_.timer);
    EXPECT_FALSE(view_.retry.has_value());
    player_.UpdateStatusLine();
    EXPECT_EQ(view_.status, " 0 Titel, ca. " + FormatTimeSpan(0));
}

TEST_F(PlayerTest, ACompletedRunFiveMinutesAfterTheLastSaveWritesTheVotes) {
    // Shared with the player's clock function, which holds its own copy of the pointer. The test
    // moves the time by writing through it, and the value lives on for as long as the player may
    // ask.
    auto saveClock = std::make_shared<std::chrono::steady_clock::time_point>();
    player_.SetSaveClock([saveClock] { return *saveClock; });
    const std::string file = dir_->file("zarnu.pl");
    std::remove(file.c_str());
    // Waits for a pending write, then reads the file back. -1 stands for a list too short to hold
    // the title, as when there is no file.
    auto savedRating = [&](std::int32_t index) {
        player_.FlushSaves();
        TPlaylist saved;
        saved.LoadFromFile(file);
        return saved.Count() > index ? saved.GetItem(index)->Rating : -1;
    };

    // Votes within the five minutes wait for a later run end.
    player_.PlayTitle(1);
    player_.Vote(1);
    *saveClock += std::chrono::minutes(4);
    // The skip ends the run four minutes in, too early for a write, so the changed rating stays in
    // memory only.
    player_.Vote(0);
    EXPECT_EQ(savedRating(1), -1) << "no file yet";

    // The next run end after five minutes writes them, without waiting for the exit.
    *saveClock += std::chrono::minutes(1);
    player_.PlayTitle(2);
    // The down vote ends this run at five minutes, and the one write carries the older vote on
    // title 1 too.
    player_.Vote(-1);
    EXPECT_EQ(savedRating(1), 1);
    // -1 is the real rating here: the check above has just shown that the file exists.
    EXPECT_EQ(savedRating(2), -1);

    // Runs without a changed vote never write.
    std::remove(file.c_str());
    *saveClock += std::chrono::hours(1);
    // Starting titles over one another closes no run and changes no rating, so even an hour later
    // there is nothing to save.
    player_.PlayTitle(0);
    player_.Tick();
    player_.PlayTitle(1);
    EXPECT_EQ(savedRating(1), -1) << "nothing changed, nothing written";
}

TEST_F(PlayerTest, ARowPickedByTheListenerShowsItsFileAndItsNewLength) {
    state.ViewOrder = {2, 1, 0};
    ASSERT_EQ(Item(0)->Length, 0);
    // Row 2 shows title 0, since the view order is turned round.
    player_.ShowTitleInfo(2);
    EXPECT_EQ(view_.info.caption, "Datei-Informationen");
    EXPECT_NE(view_.info.lines, std::vector<std::string>{"Lese Informationen ..."});
    // The length was 0, not yet known; reading the file for the panel fills it in, and the status
    // line and the list follow.
    EXPECT_NEAR(Item(0)->Length, 1500, 30);
    EXPECT_EQ(Item(2)->Length, 0) << "the row, not the library position, names the title";
    EXPECT_EQ(view_.status, " 3 Titel, ca. " + FormatTimeSpan(state.MainPlaylist->TotalSeconds()));
    EXPECT_EQ(view_.listRepaints, 1);
}

// Runs what the reading thread posted for the event loop until `done`.
template <typename Done> bool RunPostedUntil(FakeView& view, Done done) {
    // At least 5 seconds at 1 ms a round. Posted work runs on this thread, as it would in the
    // event loop, so the player is not touched from two threads.
    for (int i = 0; i < 5000 && !done(); ++i) {
        std::this_thread::sleep_for(1ms);
        view.RunPosted();
    }
    // Asked once more, so that running out of rounds is reported as a failure.
    return done();
}

TEST_F(PlayerTest, AStartNotWaitedForFollowsFromTheEventLoop) {
    // The player does not wait for the reading thread, so PlayNext may return before the file is
    // read.
    player_.SetReadWait(0ms);
    player_.PlayNext();
    ASSERT_NE(state.CurItem, nullptr);
    TPlaylistItem* const drawn = state.CurItem;
    // Both outcomes are valid: a fast read can be done already. What holds in between is checked
    // only while the start is still pending.
    if (player_.StartPending()) {
        EXPECT_EQ(view_.info.lines, std::vector<std::string>{"Lese Informationen ..."});
        EXPECT_EQ(state.CurStream, 0u);
        EXPECT_FALSE(view_.timer);
        player_.Vote(1);
        EXPECT_EQ(drawn->Rating, NotRated) << "no vote before the title plays";
    }
    // The rest of the start arrives as posted work, so nothing would play without running it.
    ASSERT_TRUE(RunPostedUntil(view_, [&] { return !player_.StartPending(); }));
    EXPECT_EQ(state.CurItem, drawn);
    EXPECT_NE(state.CurStream, 0u);
    EXPECT_NEAR(state.CurLength, 1500, 30);
    EXPECT_EQ(view_.title, drawn->Title);
    EXPECT_TRUE(view_.timer);
    EXPECT_EQ(view_.selectedRow, drawn->Index) << "the drawn title's row is selected";
    EXPECT_NE(view_.info.lines, std::vector<std::string>{"Lese Informationen ..."});
}

TEST_F(PlayerTest, ALaterStartOrPanelSupersedesWhatAnEarlierReadFinds) {
    player_.SetReadWait(0ms);
    player_.PlayTitle(0);
    player_.PlayTitle(1);
    player_.ShowStatistics();
    // Waits for the outstanding reads and takes in their results. Title 0 was overtaken, so its
    // result may set its length but must not open a stream or change the view.
    player_.FinishTitleReads();
    EXPECT_EQ(state.CurItem, Item(1));
    EXPECT_NE(state.CurStream, 0u);
    EXPECT_EQ(view_.titleShows, 1) << "the superseded start shows nothing";
    EXPECT_EQ(view_.title, Item(1)->Title);
    // The start of title 1 finishes later than the request for the statistics, but the panel goes
    // to whichever was asked for last.
    EXPECT_EQ(view_.info.caption, "Gesamtstatistik") << "shown after the start was asked for";
    EXPECT_NEAR(Item(0)->Length, 1500, 30) << "what a superseded read found still counts";
}

TEST_F(PlayerTest, ShownStatisticsFollowTheVotesUntilAnotherPanelCoversThem) {
    player_.PlayTitle(0);
    player_.ShowStatistics();
    // Works the statistics out from the library again and compares them with the panel, so a panel
    // that lags behind a vote shows up.
    const auto countedVotes = [this] {
        return StatisticsLines(*state.MainPlaylist) == view_.info.lines;
    };
    const std::vector<std::string> before = view_.info.lines;
    player_.Vote(1);
    EXPECT_NE(view_.info.lines, before) << "a vote changes what the statistics count";
    EXPECT_TRUE(countedVotes());
    player_.GuestVote(1);
    EXPECT_TRUE(countedVotes());
    EXPECT_EQ(view_.info.caption, "Gesamtstatistik");

    // Once the title's information is shown again, votes leave it there.
    player_.ShowTitleInfo(1);
    player_.FinishTitleReads();
    // A copy, because the view's own panel could be overwritten by the vote that follows.
    const InfoPanel titleInfo = view_.info;
    player_.Vote(1);
    EXPECT_EQ(view_.info.caption, titleInfo.caption);
    EXPECT_EQ(view_.info.lines, titleInfo.lines);
}

TEST_F(PlayerTest, AVoteIsRefusedExactlyWhenTheLimitIgnoresIt) {
    state.MaxVotings = 1;
    // The count already stands at the limit, which shows that the missing title decides here.
    // PlayTitle then puts the count back to 0, so the first vote is accepted.
    state.VoteCount = 1;
    EXPECT_FALSE(player_.VoteRefused(1)) << "no title: nothing to refuse";
    player_.PlayTitle(0);
    EXPECT_FALSE(player_.VoteRefused(1));
    player_.Vote(1);
    for (std::int32_t v : {1, -1})
        EXPECT_TRUE(player_.VoteRefused(v)) << v;
    // The limit binds ratings only; were a skip refused too, a listener with no votes left could
    // not move on.
    EXPECT_FALSE(player_.VoteRefused(0)) << "a skip always passes";
    const std::int32_t rating = state.CurItem->Rating;
    player_.Vote(-1);
    EXPECT_EQ(state.CurItem->Rating, rating) << "refused means ignored";
}

TEST_F(PlayerTest, TheViewIsToldTheLibraryPositionOfEachChangedTitle) {
    state.ViewOrder = {2, 0, 1}; // rows and library positions differ
    player_.PlayTitle(1);        // its texts are read again
    player_.Vote(1);
    player_.GuestVote(-1);
    player_.ShowTitleInfo(0); // row 0 shows title 2
    // In order: PlayTitle, the vote, the guest vote, then row 0, which shows title 2. Reporting
    // rows instead would give 2 for title 1.
    EXPECT_EQ(view_.changedTitles, (std::vector<std::int32_t>{1, 1, 1, 2}));
}

TEST_F(PlayerTest, NoRowOrARowBeyondTheListShowsNothing) {
    const InfoPanel before = view_.info;
    // Valid rows are 0 to 2: -1 stands for no selection, and 3 is the first beyond the end.
    for (std::int32_t row : {-1, 3, 100}) {
        player_.ShowTitleInfo(row);
        EXPECT_EQ(view_.info.caption, before.caption) << row;
        EXPECT_EQ(view_.listRepaints, 0) << row;
    }
}

TEST_F(PlayerTest, StartReadsSettingsAndLibraryRebuildsThenPlaysTheFirstTitle) {
    player_.SetBackgroundStart(false); // the rebuild before the first title
    fixtures::TempDir folder;
    // The stream is a temporary and closes at the end of the statement, so the settings are on
    // disk before Start reads them.
    std::ofstream(folder.file("zarnu.ini")) << "[zarnu]\nMaxVotings=5\nSoundOutput=0\n";
    // Saved before the library is dropped below, as Start has to find the three titles in this
    // file.
    state.MainPlaylist->SaveToFile(dir_->file("zarnu.pl"));
    test::StopSound(state);
    test::DropLibrary(state);
    // Start reads zarnu.ini from the working directory, so the test moves into the folder that
    // holds it.
    test::WorkingDirectory cwd(folder.path());

    int rebuilds = 0;
    // The checks run inside the rebuild, the one point where the order of settings, library, sound
    // and first title can be seen.
    player_.Start([&] {
        ++rebuilds;
        EXPECT_EQ(state.MaxVotings, 5) << "the settings come first";
        ASSERT_TRUE(state.MainPlaylist);
        EXPECT_EQ(state.MainPlaylist->Count(), 3) << "the library file is read before the rebuild";
        EXPECT_EQ(FSOUND_GetOutput(), kOutputSilent) << "the sound runs before the rebuild";
        EXPECT_EQ(state.CurItem, nullptr) << "no title before the rebuild";
        // Replaces the loaded list, so the title drawn afterwards comes from what the rebuild
        // found.
        test::UseFiles(state, tones_); // what the walk over the folders finds
    });
    EXPECT_EQ(rebuilds, 1);
    ASSERT_NE(state.CurItem, nullptr);
    EXPECT_NE(state.CurStream, 0u);
    EXPECT_EQ(view_.title, state.CurItem->Title);
    EXPECT_EQ(view_.status, " 3 Titel, ca. " + FormatTimeSpan(state.MainPlaylist->TotalSeconds()));
}

TEST_F(PlayerTest, AStopRequestedDuringTheStartEndsItBeforeAnyTitle) {
    player_.SetBackgroundStart(false); // the rebuild before the first title
    fixtures::TempDir folder;
    std::ofstream(folder.file("zarnu.ini")) << "[zarnu]\nSoundOutput=0\n";
    state.MainPlaylist->SaveToFile(dir_->file("zarnu.pl"));
    struct Case {
        const char* when;
        bool beforeRebuild;  // else during it
        bool cancelsRebuild; // the rebuild sees the stop and ends early
        int rebuilds;
        std::int32_t titles; // as loaded, or as rebuilt
    };
    // The file holds three titles; the rebuild finds two of them.
    const Case cases[] = {{"before the rebuild", true, false, 0, 3},
                          {"during the rebuild", false, false, 1, 2},
                          {"ending the rebuild", false, true, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        test::StopSound(state);
        test::DropLibrary(state);
        test::WorkingDirectory cwd(folder.path());
        // The first row stops from the outset; in the others the flag turns true inside the
        // rebuild.
        bool stop = c.beforeRebuild;
        int rebuilds = 0;
        // Start tells by its result whether it went through. False means stopped, with no title
        // chosen and no stream open.
        EXPECT_FALSE(player_.Start(
            [&] {
                ++rebuilds;
                stop = true;
                if (c.cancelsRebuild)
                    throw RebuildCancelled();
                // Two titles instead of three, so that the count tells a rebuilt list from the
                // loaded one.
                test::UseFiles(state, {tones_[0], tones_[1]});
            },
            [&] { return stop; }));
        EXPECT_EQ(rebuilds, c.rebuilds);
        ASSERT_TRUE(state.MainPlaylist);
        EXPECT_EQ(state.MainPlaylist->Count(), c.titles);
        EXPECT_EQ(state.CurItem, nullptr);
        EXPECT_EQ(state.CurStream, 0u);
    }
    test::StopSound(state);
    test::DropLibrary(state);
    test::WorkingDirectory cwd(folder.path());
    // The same setup without a stop request plays a title, so the missing title above is due to
    // the stop alone.
    EXPECT_TRUE(player_.Start([&] { test::UseFiles(state, tones_); }, [] { return false; }));
    EXPECT_NE(state.CurStream, 0u);
}

TEST_F(PlayerTest, AnUnplayableTitleSaysWhyAsTheSoundLayerDoes) {
    const std::string folder = dir_->file("folder.mp3");
    // A folder with an audio extension: the name passes for a title, and only opening it shows
    // what it is.
    std::filesystem::create_directory(folder);
    const std::string junk = dir_->file("junk.ogg");
    ASSERT_TRUE(fixtures::WriteBytes(junk, std::string(4096, 'x')));
    struct Case {
        std::string file;
        std::string reason;
        // The system's messages are fetched at run time and not written out, so the expectation
        // follows the wording of the system the test runs on.
        std::string libraryWords; // of the system or of FFmpeg, as they found it
    };
    const Case cases[] = {
        {dir_->file("gone.mp3"), "Die Datei wurde nicht gefunden.",
         std::make_error_code(std::errc::no_such_file_or_directory).message()},
        {folder, "Das ist keine gewöhnliche Datei.",
         std::make_error_code(std::errc::is_a_directory).message()},
        // Probing ran out of bytes before it could name a format.
        {junk, "Kein lesbares Audioformat.", "End of file"},
    };
    for (const Case& c : cases) {
        // A library of one title, so the draw cannot miss the file under test.
        test::UseFiles(state, {c.file});
        player_.PlayNext();
        ASSERT_TRUE(player_.RetryPending()) << c.file;
        // The whole panel is compared: heading, reason, the words of the library underneath, an
        // empty line and the path.
        EXPECT_EQ(view_.info.lines,
                  (std::vector<std::string>{"Datei kann nicht abgespielt werden", c.reason,
                                            "Datei kann nicht geöffnet werden: " + c.libraryWords,
                                            "", c.file}));
    }
}

// Starts in a folder of its own with this zarnu.ini; the rebuild finds these files.
class PlayerStartTest : public PlayerTest {
  protected:
    void StartWith(const std::string& ini, const std::vector<std::string>& found,
                   const std::vector<std::string>& missing,
                   const std::vector<UnreadableFolder>& unreadable = {}) {
        std::ofstream(folder_.file("zarnu.ini")) << ini;
        // Start sets up sound and library itself, so what SetUp or an earlier StartWith left is
        // cleared first. That allows several starts in one test.
        test::StopSound(state);
        test::DropLibrary(state);
        test::WorkingDirectory cwd(folder_.path());
        player_.Start([&] {
            test::UseFiles(state, found);
            // Reported from within the rebuild, so the player knows the folders by the time it
            // decides which notice to show after the start.
            player_.SetMissingFolders(missing, unreadable);
        });
    }
    fixtures::TempDir folder_;
};

TEST_F(PlayerStartTest, WithoutFoldersTheWelcomeShowsTheWayAndAClickOpensTheFolderPage) {
    StartWith("[zarnu]\nSoundOutput=0\n", {}, {});
    EXPECT_EQ(view_.info.caption, "Willkommen!");
    ASSERT_FALSE(view_.info.lines.empty());
    EXPECT_NE(view_.info.lines[1].find("Menü → Einstellungen → Playlist-Ordner"),
              std::string::npos);
    EXPECT_NE(view_.info.lines[1].find("Strg+P"), std::string::npos);
    // What a click on the panel does depends on the notice: the welcome leads to the folder page,
    // while a notice about folders gives way to the title's information.
    player_.AnswerNotice();
    EXPECT_EQ(view_.folderSettingsOpened, 1);
}

TEST_F(PlayerStartTest, MissingFoldersAreNamedUntilAClickOrTheNextTitle) {
    const std::string ini =
        "[zarnu]\nSoundOutput=0\n[IncludeDirs]\nn=2\n1=" + dir_->path() + "\n2=/media/party\n";
    StartWith(ini, tones_, {"/media/party"});
    ASSERT_NE(state.CurStream, 0u) << "the first title plays all the same";
    EXPECT_EQ(view_.info.lines, (std::vector<std::string>{
                                    "Nicht gefunden: /media/party – die Titel bleiben erhalten"}));
    // A click shows the playing title's information again.
    player_.AnswerNotice();
    EXPECT_EQ(view_.info.caption, "Datei-Informationen");
    // These folders are configured already, so the click does not open the folder page.
    EXPECT_EQ(view_.folderSettingsOpened, 0);

    // A second start brings the notice back, this time to be replaced by the next title and not by
    // a click.
    StartWith(ini, tones_, {"/media/party"});
    player_.Vote(0);
    EXPECT_EQ(view_.info.caption, "Datei-Informationen") << "the next title replaces it";
    const InfoPanel shown = view_.info;
    player_.AnswerNotice();
    EXPECT_EQ(view_.info.lines, shown.lines) << "a click on a title's information does nothing";
}

TEST_F(PlayerStartTest, FoldersThatCannotBeReadAreNamedWithTheReason) {
    const std::string ini = "[zarnu]\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" + dir_->path() + "\n";
    // The error number kept for each folder is turned into the reason in brackets: ENOTCONN gives
    // "Verbindung unterbrochen", EIO gives "Ein-/Ausgabefehler".
    StartWith(ini, tones_, {}, {{"/mnt/nas", ENOTCONN}, {"/media/usb/Alben", EIO}});
    ASSERT_NE(state.CurStream, 0u) << "the first title plays all the same";
    EXPECT_EQ(view_.info.caption, "Ordner nicht lesbar");
    EXPECT_EQ(view_.info.lines,
              (std::vector<std::string>{
                  "Nicht lesbar: /mnt/nas (Verbindung unterbrochen) – die Titel bleiben erhalten",
                  "Nicht lesbar: /media/usb/Alben (Ein-/Ausgabefehler) – die Titel bleiben "
                  "erhalten"}));
    player_.AnswerNotice();
    EXPECT_EQ(view_.info.caption, "Datei-Informationen");

    // A dying disk makes many folders fail: the first ten are named, the rest counted.
    std::vector<UnreadableFolder> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({"/media/usb/" + std::to_string(i), ESTALE});
    StartWith(ini, tones_, {"/media/party"}, many);
    // With missing and unreadable folders together the caption changes to one that fits both.
    EXPECT_EQ(view_.info.caption, "Ordner nicht erreichbar");
    ASSERT_EQ(view_.info.lines.size(), 12u);
    EXPECT_EQ(view_.info.lines[0], "Nicht gefunden: /media/party – die Titel bleiben erhalten");
    EXPECT_EQ(view_.info.lines[10], "Nicht lesbar: /media/usb/9 (Netzwerkfreigabe nicht mehr "
                                    "gültig) – die Titel bleiben erhalten");
    EXPECT_EQ(view_.info.lines[11], "… und 2 weitere nicht lesbare Ordner");
}

TEST_F(PlayerStartTest, TheStartRemovesTheTemporaryCopiesOfWritesCutShort) {
    const std::vector<std::string> stale = {".zarnu.pl.tmp-4711-0", ".zarnu.pl.bak.tmp-4711-1",
                                            ".zarnu.ini.tmp-4711-2"};
    for (const std::string& name : stale)
        fixtures::WriteBytes(folder_.file(name), std::string(1000, 'x'));
    // Nearly the same name, but it ends in "x" where the program's own copies have a number. The
    // clean-up must match the whole pattern and leave such a file alone.
    fixtures::WriteBytes(folder_.file(".zarnu.pl.bak.tmp-1-x"), "not ours");
    // Puts the library into the same folder as the settings, so the copies of both files lie where
    // the start looks for them.
    player_.SetLibraryFile(folder_.file("zarnu.pl"));
    StartWith("[zarnu]\nSoundOutput=0\n", {}, {});
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(folder_.file(name))) << name;
    EXPECT_EQ(fixtures::ReadBytes(folder_.file(".zarnu.pl.bak.tmp-1-x")), "not ours");
}

TEST_F(PlayerStartTest, FoldersThatAreAllThereSayNothing) {
    StartWith("[zarnu]\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" + dir_->path() + "\n", tones_, {});
    EXPECT_EQ(view_.info.caption, "Datei-Informationen");
    player_.AnswerNotice();
    EXPECT_EQ(view_.folderSettingsOpened, 0);
}

} // namespace
} // namespace zarnu

namespace zarnu {
namespace {

// A stand-in for a snapserver's stream source: takes connections on a port
// of its own and reads whatever arrives, in real time or faster.
class StreamSink {
  public:
    // Binds to port 0, for which the system picks a free port, and asks for the number afterwards.
    // Until Listen is called the port is taken but refuses connections, so a test can play the
    // absent server first.
    StreamSink() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Zeroed, so the port stays 0 until getsockname fills in the one that was given.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~StreamSink() {
        // Set before the shutdown, which wakes a waiting accept, so the thread finds the flag when
        // it looks. A thread inside recv wakes only when the peer sends or closes; the sound must
        // therefore be stopped before the sink is destroyed.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        // Without a call to Listen there is no thread, and joining one that was not started would
        // throw.
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    int Port() const { return port_; }
    void Listen() {
        ::listen(listener_, 4);
        thread_ = std::thread([this] {
            while (!stop_) {
                const int connection = ::accept(listener_, nullptr, nullptr);
                // The accept fails once the destructor has shut the listener down, and this ends
                // the thread.
                if (connection < 0)
                    return;
                char buffer[4096];
                // Reads and throws away, so the sender does not stall on a full socket buffer. The
                // loop ends when the peer closes, and the next connection is taken.
                while (!stop_ && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
                }
                ::close(connection);
            }
        });
    }

  private:
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor writes it while the thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(PlayerTest, AnAbsentSnapcastServerShowsAndItsReturnClearsTheNotice) {
    // Once the server is given up the sound plays locally; this sends that output to a file
    // instead of a real device.
    sound::testing::UseDiskOutput(dir_->file("local.raw"));
    StreamSink sink; // bound, not yet listening: connections are refused
    test::StopSound(state);
    // Output, host and port have to be set before InitSound, which opens the sound with them.
    state.SoundOutput = kOutputSnapcast;
    state.SnapHost = "127.0.0.1";
    state.SnapPort = sink.Port();
    player_.InitSound();
    player_.PlayTitle(0);
    const std::string server = "127.0.0.1:" + std::to_string(sink.Port());
    // The player looks at the sound's condition in its tick, so each round of waiting ticks first
    // and then checks.
    const auto tickUntil = [&](const auto& done) {
        return zarnu::test::WaitUntil([&] {
            player_.Tick();
            return done();
        });
    };
    // First stage: the server is reported as unreachable, and the panel names its host and port.
    ASSERT_TRUE(tickUntil([&] { return view_.status == "Snapcast nicht erreichbar"; }))
        << view_.status;
    EXPECT_EQ(view_.info.caption, "Snapcast-Server nicht erreichbar");
    EXPECT_NE(view_.info.lines[0].find(server), std::string::npos) << view_.info.lines[0];
    // Second stage: the player has switched to the local output, and the panel gains a second line
    // that says so.
    ASSERT_TRUE(tickUntil([&] { return view_.status == "Snapcast fehlt, spielt lokal"; }))
        << view_.status;
    ASSERT_EQ(view_.info.lines.size(), 2u);
    EXPECT_NE(view_.info.lines[1].find("lokale Ausgabe"), std::string::npos);

    // From here on connections succeed. No call to the player is needed: the ticks alone must find
    // the server again and clear the notice.
    sink.Listen();
    ASSERT_TRUE(tickUntil([&] { return view_.status.find("Snapcast") == std::string::npos; }))
        << view_.status;
    // The title's information is back.
    EXPECT_EQ(view_.info.caption, "Datei-Informationen");
    // The sound stops while the sink still exists, so its connection ends before the sink's thread
    // is joined.
    test::StopSound(state);
    sound::testing::UseDiskOutput("");
}

} // namespace
} // namespace zarnu
