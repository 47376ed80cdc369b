/*
 * Checks the process-wide player variables: what InitGlobals clears and what it leaves, and how
 * SetSortOrder derives ViewOrder from the library. As the tests share these variables, the second
 * one starts and ends with InitGlobals, so that no library is left behind.
 */
#include "common/Globals.h"

#include "library/DisplayOrder.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

TEST(Globals, InitResetsPlaybackStateAndKeepsSettings) {
    MainPlaylist = std::make_unique<TPlaylist>();
    TPlaylistItem item;
    InitItem(item);
    item.FileName = "/a.mp3";
    MainPlaylist->AddItem(item);
    CurItem = MainPlaylist->GetItem(0);
    IncludeDirs = {"/a"};
    ExcludeDirs = {"/b"};
    CurStream = 5;
    CurChannel = 6;
    CurLength = 7;
    VoteCount = 8;
    Paused = true;
    PausePos = 9;
    MaxVotings = 3;
    SoundOutput = -1;
    ViewOrder = {0};

    // MaxVotings, SoundOutput and ViewOrder have to survive this call, while the library, the
    // folders and the playback values go.
    InitGlobals();
    EXPECT_EQ(MainPlaylist, nullptr);
    EXPECT_EQ(CurItem, nullptr);
    EXPECT_TRUE(IncludeDirs.empty());
    EXPECT_TRUE(ExcludeDirs.empty());
    EXPECT_EQ(CurStream, 0u);
    EXPECT_EQ(CurChannel, 0);
    EXPECT_EQ(CurLength, 0);
    EXPECT_EQ(VoteCount, 0);
    EXPECT_FALSE(Paused);
    EXPECT_EQ(PausePos, 0);
    EXPECT_EQ(MaxVotings, 3);
    EXPECT_EQ(SoundOutput, -1);
    EXPECT_EQ(ViewOrder, std::vector<std::int32_t>{0});
}

TEST(Globals, SetSortOrderRebuildsTheViewOrder) {
    InitGlobals();
    ViewOrder = {4, 2};
    SetSortOrder(1);
    EXPECT_EQ(SortOrder, 1);
    EXPECT_TRUE(ViewOrder.empty()); // no library yet

    MainPlaylist = std::make_unique<TPlaylist>();
    const char* titles[] = {"b", "C", "a"};
    const std::int32_t ratings[] = {NotRated, 2, -1};
    for (int i = 0; i < 3; ++i) {
        TPlaylistItem item;
        InitItem(item);
        // The paths /0, /1 and /2 rise with the index, so insertion order and path order agree on
        // the indexes expected below.
        item.FileName = "/" + std::to_string(i);
        item.Title = titles[i];
        item.Rating = ratings[i];
        item.Plays = ratings[i] == NotRated ? 0 : 1;
        MainPlaylist->AddItem(item);
    }
    SetSortOrder(0);
    EXPECT_EQ(SortOrder, 0);
    // By title without regard to case: a, b, C. Plain byte order would put C first and give 1, 0
    // and 2 other places.
    EXPECT_EQ(ViewOrder, (std::vector<std::int32_t>{2, 0, 1}));
    SetSortOrder(7);
    EXPECT_EQ(SortOrder, 7);
    EXPECT_EQ(ViewOrder, BuildDisplayOrder(*MainPlaylist, 1));
    // The unrated title comes first, then rating 2, then -1. The order number 7 is stored as it is
    // but sorts like 1.
    EXPECT_EQ(ViewOrder, (std::vector<std::int32_t>{0, 1, 2}));
    InitGlobals();
}

} // namespace
} // namespace zarnu
