// The guests' wishes: one open wish per guest, at most twenty waiting, the
// most wished one next, and the search that finds titles by name alone.
#include "guests/GuestWishes.h"

#include "library/Playlist.h"
#include "library/PlaylistItem.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zarnu {
namespace {

// Plays a script of wishes: "A3" is guest A (from address A) wishing title
// 3, "B3@A" guest B doing so from A's address. Returns the verdicts: R
// registered, W already wished, F full, O off.
std::string Play(GuestWishes& wishes, const std::string& script) {
    // Splitting at whitespace lets scripts end in a blank, as the generated one below does. For
    // "B3@A", at is 2, so the guest is "guest-B", the address "10.0.0.A" and the title 3. Without
    // '@' the guest's letter also ends the address, so different letters never share one.
    std::istringstream in(script);
    std::string step, verdicts;
    while (in >> step) {
        const std::size_t at = step.find('@');
        const std::string guest = "guest-" + step.substr(0, 1);
        const std::string address =
            "10.0.0." + (at == std::string::npos ? step.substr(0, 1) : step.substr(at + 1));
        const int title =
            std::stoi(step.substr(1, at == std::string::npos ? std::string::npos : at - 1));
        const auto verdict = wishes.Wish(guest, address, title, "Titel " + std::to_string(title));
        // An unexpected verdict becomes '?', which no expected string holds, so the comparison
        // fails and shows which step it was.
        verdicts += verdict == GuestWishes::Verdict::Registered      ? 'R'
                    : verdict == GuestWishes::Verdict::AlreadyWished ? 'W'
                    : verdict == GuestWishes::Verdict::Full          ? 'F'
                    : verdict == GuestWishes::Verdict::Off           ? 'O'
                                                                     : '?';
    }
    return verdicts;
}

// Empties the queue by taking titles until none is left, so it has to run after the checks on
// waiting wishes. The loop tests the optional and not the number in it, so title 0 would not end
// it.
std::string Order(GuestWishes& wishes) {
    std::string order;
    while (const auto title = wishes.TakeNext())
        order += std::to_string(*title) + " ";
    return order;
}

// Each script is played first and the queue drained afterwards. In "A2 B1 C1 D2" title 1 is the
// first to reach two wishes, yet title 2 comes first: a tie goes to the title whose first wish is
// older, not to the one that got its count earlier.
TEST(GuestWishes, TheMostWishedTitleIsNextTiesByTheFirstWish) {
    struct Case {
        const char* script;
        const char* verdicts;
        const char* order; // the titles as they come next
    } const cases[] = {
        {"A1", "R", "1 "},
        {"A1 B2 C2", "RRR", "2 1 "},
        {"A1 B2 C1 D2", "RRRR", "1 2 "}, // a tie: the title wished first
        {"A2 B1 C1 D2", "RRRR", "2 1 "},
        {"A1 A2 B2", "RWR", "1 2 "},   // one open wish per guest
        {"A1 B2@A C2", "RWR", "1 2 "}, // and per address
        {"A1 A1", "RW", "1 "},
    };
    for (const Case& c : cases) {
        GuestWishes wishes;
        EXPECT_EQ(Play(wishes, c.script), c.verdicts) << c.script;
        EXPECT_EQ(Order(wishes), c.order) << c.script;
        EXPECT_FALSE(wishes.TakeNext()) << "nothing waits once all played";
    }
}

TEST(GuestWishes, TwentyWaitAtMostAndAPlayedWishFreesItsGuests) {
    GuestWishes wishes;
    std::string script;
    // Guests 'a' to 't' wish titles 0 to 19, each from an address of its own, so no wish is turned
    // down as a second one. Lower case keeps them apart from guest Z.
    for (int i = 0; i < 20; ++i)
        script += std::string(1, static_cast<char>('a' + i)) + std::to_string(i) + " ";
    EXPECT_EQ(Play(wishes, script), std::string(20, 'R'));
    // The twenty-first title is refused. Z must have no open wish after that, or the next step
    // would give W instead of R.
    EXPECT_EQ(Play(wishes, "Z99"), "F");
    EXPECT_EQ(Play(wishes, "Z5"), "R") << "joining a waiting title is no new wish";
    EXPECT_EQ(wishes.Waiting().size(), 20u);
    EXPECT_EQ(wishes.Waiting().front().title, 5);
    EXPECT_EQ(wishes.Waiting().front().count, 2);
    // The address matches no wish, so the guest's name alone has to find it.
    EXPECT_EQ(wishes.WishOf("guest-Z", "nowhere"), 5);
    EXPECT_EQ(wishes.TakeNext(), 5);
    EXPECT_EQ(wishes.WishOf("guest-Z", "nowhere"), -1);
    // Taking title 5 did two things this needs: it ended Z's open wish and brought the waiting
    // titles down to 19, leaving room for title 99.
    EXPECT_EQ(Play(wishes, "Z99"), "R") << "the played wish is no longer open";
}

TEST(GuestWishes, TheHostRemovesAWishAndTurnsThemOff) {
    GuestWishes wishes;
    EXPECT_EQ(Play(wishes, "A1 B2 C2"), "RRR");
    // The argument is the title, not a place in the queue. Both wishes for title 2, by B and C, go
    // with it, and title 1 stays.
    wishes.Remove(2);
    EXPECT_EQ(wishes.Waiting().size(), 1u);
    EXPECT_EQ(Play(wishes, "B3"), "R") << "a removed wish is no longer open";
    // Titles 1 and 3 are waiting here, so switching off has to empty the queue as well as refuse
    // new wishes.
    wishes.SetOn(false);
    EXPECT_TRUE(wishes.Waiting().empty());
    EXPECT_EQ(Play(wishes, "D4"), "O");
    EXPECT_FALSE(wishes.TakeNext());
}

TEST(GuestWishes, TheSearchFindsTitlesByNameAtMostTwenty) {
    TPlaylist library;
    // Odd numbers get the "Über" name and even ones "Sommerregen", 15 of each. The folder "geheim"
    // is in every path but in no title, so a hit for it could only come from the path.
    for (int i = 0; i < 30; ++i) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = "/musik/geheim/" + std::to_string(i) + ".mp3";
        item.Title = (i % 2 ? "Über den Wolken " : "Sommerregen ") + std::to_string(i);
        library.AddItem(item);
    }
    EXPECT_EQ(FindTitles(library, "über").size(), 15u);
    EXPECT_EQ(FindTitles(library, "ÜBER").size(), 15u);
    // Every title contains an "e", so the empty result comes from the length of the search text
    // and not from a lack of matches.
    EXPECT_EQ(FindTitles(library, "e").size(), 0u) << "one letter finds nothing";
    // "en " ends both names before the number, so all 30 titles match and the limit has to cut the
    // list.
    const auto all = FindTitles(library, "en ");
    ASSERT_EQ(all.size(), GuestWishes::kMaxFound);
    for (const GuestFound& f : all) {
        // The number in a result must lead back to the item whose title was shown, since a guest's
        // wish is made by number.
        const TPlaylistItem* item = library.GetItem(f.title);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(f.text, item->Title);
    }
    EXPECT_TRUE(FindTitles(library, "geheim").empty()) << "the file's path is not searched";
}

} // namespace
} // namespace zarnu
