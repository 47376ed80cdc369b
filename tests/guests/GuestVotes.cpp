// The rules of the guests' votes as a table: each case plays one run of a
// title with votes from phones and from the window's buttons mixed.
#include "guests/GuestVotes.h"

#include "common/JukeboxState.h"
#include "library/Random.h"
#include "player/Player.h"
#include "player/support/PlayerTesting.h"
#include "player/support/TitleLibrary.h"

#include <QImage>

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

class GuestVotesTest : public ::testing::Test {
  protected:
    JukeboxState state;

    static void SetUpTestSuite() {
        dir_ = new fixtures::TempDir;
        tones_ = test::WriteTones(*dir_, 3, 2.0, "guest");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        InitGlobals(state);
        state.MaxVotings = 2;
        test::UseFiles(state, tones_);
        test::StartSilentSound(state);
        player_.SetRandom(&random_);
        player_.SetReadWait(test::kWaitForReads);
        player_.SetLibraryFile(dir_->file("zarnu.pl"));
    }
    void TearDown() override {
        test::StopSound(state);
        test::DropLibrary(state);
        state.Paused = false;
    }

    // Plays one script of votes on the title playing now: "+A" is guest A
    // (browser A at address A) voting up, "-B@A" guest B voting down from A's
    // address, "W+", "W-", "W0" the window's buttons, "old+C" a vote for the
    // run before this one. Returns the guests' verdicts: R registered,
    // V already voted, O run over, N no title.
    std::string Play(GuestVotes& voting, const std::string& script) {
        std::istringstream in(script);
        std::string step, verdicts;
        while (in >> step) {
            if (step[0] == 'W') {
                player_.Vote(step[1] == '+' ? 1 : step[1] == '-' ? -1 : 0);
                continue;
            }
            const bool old = step.rfind("old", 0) == 0;
            if (old)
                step.erase(0, 3);
            GuestVoteRequest r;
            r.vote = step[0] == '+' ? 1 : -1;
            r.guest = std::string("guest-") + step[1];
            r.address = "10.0.0." + std::string(1, step.size() > 3 ? step[3] : step[1]);
            r.run = old ? previousRun_ : voting.Run();
            r.present = present_;
            const std::uint64_t before = voting.Run();
            const GuestVoteReply reply = voting.Vote(r);
            if (voting.Run() != before)
                previousRun_ = before;
            verdicts += reply.registered                                             ? 'R'
                        : reply.reason == "Der Titel ist schon vorbei"               ? 'O'
                        : reply.reason == "Gerade läuft kein Titel"                  ? 'N'
                        : reply.reason.find("schon abgestimmt") != std::string::npos ? 'V'
                                                                                     : '?';
        }
        return verdicts;
    }

    static fixtures::TempDir* dir_;
    static std::vector<std::string> tones_;

    test::FakeSoundClock clock_;
    test::FakeView view_;
    SeededRandom random_{11};
    JukeboxPlayer player_{view_, state};
    GuestBoard board_;
    std::uint64_t previousRun_ = 0;
    int present_ = 0; // the guests the server has seen lately
};

fixtures::TempDir* GuestVotesTest::dir_ = nullptr;
std::vector<std::string> GuestVotesTest::tones_;

TEST_F(GuestVotesTest, RulesOfOneRun) {
    struct Case {
        const char* script;
        int quorum;
        int maxVotings;
        const char* verdicts;
        std::int32_t rating; // of the title that played
        std::int32_t plays;
        bool ended;
        std::int32_t voteCount; // the window's votes, while the run goes on
    } const cases[] = {
        {"+A", 2, 2, "R", 1, 1, false, 0},
        {"-A", 2, 2, "R", -1, 1, false, 0},
        {"-A", 1, 2, "R", -1, 1, true, 0},
        {"-A -B", 2, 2, "RR", -1, 1, true, 0},
        {"+A -B -C", 2, 2, "RRR", -1, 1, true, 0},
        {"+A +B -C -D", 2, 2, "RRRR", 0, 1, false, 0},
        {"+A +B -C -D -E", 2, 2, "RRRRR", -1, 1, true, 0},
        {"+A -B", 1, 2, "RR", 0, 1, false, 0},
        {"-A -B", 3, 2, "RR", -1, 1, false, 0},
        {"-A", 0, 2, "R", -1, 1, true, 0},        // below the range: 1
        {"-A -B", 500, 2, "RR", -1, 1, false, 0}, // above it: 99
        // The guests together move the rating one step: the sign of their
        // ups minus their downs, taken back by as many votes the other way.
        {"+A +B +C", 2, 2, "RRR", 1, 1, false, 0},
        {"+A -B", 2, 2, "RR", 0, 1, false, 0},
        {"+A -B +C", 2, 2, "RRR", 1, 1, false, 0},
        {"-A +B +C", 2, 2, "RRR", 1, 1, false, 0},
        {"+A +B -C -D -E -F", 2, 2, "RRRRRR", -1, 1, true, 0},
        // One vote per browser and per address, final.
        {"+A +A@B", 2, 2, "RV", 1, 1, false, 0},
        {"+A -A@B", 2, 2, "RV", 1, 1, false, 0},
        {"+A +B@A", 2, 2, "RV", 1, 1, false, 0},
        {"-A -A -A@C", 2, 2, "RVV", -1, 1, false, 0},
        // Plays counts the run once, whoever voted first.
        {"W+ +A +B", 2, 2, "RR", 2, 1, false, 1},
        {"+A W+", 2, 2, "R", 2, 1, false, 1},
        {"+A W0", 2, 2, "R", 1, 1, true, 0},
        {"W0", 2, 2, "", 0, 1, true, 0},
        // MaxVotings limits the window's buttons only.
        {"W+ W+ +A -B", 2, 1, "RR", 1, 1, false, 1},
        {"W+ W- +A +B +C", 2, 1, "RRR", 2, 1, false, 1},
        {"+A +B +C W+", 2, 0, "RRR", 1, 1, false, 0},
        {"+A +B +C W- W0", 2, 0, "RRR", 1, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SetUp();
        state.MaxVotings = c.maxVotings;
        GuestVotes voting(player_, board_);
        voting.SetQuorum(c.quorum);
        player_.PlayTitle(0);
        TPlaylistItem* item = state.MainPlaylist->GetItem(0);
        const std::uint64_t run = voting.Run();
        ASSERT_NE(run, 0u);
        EXPECT_EQ(Play(voting, c.script), c.verdicts);
        EXPECT_EQ(item->Rating, c.rating);
        EXPECT_EQ(item->Plays, c.plays);
        EXPECT_EQ(voting.Run() != run, c.ended);
        if (!c.ended) {
            EXPECT_EQ(state.VoteCount, c.voteCount);
            voting.Refresh(); // the window's votes reach the guests with the next refresh
            EXPECT_EQ(board_.Read("", "").current.rating, item->RatingText);
        }
        TearDown();
    }
}

TEST_F(GuestVotesTest, TheGuestsSkipOnlyWithAThirdOfThoseSeenAndOncePer30Seconds) {
    auto now = std::chrono::steady_clock::now();
    struct Case {
        int present;
        const char* script;
        bool ended;
    } const cases[] = {
        {6, "-A", false},      {6, "-A -B", true},    {7, "-A -B", false},
        {7, "-A -B -C", true}, {9, "-A -B -C", true}, {30, "-A -B -C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.present) + ": " + c.script);
        SetUp();
        present_ = c.present;
        GuestVotes voting(player_, board_);
        voting.SetClock([&] { return now; });
        voting.SetQuorum(1);
        player_.PlayTitle(0);
        const std::uint64_t run = voting.Run();
        Play(voting, c.script);
        EXPECT_EQ(voting.Run() != run, c.ended);
        now += GuestVotes::kSkipPause;
        TearDown();
    }

    SetUp();
    present_ = 0;
    GuestVotes voting(player_, board_);
    voting.SetClock([&] { return now; });
    voting.SetQuorum(1);
    player_.PlayTitle(0);
    std::uint64_t run = voting.Run();
    ASSERT_EQ(Play(voting, "-A"), "R");
    ASSERT_NE(voting.Run(), run);
    run = voting.Run();
    now += GuestVotes::kSkipPause - 1s;
    EXPECT_EQ(Play(voting, "-B -C"), "RR");
    EXPECT_EQ(voting.Run(), run) << "a second skip within 30 s";
    EXPECT_EQ(state.CurItem->Rating, -1) << "the votes still count";
    now += 1s;
    EXPECT_EQ(Play(voting, "-D"), "R");
    EXPECT_NE(voting.Run(), run);
}

TEST_F(GuestVotesTest, SixtyThousandAddressesMoveTheRatingOneStep) {
    GuestVotes voting(player_, board_);
    voting.SetQuorum(99);
    player_.PlayTitle(0);
    TPlaylistItem* item = state.MainPlaylist->GetItem(0);
    const std::int32_t rating = item->Rating == NotRated ? 0 : item->Rating;
    const std::int32_t plays = item->Plays;
    for (int i = 0; i < 60000; ++i) {
        GuestVoteRequest r;
        r.run = voting.Run();
        r.vote = 1;
        r.guest = "guest-" + std::to_string(i);
        r.address = "10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." +
                    std::to_string(i & 255);
        ASSERT_TRUE(voting.Vote(r).registered) << i;
    }
    EXPECT_EQ(item->Rating, rating + 1);
    EXPECT_EQ(item->Plays, plays + 1);
    EXPECT_EQ(state.CurItem, item);
}

TEST_F(GuestVotesTest, GuestVotesStopAtTheEndsAndStepOverTheUnratedValue) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t rating, plays;
        const char* script;
        std::int32_t ratingAfter, playsAfter;
    } const cases[] = {
        {max, max, "+A", max, max},
        {min, 1, "-A", min, 2},
        {NotRated - 1, 1, "+A", NotRated + 1, 2},
        {NotRated + 1, 1, "-A", NotRated - 1, 2},
        {NotRated - 1, 1, "+A +B", NotRated + 1, 2},
        {NotRated + 1, 1, "-A +B", NotRated + 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SetUp();
        GuestVotes voting(player_, board_);
        voting.SetQuorum(99);
        TPlaylistItem* item = state.MainPlaylist->GetItem(0);
        item->Rating = c.rating;
        item->Plays = c.plays;
        player_.PlayTitle(0);
        Play(voting, c.script);
        EXPECT_EQ(item->Rating, c.ratingAfter);
        EXPECT_EQ(item->Plays, c.playsAfter);
        TearDown();
    }
}

TEST_F(GuestVotesTest, AVoteForAnEndedRunIsNeverAppliedToTheNextTitle) {
    GuestVotes voting(player_, board_);
    voting.SetQuorum(1);
    player_.PlayTitle(0);
    EXPECT_EQ(Play(voting, "-A"), "R");
    ASSERT_NE(state.CurItem, nullptr);
    TPlaylistItem* next = state.CurItem;
    const std::int32_t rating = next->Rating, plays = next->Plays;
    const int repaints = view_.listRepaints;
    EXPECT_EQ(Play(voting, "old+B old-C"), "OO");
    EXPECT_EQ(next->Rating, rating);
    EXPECT_EQ(next->Plays, plays);
    EXPECT_EQ(view_.listRepaints, repaints);
    EXPECT_EQ(Play(voting, "+B"), "R") << "the next run takes votes afresh, from A too";
    EXPECT_EQ(Play(voting, "+A"), "R");
}

TEST_F(GuestVotesTest, AGuestVoteRepaintsTheList) {
    GuestVotes voting(player_, board_);
    player_.PlayTitle(1);
    const int repaints = view_.listRepaints;
    Play(voting, "+A");
    EXPECT_EQ(view_.listRepaints, repaints + 1);
    EXPECT_EQ(state.CurItem->RatingText, [] {
        TPlaylistItem i;
        InitItem(i);
        i.Rating = 1;
        i.Plays = 1;
        UpdateItemTexts(i);
        return i.RatingText;
    }());
}

TEST_F(GuestVotesTest, WithoutATitleEveryVoteIsRefused) {
    test::UseLibrary(state, {});
    GuestVotes voting(player_, board_);
    player_.PlayNext();
    EXPECT_EQ(voting.Run(), 0u);
    EXPECT_EQ(Play(voting, "+A -B"), "NN");
    GuestVoteRequest r{5, 1, "g", "10.0.0.1"};
    EXPECT_EQ(voting.Vote(r).reason, "Der Titel ist schon vorbei");
    EXPECT_EQ(board_.Read("g", "10.0.0.1").run, 0u);
}

TEST_F(GuestVotesTest, ARebuildThatLeavesNoTitleEndsTheRun) {
    GuestVotes voting(player_, board_);
    player_.PlayTitle(0);
    const std::uint64_t run = voting.Run();
    state.CurItem = nullptr; // what a rebuild does before it starts the next title
    GuestVoteRequest r{run, 1, "g", "10.0.0.1"};
    EXPECT_EQ(voting.Vote(r).reason, "Der Titel ist schon vorbei");
}

TEST_F(GuestVotesTest, TheBoardShowsTheTitleThePositionAndTheLastFive) {
    GuestVotes voting(player_, board_);
    auto now = std::chrono::steady_clock::now();
    voting.SetClock([&] { return now += GuestVotes::kSkipPause; }); // every skip counts
    voting.SetQuorum(1);
    player_.PlayTitle(0);
    clock_.Advance(500ms);
    voting.Refresh();
    GuestStatus s = board_.Read("guest-A", "10.0.0.A");
    EXPECT_EQ(s.run, voting.Run());
    EXPECT_EQ(s.current.title, state.CurItem->Title);
    EXPECT_EQ(s.current.rating, state.CurItem->RatingText);
    EXPECT_EQ(s.length, state.CurLength);
    EXPECT_NEAR(s.elapsed, 500, 30);
    EXPECT_TRUE(s.recent.empty());

    std::vector<GuestTitle> played;
    for (int i = 0; i < 7; ++i) {
        const std::string guest = std::string(1, static_cast<char>('A' + i));
        const TPlaylistItem* ending = state.CurItem;
        ASSERT_EQ(Play(voting, "-" + guest), "R");
        // The title that just ended is first, with the rating its run left.
        s = board_.Read("x", "y");
        ASSERT_FALSE(s.recent.empty());
        EXPECT_EQ(s.recent.front().title, ending->Title);
        EXPECT_EQ(s.recent.front().rating, ending->RatingText);
        played.insert(played.begin(), s.recent.front());
    }
    EXPECT_EQ(s.recent.size(), GuestVotes::kRecentTitles);
    EXPECT_EQ(s.recent[0].title, played[0].title);
    EXPECT_EQ(board_.Read("guest-G", "10.0.0.G").myVote, 0) << "a new run, no vote yet";
    Play(voting, "+H");
    EXPECT_EQ(board_.Read("guest-H", "elsewhere").myVote, 1);
    EXPECT_EQ(board_.Read("other", "10.0.0.H").myVote, 1);
}

TEST_F(GuestVotesTest, CountsTheGuestsWhoVotedInTheLastTenMinutes) {
    auto now = std::chrono::steady_clock::now();
    GuestVotes voting(player_, board_);
    voting.SetClock([&] { return now; });
    voting.SetQuorum(99);
    player_.PlayTitle(0);
    Play(voting, "+A +B");
    now += 9min;
    EXPECT_EQ(voting.RecentVoters(), 2);
    player_.Vote(0);
    Play(voting, "+A +C");
    EXPECT_EQ(voting.RecentVoters(), 3);
    now += 2min;
    EXPECT_EQ(voting.RecentVoters(), 2);
    now += 9min;
    EXPECT_EQ(voting.RecentVoters(), 0);
}

// The page shows the title's picture: a cover file in its folder reaches the
// board (for the server alone), and a title without one has none.
TEST_F(GuestVotesTest, TheBoardKnowsThePictureOfTheCurrentTitle) {
    fixtures::TempDir dir;
    const std::vector<std::string> pictured = test::WriteTones(dir, 1, 2.0, "pictured");
    QImage(40, 30, QImage::Format_RGB32).save(QString::fromStdString(dir.file("cover.png")));
    for (const bool withCover : {true, false}) {
        test::DropLibrary(state);
        test::UseFiles(state, withCover ? pictured : tones_);
        GuestVotes voting(player_, board_);
        player_.PlayTitle(0);
        voting.Refresh();
        EXPECT_EQ(board_.CoverFile(), withCover ? dir.file("cover.png") : "") << withCover;
    }
}

} // namespace
} // namespace zarnu
