/*
 * Drives TPlaylist through adding, lookup, growth, clearing, moving, totals and index rebuilding.
 * Records keep their insertion position, while Left and Right link them into an unbalanced tree
 * ordered by path, and lookups answer as a walk of that tree would. AddItem stores and links,
 * NewItem only stores, and a FileName changed in place needs RebuildPathIndex before lookups agree
 * again. The random test feeds the same records to the literal tree walk and requires equal
 * positions, links and results.
 */
#include "library/Playlist.h"

#include "library/Literal.h"
#include "library/TestItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zarnu {
namespace {

using test::MakeItem;

TEST(Playlist, NewLibraryIsEmptyWithRoomFor128) {
    TPlaylist list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 128u);
    // Positions outside 0 to Count() - 1 give nullptr, even though there is room for 128 already.
    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.FindItem("a"), -1);
    EXPECT_EQ(list.TotalSeconds(), 0);
}

TEST(Playlist, FirstTitleIsTheRoot) {
    TPlaylist list;
    EXPECT_EQ(list.AddItem(MakeItem("/m/b.mp3")), 0);
    const TPlaylistItem* root = list.GetItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Index, 0);
    EXPECT_EQ(root->Left, -1);
    EXPECT_EQ(root->Right, -1);
    EXPECT_EQ(list.GetItem(1), nullptr);
}

TEST(Playlist, AddingAKnownPathChangesNothing) {
    TPlaylist list;
    list.AddItem(MakeItem("/m/b.mp3", "B", 3, 2));
    list.AddItem(MakeItem("/m/a.mp3"));
    // A known path returns its old position; the new title, rating and plays are dropped.
    EXPECT_EQ(list.AddItem(MakeItem("/m/b.mp3", "other", -5, 9)), 0);
    EXPECT_EQ(list.Count(), 2);
    const TPlaylistItem* b = list.GetItem(0);
    EXPECT_EQ(b->Title, "B");
    EXPECT_EQ(b->Rating, 3);
    EXPECT_EQ(b->Plays, 2);
    EXPECT_EQ(b->Left, 1);
    EXPECT_EQ(b->Right, -1);
}

TEST(Playlist, PathsCompareByteByByteWithCase) {
    TPlaylist list;
    list.AddItem(MakeItem("/m/abc"));
    EXPECT_EQ(list.AddItem(MakeItem("/m/ABC")), 1);      // differs in case: a new title
    EXPECT_EQ(list.AddItem(MakeItem("/m/ab")), 2);       // a prefix sorts first
    EXPECT_EQ(list.AddItem(MakeItem("/m/\xC3\xA4")), 3); // bytes above 127 sort last
    // ABC goes left of abc, since 'A' (0x41) is below 'a' (0x61); ab goes left of abc, then right
    // of ABC. The byte 0xC3 lands right of the root only if bytes compare as unsigned.
    EXPECT_EQ(list.GetItem(0)->Left, 1);
    EXPECT_EQ(list.GetItem(1)->Right, 2);
    EXPECT_EQ(list.GetItem(0)->Right, 3);
    EXPECT_EQ(list.FindItem("/m/ab"), 2);
    EXPECT_EQ(list.FindItem("/m/Ab"), -1);
}

TEST(Playlist, RoomGrowsByCountPlus128AndKeepsRecords) {
    TPlaylist list;
    for (int i = 0; i < 128; ++i)
        list.AddItem(MakeItem("/m/" + std::to_string(i)));
    EXPECT_EQ(list.Capacity(), 128u);
    list.AddItem(MakeItem("/m/new"));
    // The room grows when the 129th title needs a place: 129 + 128 = 257. The next step comes with
    // title 258 and gives 258 + 128 = 386.
    EXPECT_EQ(list.Capacity(), 257u);
    for (int i = 129; i < 257; ++i)
        list.AddItem(MakeItem("/m/more" + std::to_string(i)));
    EXPECT_EQ(list.Capacity(), 257u);
    list.AddItem(MakeItem("/m/last"));
    EXPECT_EQ(list.Capacity(), 386u);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(list.GetItem(i)->FileName, "/m/" + std::to_string(i));
        EXPECT_EQ(list.GetItem(i)->Index, i);
    }
}

TEST(Playlist, PointersStayValidWhileTheRoomHolds) {
    TPlaylist list;
    list.AddItem(MakeItem("/m/first"));
    const TPlaylistItem* first = list.GetItem(0);
    for (int i = 1; i < 128; ++i)
        list.AddItem(MakeItem("/m/" + std::to_string(i)));
    // The 127 further titles fill the room to exactly 128; one more would make it grow, and first
    // could dangle.
    EXPECT_EQ(first, list.GetItem(0));
}

TEST(Playlist, NewItemAppendsASlotOutsideTheIndex) {
    TPlaylist list;
    list.AddItem(MakeItem("/m/a"));
    EXPECT_EQ(list.NewItem(), 1);
    EXPECT_EQ(list.Count(), 2);
    *list.GetItem(1) = MakeItem("/m/b");
    EXPECT_EQ(list.FindItem("/m/b"), -1); // as the tree walk: nothing links it
    EXPECT_EQ(list.AddItem(MakeItem("/m/c")), 2);
    // The root links straight to position 2; position 1 counts as a title, but no link leads to
    // it.
    EXPECT_EQ(list.GetItem(0)->Right, 2);
}

TEST(Playlist, AddItemOfItsOwnRecordIsSafeAcrossGrowth) {
    TPlaylist list;
    for (int i = 0; i < 127; ++i)
        list.AddItem(MakeItem("/m/" + std::to_string(i)));
    *list.GetItem(list.NewItem()) = MakeItem("/m/slot", "Slot"); // filled, not indexed
    // The argument refers into the full array, 128 of 128, so its contents must be taken before
    // the old storage is released.
    EXPECT_EQ(list.AddItem(*list.GetItem(127)), 128);            // the array moves meanwhile
    EXPECT_EQ(list.GetItem(128)->FileName, "/m/slot");
    EXPECT_EQ(list.GetItem(128)->Title, "Slot");
    EXPECT_EQ(list.FindItem("/m/slot"), 128);
    EXPECT_EQ(list.AddItem(*list.GetItem(5)), 5);
}

TEST(Playlist, ClearKeepsTheRoom) {
    TPlaylist list;
    for (int i = 0; i < 200; ++i)
        list.AddItem(MakeItem("/m/" + std::to_string(i)));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // The 200 titles had grown the room once, from 128 to 257. Clearing leaves that but empties
    // the index, so /m/7 is new again and gets position 0.
    EXPECT_EQ(list.Capacity(), 257u);
    EXPECT_EQ(list.FindItem("/m/1"), -1);
    EXPECT_EQ(list.AddItem(MakeItem("/m/7")), 0);
    EXPECT_EQ(list.FindItem("/m/7"), 0);
}

TEST(Playlist, MoveTakesTheTitlesOver) {
    TPlaylist list;
    list.AddItem(MakeItem("/m/b"));
    list.AddItem(MakeItem("/m/a"));
    const TPlaylistItem* record = list.GetItem(1);
    TPlaylist copy(std::move(list));
    EXPECT_EQ(copy.Count(), 2);
    // The same address shows that the array itself changed hands, so pointers to records outlive
    // the move.
    EXPECT_EQ(copy.GetItem(1), record);
    EXPECT_EQ(copy.FindItem("/m/a"), 1);
    EXPECT_EQ(list.Count(), 0); // NOLINT(bugprone-use-after-move): left empty on purpose
    TPlaylist other;
    other = std::move(copy);
    EXPECT_EQ(other.FindItem("/m/b"), 0);
}

// Links and lookups must equal the unbalanced tree's for every insertion order.
TEST(Playlist, MatchesTheTreeWalkForAnyInsertionOrder) {
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> names;
        // Drawing n names from 2n numbers makes duplicates likely and leaves some numbers unused,
        // so both outcomes of a lookup occur.
        const int n = 1 + static_cast<int>(random() % 300);
        for (int i = 0; i < n; ++i)
            names.push_back("/m/" + std::to_string(random() % (n * 2)));
        // Sorted names turn the tree into a single chain, of right links when ascending and left
        // links when descending.
        if (round % 3 == 1)
            std::sort(names.begin(), names.end());
        if (round % 3 == 2)
            std::sort(names.rbegin(), names.rend());

        TPlaylist list;
        std::vector<TPlaylistItem> reference;
        for (const std::string& name : names) {
            const TPlaylistItem item = MakeItem(name);
            ASSERT_EQ(list.AddItem(item), literal::AddItem(reference, item));
        }
        ASSERT_EQ(list.Count(), static_cast<std::int32_t>(reference.size()));
        for (std::size_t p = 0; p < reference.size(); ++p) {
            const TPlaylistItem* item = list.GetItem(static_cast<std::int32_t>(p));
            EXPECT_EQ(item->Left, reference[p].Left);
            EXPECT_EQ(item->Right, reference[p].Right);
            EXPECT_EQ(item->Index, static_cast<std::int32_t>(p));
        }
        // The last two probes, 2n and 2n + 1, lie outside the drawn range, so each round also
        // tests certain misses.
        for (int probe = 0; probe < n * 2 + 2; ++probe) {
            const std::string name = "/m/" + std::to_string(probe);
            EXPECT_EQ(list.FindItem(name), literal::FindItem(reference, name));
        }
    }
}

TEST(Playlist, TotalSecondsRoundsHalfUp) {
    // Lengths are summed first and rounded once: 1499 + 1 = 1500 ms gives 2, where rounding each
    // would give 1. Two INT32_MAX lengths make 4294967294 ms, so the sum needs more than 32 signed
    // bits.
    const struct {
        std::vector<std::int32_t> lengths;
        std::int64_t seconds;
    } cases[] = {
        {{499}, 0}, {{500}, 1}, {{1499, 1}, 2}, {{}, 0}, {{INT32_MAX, INT32_MAX}, 4294967}};
    for (const auto& c : cases) {
        TPlaylist list;
        for (std::size_t i = 0; i < c.lengths.size(); ++i)
            list.AddItem(MakeItem("/m/" + std::to_string(i), "", NotRated, 0, c.lengths[i]));
        EXPECT_EQ(list.TotalSeconds(), c.seconds);
    }
}

TEST(Playlist, Statistics) {
    TPlaylistStats s;
    // The stale 9 shows that GetStatistics overwrites the struct instead of adding to it.
    s.Titles = 9;
    TPlaylist empty;
    empty.GetStatistics(s);
    EXPECT_EQ(s.Titles, 0);
    EXPECT_EQ(s.TotalLength, 0);
    EXPECT_EQ(s.UnratedCount, 0);

    TPlaylist list;
    list.AddItem(MakeItem("/m/a", "", NotRated, 0, 1499));
    list.AddItem(MakeItem("/m/b", "", 0, 4, 1));
    list.AddItem(MakeItem("/m/c", "", 3, 2, 1000));
    list.AddItem(MakeItem("/m/d", "", -2, 1, 0));
    list.GetItem(0)->FileSize = -1; // a size above 2 GiB wraps to a negative low word
    list.GetItem(1)->FileSize = 3000000;
    list.GetStatistics(s);
    EXPECT_EQ(s.Titles, 4);
    // 1499 + 1 + 1000 + 0 = 2500 ms, rounded half up to 3 s.
    EXPECT_EQ(s.TotalLength, 3);
    EXPECT_EQ(s.TotalSize, 2999999);
    EXPECT_EQ(s.TotalPlays, 7);
    // Votes add up the ratings' magnitudes, 0 + 3 + 2; the unrated title adds none.
    EXPECT_EQ(s.TotalVotes, 5);
    EXPECT_EQ(s.PositiveCount, 1);
    EXPECT_EQ(s.NeutralCount, 1);
    EXPECT_EQ(s.NegativeCount, 1);
    EXPECT_EQ(s.UnratedCount, 1);
}

TEST(Playlist, RebuildPathIndexFollowsTheArrayOrder) {
    TPlaylist list;
    for (const char* name : {"/m/c", "/m/a", "/m/d", "/m/b"})
        list.AddItem(MakeItem(name));
    list.GetItem(0)->FileName = "/m/0"; // renamed in place, as a relocation does
    list.GetItem(3)->FileName = "/m/d"; // now a duplicate of position 2
    list.RebuildPathIndex();
    std::vector<TPlaylistItem> reference;
    // The duplicate is the last record, so the reference's three positions still match the list's.
    for (std::int32_t p = 0; p < list.Count(); ++p)
        literal::AddItem(reference, *list.GetItem(p));
    ASSERT_EQ(reference.size(), 3u);
    EXPECT_EQ(list.GetItem(0)->Right, reference[0].Right);
    EXPECT_EQ(list.GetItem(1)->Right, reference[1].Right);
    // The duplicate stays in the list but unlinked, because position 2 came first and keeps the
    // path.
    EXPECT_EQ(list.GetItem(3)->Left, -1);
    EXPECT_EQ(list.GetItem(3)->Right, -1);
    EXPECT_EQ(list.FindItem("/m/d"), 2);
    EXPECT_EQ(list.FindItem("/m/0"), 0);
    EXPECT_EQ(list.FindItem("/m/c"), -1);
}

} // namespace
} // namespace zarnu
