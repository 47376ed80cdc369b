/*
 * Checks the rules for a single list record: its reset state, its cached length and rating texts,
 * and its weight in the random draw. The tests set fields on a plain TPlaylistItem and pass it to
 * free functions. Setting a field does not refresh the texts; UpdateItemTexts has to run after
 * Length, Rating or Plays change.
 */
#include "library/PlaylistItem.h"

#include <gtest/gtest.h>

#include <climits>

namespace zarnu {
namespace {

// The fields first get values other than the reset ones, so one that InitItem skipped would show.
TEST(PlaylistItem, InitItemResetsEveryField) {
    TPlaylistItem item;
    item.Index = 4;
    item.Left = 5;
    item.Right = 6;
    item.FileName = "x";
    item.FileTime = 7;
    item.FileSize = 8;
    item.Length = 9000;
    item.Title = "t";
    item.Rating = 3;
    item.Plays = 2;
    InitItem(item);
    EXPECT_EQ(item.Index, -1);
    EXPECT_EQ(item.Left, -1);
    EXPECT_EQ(item.Right, -1);
    EXPECT_EQ(item.FileName, "");
    EXPECT_EQ(item.FileTime, 0);
    EXPECT_EQ(item.FileSize, 0);
    EXPECT_EQ(item.Length, 0);
    EXPECT_EQ(item.Title, "");
    EXPECT_EQ(item.Rating, NotRated);
    EXPECT_EQ(item.Plays, 0);
    EXPECT_EQ(item.LengthText, "\u2014");
    EXPECT_EQ(item.RatingText, "---");
    EXPECT_EQ(ItemWeight(item), 201527.0);
}

TEST(PlaylistItem, FormatDuration) {
    // Milliseconds are cut to whole seconds, not rounded: 59999 gives 0:59. Minutes do not roll
    // into hours, so 3723 s reads 62:03. The magnitude of INT_MIN does not fit an int32, so it
    // needs a wider type.
    const struct {
        std::int32_t ms;
        const char* text;
    } cases[] = {
        {0, "\u2014"},
        {1, " 0:00"},
        {999, " 0:00"},
        {59999, " 0:59"},
        {61000, " 1:01"},
        {3723000, " 62:03"},
        {59999999, " 999:59"},
        {60000000, " 1000:00"},
        {INT_MAX, " 35791:23"},
        // Negative durations only come from damaged data: the magnitude with a sign.
        {-61000, " -1:01"},
        {-999, " -0:00"},
        {INT_MIN, " -35791:23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

TEST(PlaylistItem, TextsAreCutToTheirCharacterLimits) {
    // LengthText holds 7 characters, the leading space included, and RatingText 15: 1000:00 loses
    // its last digit, and 2147483647 plays shrink to 214 behind an eleven-character rating and a
    // slash.
    const struct {
        std::int32_t length, rating, plays;
        const char* lengthText;
        const char* ratingText;
    } cases[] = {
        {0, NotRated, 0, "\u2014", "---"},
        {187000, 2, 3, " 3:07", "+2/3"},
        {59999999, 0, 12, " 999:59", "\u00B10/12"},
        {60000000, -2, 4, " 1000:0", "-2/4"},
        {1000, 0, INT_MAX, " 0:01", "\u00B10/2147483647"},
        {1000, INT_MAX, INT_MAX, " 0:01", "+2147483647/214"},
        {1000, INT_MIN, INT_MAX, " 0:01", "-2147483648/214"},
        {-60000000, 1, 1, " -1000:", "+1/1"},
    };
    for (const auto& c : cases) {
        TPlaylistItem item;
        item.Length = c.length;
        item.Rating = c.rating;
        item.Plays = c.plays;
        UpdateItemTexts(item);
        EXPECT_EQ(item.LengthText, c.lengthText) << c.length;
        EXPECT_EQ(item.RatingText, c.ratingText) << c.rating << "/" << c.plays;
    }
}

TEST(PlaylistItem, Utf8PrefixCountsCharactersNotBytes) {
    // The plus-minus sign takes two bytes and the dash three, so a cut by bytes could split them.
    EXPECT_EQ(Utf8Prefix("\u00B1\u00B1\u00B1", 2), "\u00B1\u00B1");
    EXPECT_EQ(Utf8Prefix("a\u2014b", 2), "a\u2014");
    EXPECT_EQ(Utf8Prefix("abc", 7), "abc");
    EXPECT_EQ(Utf8Prefix("abc", 0), "");
}

TEST(PlaylistItem, ItemWeight) {
    // The weight is 1 + rating / plays, but not below 0: 3/5 gives 1.6, while -3/2 gives -0.5 and
    // so 0. Unrated items get a fixed 201527 instead. The division has to be floating point, as
    // INT_MIN / -1 overflows an int32.
    const struct {
        std::int32_t rating, plays;
        double weight;
    } cases[] = {
        {NotRated, 0, 201527.0},
        {0, 12, 1.0},
        {3, 5, 1.6},
        {1, 1, 2.0},
        {-3, 2, 0.0},
        {-2, 2, 0.0},
        {-1, 2, 0.5},
        {INT_MIN, 1, 0.0},
        // A rated title without plays (damaged data) counts as played once.
        {3, 0, 4.0},
        {-3, 0, 0.0},
        // A negative count (damaged data) goes into the formula as it is.
        {2, -5, 0.6},
        {-3, -2, 2.5},
        {4, -2, 0.0},
        {INT_MIN, -1, 2147483649.0},
    };
    for (const auto& c : cases) {
        TPlaylistItem item;
        item.Rating = c.rating;
        item.Plays = c.plays;
        EXPECT_DOUBLE_EQ(ItemWeight(item), c.weight) << c.rating << "/" << c.plays;
    }
    TPlaylistItem third;
    third.Rating = 1;
    third.Plays = 3;
    // 4/3 lies about 3e-8 above the written constant, too far for EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(ItemWeight(third), 1.3333333, 1e-6);
}

TEST(PlaylistItem, CopiesDoNotShareTexts) {
    TPlaylistItem a;
    a.Title = "Lied";
    TPlaylistItem b = a;
    b.Title += " zwei";
    EXPECT_EQ(a.Title, "Lied");
}

} // namespace
} // namespace zarnu
