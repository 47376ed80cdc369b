/*
 * Checks the order in which a library's titles are displayed, as a list of playlist positions.
 * Small cases with hand-written results pin down the two comparisons, by title and by rating, and
 * the orders built on them. Random libraries full of ties are then put through both
 * BuildDisplayOrder and the literal procedure, which must agree position by position, since
 * entries that compare equal do not simply keep their playlist order. ExchangeOrder is also
 * checked alone, on plain ranks. The random generators have constant seeds, so a failing round
 * comes back on the next run.
 */
#include "library/DisplayOrder.h"
#include "library/ExchangeOrder.h"

#include "library/Literal.h"
#include "library/TestItems.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace zarnu {
namespace {

using test::MakeItem;

// The running number becomes the path, so equal titles still make separate entries and each
// entry's position is its place in the argument list.
TPlaylist Titles(std::initializer_list<const char*> titles) {
    TPlaylist list;
    int i = 0;
    for (const char* title : titles)
        list.AddItem(MakeItem(std::to_string(i++), title));
    return list;
}

// CompareTitles returns differences of varying size; this keeps only -1, 0 or 1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Letters fold to upper case, which shows in the characters between Z (0x5A) and a (0x61): "["
// (0x5B) comes after "z" because z counts as 0x5A. Folding to lower case would turn that around.
TEST(DisplayOrder, CompareTitlesFoldsOnlyAsciiLetters) {
    const struct {
        const char* s;
        const char* t;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0}, {"abc", "abd", -1},    {"ab", "abc", -1},
        {"", "", 0},       {"Z", "\xC3\x84", -1}, {"\xC3\xA4", "\xC3\x84", 1},
        {"[", "z", 1},     {"_", "Z", 1},         {"`", "A", 1},
        {"@", "a", -1},    {"a b", "ab", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sign(CompareTitles(c.s, c.t)), c.sign) << c.s << " vs " << c.t;
    // The value is the difference of the first two folded characters that differ or, when one
    // title begins with the other, of the lengths: 4 - 2 = 2.
    EXPECT_EQ(CompareTitles("a", "c"), 'A' - 'C');
    EXPECT_EQ(CompareTitles("abcd", "ab"), 2);
}

TEST(DisplayOrder, TitlesCompareByTheirCodePageValues) {
    // Ärzte, „Lied“, – Intro, € uro: the code page puts € (0x80) before
    // „ (0x84), – (0x96) and Ä (0xC4).
    const TPlaylist list = Titles(
        {"\xC3\x84rzte", "\xE2\x80\x9ELied\xE2\x80\x9C", "\xE2\x80\x93 Intro", "\xE2\x82\xAC uro"});
    // The result holds playlist positions, so the leading 3 means that the fourth title given is
    // shown first.
    EXPECT_EQ(BuildDisplayOrder(list, 0), (std::vector<std::int32_t>{3, 1, 2, 0}));
    // A character outside the code page counts as 256 plus its code point and so comes after every
    // one inside: 255 - (256 + 937) = -938. The euro literals are split before "a" and "A" because
    // a hex escape would otherwise take these letters as further digits.
    const struct {
        const char* s;
        const char* t;
        int value;
    } cases[] = {
        {"\xC3\xBF", "\xCE\xA9", 255 - (256 + 0x3A9)}, // ÿ before Ω, which the code page lacks
        {"\xCE\xA9", "\xCE\xA9x", -1},                 // lengths count characters
        {"\xE2\x82\xAC"
         "a",
         "\xE2\x82\xAC"
         "A",
         0},                                   // a-z still fold
        {"\xC5\xA0", "\xC5\xA1", 0x8A - 0x9A}, // Š and š differ
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareTitles(c.s, c.t), c.value) << c.s << " " << c.t;
}

// Unrated titles come first, then higher ratings, then more plays. For the damaged count, 1 -
// INT32_MIN is 2147483649, which 32 bits would turn into -2147483647.
TEST(DisplayOrder, CompareByRating) {
    const TPlaylistItem unrated = MakeItem("u", "U");
    const TPlaylistItem good = MakeItem("g", "G", 2, 2);
    const TPlaylistItem neutralOften = MakeItem("n3", "N", 0, 3);
    const TPlaylistItem neutralOnce = MakeItem("n1", "N", 0, 1);
    EXPECT_EQ(CompareByRating(unrated, good), -1);
    EXPECT_EQ(CompareByRating(good, unrated), 1);
    // With equal ratings the value is the second item's plays minus the first's: 3 - 1 = 2.
    EXPECT_EQ(CompareByRating(neutralOnce, neutralOften), 2);
    EXPECT_EQ(CompareByRating(neutralOnce, neutralOnce), 0);
    EXPECT_LT(CompareByRating(MakeItem("a", "a", 0, 1), MakeItem("b", "B", 0, 1)), 0);
    // Play counts of damaged data must not wrap into the opposite sign.
    EXPECT_GT(CompareByRating(MakeItem("a", "", 0, INT32_MIN), MakeItem("b", "", 0, 1)), 0);
}

// {"B", "b", "A"} shows that ties may change places. B is exchanged with A at the far end, which
// leaves A, b, B, or positions 2, 1, 0; a stable sort would give 2, 0, 1.
TEST(DisplayOrder, Examples) {
    const struct {
        TPlaylist list;
        std::uint8_t order;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {Titles({}), 0, {}},
        {Titles({"x"}), 0, {0}},
        {Titles({"b", "A", "a"}), 0, {1, 2, 0}},
        {Titles({"B", "b", "A"}), 0, {2, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildDisplayOrder(c.list, c.order), c.expected);

    // The unrated title leads, the rating of 2 follows, and the two rated 0 are ordered by 3 plays
    // before 1. Orders 1, 2 and 255 must agree: here each value other than 0 means by rating.
    TPlaylist rated;
    rated.AddItem(MakeItem("a", "A"));
    rated.AddItem(MakeItem("b", "B", 0, 1));
    rated.AddItem(MakeItem("c", "C", 0, 3));
    rated.AddItem(MakeItem("d", "D", 2, 2));
    for (std::uint8_t order : {1, 2, 255})
        EXPECT_EQ(BuildDisplayOrder(rated, order), (std::vector<std::int32_t>{0, 3, 2, 1}));
}

TEST(DisplayOrder, TitlesThatAreNotUtf8) {
    // Such titles reach the order only when the library file's reader has
    // not made them valid; each invalid byte stands for U+FFFD, after every
    // character of the code page.
    const std::string invalid(300, '\xFF');
    // In the last case ÿ counts as 255, Ω as 256 + 0x3A9 and each invalid byte as 256 + 0xFFFD.
    // The two long titles agree in 300 characters, so the one with the extra x is longer by one
    // and comes last.
    const struct {
        std::vector<std::string> titles;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {{"caf\xE9", "caf\xE9"}, {0, 1}},
        {{"\x80\x80\x80", "\x80\x80\x80"}, {0, 1}},
        {{"b", invalid, "a", invalid}, {2, 0, 1, 3}},
        {{invalid, "\xC3\xBF", invalid + "x", "\xCE\xA9"}, {1, 3, 0, 2}},
    };
    for (const auto& c : cases) {
        TPlaylist list;
        for (std::size_t i = 0; i < c.titles.size(); ++i)
            list.AddItem(MakeItem(std::to_string(i), c.titles[i]));
        EXPECT_EQ(BuildDisplayOrder(list, 0), c.expected);
        EXPECT_EQ(BuildDisplayOrder(list, 0), literal::DisplayOrder(list, 0));
        EXPECT_EQ(BuildDisplayOrder(list, 1), literal::DisplayOrder(list, 1));
    }
}

// Libraries full of ties: few distinct titles in mixed case, few weights and plays.
// `distinct` of 1 to 6 draws from as many plain stems, 7 and more adds the
// characters of code page 1252's upper half and some it lacks.
TPlaylist RandomLibrary(std::mt19937& random, int n, int distinct) {
    // There are twelve stems, which is why the index below is capped at 12 whatever `distinct`
    // says.
    static const char* const stems[] = {
        "a",
        "b",
        "ab",
        "",
        "ä",
        "[x]",
        "\xE2\x82\xAC", // €
        "\xE2\x80\x9E", // „
        "\xC3\xBF"
        "b",        // ÿb
        "\xCE\xA9", // Ω
        "\xC4\x81"
        "a",              // āa
        "\xE2\x80\x93 b", // – b
    };
    TPlaylist list;
    for (int i = 0; i < n; ++i) {
        std::string title = stems[random() % std::min<int>(distinct, 12)];
        // Each byte is put in upper case with even odds, giving titles that differ only in case
        // and so tie. The cast to unsigned char is needed because toupper is undefined for
        // negative values other than EOF.
        for (char& c : title)
            if (random() % 2)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A quarter of the entries are unrated with no plays. The others get a rating of -1, 0 or
        // 1 and one or two plays, so at most seven different weights occur.
        const int kind = static_cast<int>(random() % 4);
        const std::int32_t rating =
            kind == 0 ? NotRated : static_cast<std::int32_t>(random() % 3) - 1;
        const std::int32_t plays = kind == 0 ? 0 : 1 + static_cast<std::int32_t>(random() % 2);
        list.AddItem(MakeItem(std::to_string(i), title, rating, plays));
    }
    return list;
}

TEST(DisplayOrder, EqualsTheExchangeProcedureOnTies) {
    std::mt19937 random(2024);
    for (int round = 0; round < 3000; ++round) {
        // Sizes run from 0 to 11, so the empty library and the single title are covered too.
        const int n = static_cast<int>(random() % 12);
        const int distinct = 1 + static_cast<int>(random() % 12);
        const TPlaylist list = RandomLibrary(random, n, distinct);
        for (std::uint8_t order : {0, 1})
            ASSERT_EQ(BuildDisplayOrder(list, order), literal::DisplayOrder(list, order))
                << "round " << round << " order " << int(order);
    }
}

TEST(DisplayOrder, EqualsTheExchangeProcedureOnLargerLibraries) {
    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round) {
        // 50 to 449 titles over at most twelve stems make large groups of ties, which the short
        // lists above cannot.
        const int n = 50 + static_cast<int>(random() % 400);
        const TPlaylist list = RandomLibrary(random, n, 1 + round % 12);
        for (std::uint8_t order : {0, 1})
            ASSERT_EQ(BuildDisplayOrder(list, order), literal::DisplayOrder(list, order))
                << "round " << round << " order " << int(order);
    }
}

// The order itself, on bare ranks: many classes, many ties, every small size.
TEST(DisplayOrder, ExchangeOrderEqualsTheExchangeProcedureOnRanks) {
    std::mt19937 random(17);
    for (int round = 0; round < 20000; ++round) {
        const auto n = static_cast<std::size_t>(random() % 11);
        const int ranks = 1 + static_cast<int>(random() % 5);
        std::vector<int> rank(n);
        for (int& r : rank)
            r = static_cast<int>(random() % ranks);

        // The reference result: each place is compared with every later one and exchanged at once
        // when greater. The loop tests i + 1 < n because n is unsigned and n - 1 would wrap for an
        // empty list.
        std::vector<std::int32_t> expected(n);
        std::iota(expected.begin(), expected.end(), 0);
        for (std::size_t i = 0; i + 1 < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (rank[expected[i]] > rank[expected[j]])
                    std::swap(expected[i], expected[j]);

        // ExchangeOrder gets the positions grouped by rank, lowest rank first and ascending within
        // a group, with unused ranks left out. Ranks 1, 1, 0 become {2}, {0, 1}, and the expected
        // order is 2, 1, 0. The spans point into `members`, which must not change while they are
        // in use.
        std::vector<std::vector<std::int32_t>> members(ranks);
        for (std::size_t p = 0; p < n; ++p)
            members[rank[p]].push_back(static_cast<std::int32_t>(p));
        std::vector<std::span<const std::int32_t>> classes;
        for (const auto& m : members)
            if (!m.empty())
                classes.emplace_back(m);
        ASSERT_EQ(ExchangeOrder(classes, n), expected) << "round " << round;
    }
}

TEST(DisplayOrder, IsAPermutation) {
    std::mt19937 random(1);
    const TPlaylist list = RandomLibrary(random, 2000, 6);
    // Once sorted, a permutation of the positions reads 0, 1, 2 and so on; a position given twice
    // would shift the values after it.
    std::vector<std::int32_t> order = BuildDisplayOrder(list, 1);
    std::sort(order.begin(), order.end());
    for (std::int32_t i = 0; i < list.Count(); ++i)
        ASSERT_EQ(order[i], i);
}

} // namespace
} // namespace zarnu
