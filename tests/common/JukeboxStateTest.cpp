/*
 * Checks the player's state as an object handed to the functions: InitGlobals empties the playback
 * part and keeps the settings, and SetSortOrder recomputes ViewOrder from the library the object
 * holds. Each test has a JukeboxState of its own, so nothing carries over from one to the other.
 */
#include "common/JukeboxState.h"

#include "library/DisplayOrder.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

TEST(Globals, InitResetsPlaybackStateAndKeepsSettings) {
    JukeboxState state;
    state.MainPlaylist = std::make_unique<TPlaylist>();
    TPlaylistItem item;
    InitItem(item);
    item.FileName = "/a.mp3";
    state.MainPlaylist->AddItem(item);
    state.CurItem = state.MainPlaylist->GetItem(0);
    state.IncludeDirs = {"/a"};
    state.ExcludeDirs = {"/b"};
    state.CurStream = 5;
    state.CurChannel = 6;
    state.CurLength = 7;
    state.VoteCount = 8;
    state.Paused = true;
    state.PausePos = 9;
    state.MaxVotings = 3;
    state.SoundOutput = -1;
    // An index into the library that the reset drops; the reset is expected to leave it, so a new
    // order comes from SetSortOrder.
    state.ViewOrder = {0};

    InitGlobals(state);
    EXPECT_EQ(state.MainPlaylist, nullptr);
    EXPECT_EQ(state.CurItem, nullptr);
    EXPECT_TRUE(state.IncludeDirs.empty());
    EXPECT_TRUE(state.ExcludeDirs.empty());
    EXPECT_EQ(state.CurStream, 0u);
    EXPECT_EQ(state.CurChannel, 0);
    EXPECT_EQ(state.CurLength, 0);
    EXPECT_EQ(state.VoteCount, 0);
    EXPECT_FALSE(state.Paused);
    EXPECT_EQ(state.PausePos, 0);
    EXPECT_EQ(state.MaxVotings, 3);
    EXPECT_EQ(state.SoundOutput, -1);
    EXPECT_EQ(state.ViewOrder, std::vector<std::int32_t>{0});
}

TEST(Globals, SetSortOrderRebuildsTheViewOrder) {
    JukeboxState state;
    InitGlobals(state);
    // Stale indexes, which must be gone after SetSortOrder even though there is no library to
    // build a new order from.
    state.ViewOrder = {4, 2};
    SetSortOrder(state, 1);
    EXPECT_EQ(state.SortOrder, 1);
    EXPECT_TRUE(state.ViewOrder.empty()); // no library yet

    state.MainPlaylist = std::make_unique<TPlaylist>();
    const char* titles[] = {"b", "C", "a"};
    const std::int32_t ratings[] = {NotRated, 2, -1};
    for (int i = 0; i < 3; ++i) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = "/" + std::to_string(i);
        item.Title = titles[i];
        item.Rating = ratings[i];
        item.Plays = ratings[i] == NotRated ? 0 : 1;
        state.MainPlaylist->AddItem(item);
    }
    SetSortOrder(state, 0);
    EXPECT_EQ(state.SortOrder, 0);
    // Index 2 is "a", 0 is "b" and 1 is "C", so upper case does not sort ahead of lower case.
    EXPECT_EQ(state.ViewOrder, (std::vector<std::int32_t>{2, 0, 1}));
    SetSortOrder(state, 7);
    // An order number without a sorting of its own is not corrected in the state: SortOrder reads
    // 7, while the view is the one for 1, with the unrated title ahead of the ratings 2 and -1.
    EXPECT_EQ(state.SortOrder, 7);
    EXPECT_EQ(state.ViewOrder, BuildDisplayOrder(*state.MainPlaylist, 1));
    EXPECT_EQ(state.ViewOrder, (std::vector<std::int32_t>{0, 1, 2}));
    InitGlobals(state);
}

} // namespace
} // namespace zarnu
