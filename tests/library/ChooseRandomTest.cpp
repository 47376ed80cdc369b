/*
 * Checks the weighted draw of TPlaylist::ChooseRandom. One number r from 0 up to but not including
 * 1 is multiplied by the sum of all weights, and the first title whose running sum reaches that
 * threshold is chosen. ScriptedRandom supplies fixed numbers, so the expected title can be worked
 * out by hand, and counts how many were taken. Other tests compare the result with a plain
 * reference version, check that the seeded generator repeats, and cover excluded titles.
 */
#include "library/Playlist.h"

#include "library/Literal.h"
#include "library/TestItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>

namespace zarnu {
namespace {

using test::MakeItem;

// Hands out given numbers and counts the draws.
class ScriptedRandom : public RandomSource {
  public:
    explicit ScriptedRandom(std::deque<double> numbers) : numbers_(std::move(numbers)) {}
    // Once the given numbers are used up it returns 0.5 instead of failing, so a draw too many
    // shows in the counter and not as a crash.
    double Next() override {
        ++draws;
        if (numbers_.empty())
            return 0.5;
        const double r = numbers_.front();
        numbers_.pop_front();
        return r;
    }
    int draws = 0;

  private:
    std::deque<double> numbers_;
};

// Turns the returned pointer into a position by its distance from the first item, with -1 for no
// title. It also requires that a choice takes exactly one number.
std::int32_t Choose(TPlaylist& list, double r) {
    ScriptedRandom random({r});
    const TPlaylistItem* item = list.ChooseRandom(random);
    EXPECT_EQ(random.draws, 1);
    return item == nullptr ? -1 : static_cast<std::int32_t>(item - list.GetItem(0));
}

// The weights fit 1 + rating / plays with a floor of 0: B has 1 + 3 / 2 = 2.5, and C would have -1
// and gets 0. The running sums are 1.0, 3.5, 3.5 and 5.5.
TPlaylist WorkedExample() {
    TPlaylist list;
    list.AddItem(MakeItem("A", "", 0, 1));  // 1.0
    list.AddItem(MakeItem("B", "", 3, 2));  // 2.5
    list.AddItem(MakeItem("C", "", -4, 2)); // 0.0
    list.AddItem(MakeItem("D", "", 1, 1));  // 2.0
    return list;
}

TEST(ChooseRandom, EmptyLibraryDrawsNothing) {
    TPlaylist list;
    ScriptedRandom random({});
    EXPECT_EQ(list.ChooseRandom(random), nullptr);
    EXPECT_EQ(random.draws, 0);
}

TEST(ChooseRandom, WorkedExample) {
    TPlaylist list = WorkedExample();
    // The threshold is r * 5.5: 0.60 gives 3.3, which B reaches at 3.5, and 0.64 gives 3.52, which
    // passes B and C and lands on D. The last r is the largest number below 1.
    const struct {
        double r;
        std::int32_t chosen;
    } cases[] = {
        {0.10, 0}, {0.60, 1}, {0.64, 3}, {0.0, 0}, {std::nextafter(1.0, 0.0), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Choose(list, c.r), c.chosen) << c.r;
}

TEST(ChooseRandom, AThresholdOnASumPicksWhereItIsFirstReached) {
    TPlaylist example = WorkedExample();
    double r = 3.5 / 5.5; // nudged until r * 5.5 is exactly the sum at B and C
    // Rounding may put the product slightly off 3.5, so r is moved by the smallest possible steps,
    // first up and then down, until the product is exact.
    while (r * 5.5 < 3.5)
        r = std::nextafter(r, 1.0);
    while (r * 5.5 > 3.5)
        r = std::nextafter(r, 0.0);
    ASSERT_EQ(r * 5.5, 3.5);
    // B and C both have the sum 3.5. The first one to reach it wins, so C with its weight of 0 is
    // passed over; the next larger r already leads to D.
    EXPECT_EQ(Choose(example, r), 1);
    EXPECT_EQ(Choose(example, std::nextafter(r, 1.0)), 3);

    TPlaylist list;
    list.AddItem(MakeItem("a", "", 0, 1));  // 1
    list.AddItem(MakeItem("b", "", -1, 1)); // 0
    list.AddItem(MakeItem("c", "", 0, 1));  // 1
    EXPECT_EQ(Choose(list, 0.5), 0);        // t = 1.0 equals the first sum
    // Steps of 1/64 are exact in binary, so the loop visits 64 evenly spaced values without
    // rounding drift.
    for (double u = 0.0; u < 1.0; u += 1.0 / 64)
        EXPECT_NE(Choose(list, u), 1) << u;
}

// The sum is 0, so the threshold is 0 for every r, and the first title reaches it at once.
TEST(ChooseRandom, AllWeightsZeroGiveTheFirst) {
    TPlaylist list;
    for (const char* name : {"a", "b", "c"})
        list.AddItem(MakeItem(name, "", -5, 1));
    for (double r : {0.0, 0.3, 0.999})
        EXPECT_EQ(Choose(list, r), 0);
}

TEST(ChooseRandom, OneTitleIsAlwaysChosen) {
    TPlaylist list;
    list.AddItem(MakeItem("a", "", -5, 1));
    for (double r : {0.0, 0.5, 0.999999})
        EXPECT_EQ(Choose(list, r), 0);
}

TEST(ChooseRandom, UnratedTitlesWinAlmostAlways) {
    TPlaylist list = WorkedExample();
    list.AddItem(MakeItem("E"));
    // The total with the unrated E is 201532.5. A threshold of 5.4 still falls within the 5.5 of
    // the four rated titles; the next line gives about 5.52 and is already past them.
    EXPECT_EQ(Choose(list, 5.4 / 201532.5), 3);
    EXPECT_EQ(Choose(list, 0.0000274), 4);
}

TEST(ChooseRandom, AgreesWithTheArrayOfSums) {
    // Both generators have fixed seeds, so a failing round comes up again on the next run.
    std::mt19937 engine(3);
    SeededRandom numbers(11);
    for (int round = 0; round < 50; ++round) {
        TPlaylist list;
        const int n = 1 + static_cast<int>(engine() % 60);
        for (int i = 0; i < n; ++i) {
            const int kind = static_cast<int>(engine() % 4);
            const std::int32_t rating =
                kind == 0 ? NotRated : static_cast<std::int32_t>(engine() % 9) - 4;
            // About a quarter of the titles are unrated with no plays; the others have ratings
            // from -4 to 4 and 1 to 5 plays, so weights of zero occur as well.
            list.AddItem(MakeItem(std::to_string(i), "", rating, kind == 0 ? 0 : 1 + engine() % 5));
        }
        for (int draw = 0; draw < 20; ++draw) {
            const double r = numbers.Next();
            EXPECT_EQ(Choose(list, r), literal::ChooseRandom(list, r));
        }
    }
}

TEST(ChooseRandom, ProgramGeneratorIsSeedable) {
    TPlaylist list;
    for (int i = 0; i < 50; ++i)
        list.AddItem(MakeItem(std::to_string(i), "", 0, 1));
    // Seeding again with the same number must repeat the same two choices. Pointers can be
    // compared because the list is not changed in between.
    SeedProgramRandom(42);
    const TPlaylistItem* first = list.ChooseRandom();
    const TPlaylistItem* second = list.ChooseRandom();
    SeedProgramRandom(42);
    EXPECT_EQ(list.ChooseRandom(), first);
    EXPECT_EQ(list.ChooseRandom(), second);
}

TEST(ChooseRandom, SeededRandomStaysInTheUnitInterval) {
    SeededRandom random(1);
    double low = 1.0;
    double high = 0.0;
    for (int i = 0; i < 100000; ++i) {
        // A value of 1.0 must not occur. The two checks after the loop show that the numbers come
        // close to both ends of the range.
        const double r = random.Next();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_LT(low, 0.001);
    EXPECT_GT(high, 0.999);
}

TEST(ChooseRandom, ExcludedTitlesWeighNothingAndAreNeverChosen) {
    TPlaylist list = WorkedExample(); // weights 1.0, 2.5, 0.0, 2.0
    auto chosen = [&list](double r, const std::vector<bool>& excluded) {
        ScriptedRandom random({r});
        const TPlaylistItem* item = list.ChooseRandom(random, excluded);
        // A number is drawn even when all titles are excluded, unlike with an empty library, which
        // draws none.
        EXPECT_EQ(random.draws, 1);
        return item == nullptr ? -1 : static_cast<std::int32_t>(item - list.GetItem(0));
    };
    struct Case {
        double r;
        std::vector<bool> excluded;
        std::int32_t expected;
    };
    // Excluded titles add 0 to the sums but keep their positions. The list of flags may be shorter
    // than the library; titles beyond its end count as not excluded. Without D the total is 3.5,
    // so 0.99 gives 3.465, which B reaches.
    const Case cases[] = {
        {0.10, {}, 0},                          // the plain draw: t = 0.55 reaches A
        {0.10, {false, true}, 0},               // without B the sums are 1.0, 1.0, 1.0, 3.0
        {0.40, {false, true}, 3},               // t = 1.2 passes A and lands on D
        {0.00, {true}, 1},                      // t = 0 would take position 0: the next one instead
        {0.99, {false, false, false, true}, 1}, // without D the last reachable title is B
        {0.50, {true, true, true, true}, -1},   // nothing left to play
    };
    for (const Case& c : cases)
        EXPECT_EQ(chosen(c.r, c.excluded), c.expected) << "r = " << c.r;
}

} // namespace
} // namespace zarnu
