/*
 * Makes a library rebuild throw partway and checks that the jukebox state shows no trace of it.
 * The test stores forty titles with files on disk and one dormant title, then notes the serialized
 * library, the display order and the address of the current item. The observer's step callback
 * throws during the rebuild, and the notes are compared with the state afterwards. With the
 * callback cleared, a second rebuild must then succeed from the library that was kept.
 */
#include "update/UpdateSupport.h"

#include "info/ReaderVersion.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zarnu::test {
namespace {

// A rebuild that fails half-way, for either way of reading: the library, its
// dormant titles, its display order and the current title stay as they were.
class FailedRebuildTest : public ::testing::TestWithParam<int> {
  protected:
    JukeboxState state;

    void SetUp() override { ResetState(state); }
    void TearDown() override { ResetState(state); }

    RebuildStats Rebuild() {
        RebuildOptions options;
        options.workers = GetParam();
        return UpdatePlaylist(state, &observer, options);
    }

    Tree tree;
    CountingObserver observer;
};

TEST_P(FailedRebuildTest, LeavesThePreviousLibraryWithItsVotes) {
    state.MainPlaylist = std::make_unique<TPlaylist>();
    for (int i = 0; i < 40; ++i) {
        TPlaylistItem r;
        InitItem(r);
        r.FileName = tree.File("music/" + std::to_string(i) + ".mp3", "not audio");
        r.Title = "stored title " + std::to_string(i);
        // Ratings run from -2 to 2 and plays from 1 to 40. Title 7 gets 7 % 5 - 2 = 0 and 8 plays,
        // the values expected after the second rebuild.
        r.Rating = i % 5 - 2;
        r.Plays = i + 1;
        r.Length = 1000 * i;
        UpdateItemTexts(r);
        state.MainPlaylist->AddItem(r);
    }
    TPlaylistItem away;
    InitItem(away);
    away.FileName = tree.Path("unplugged/drive.mp3");
    away.Title = "kept aside";
    away.Rating = 3;
    away.Plays = 2;
    state.MainPlaylist->AddDormant(away);
    state.IncludeDirs = {tree.Path("music"), tree.Path("unplugged")};
    state.MainPlaylistBuild = LibraryBuild{state.TitleTemplate, kTitleReaderVersion};
    state.SortOrder = 1;
    SetSortOrder(state, state.SortOrder);
    state.CurItem = state.MainPlaylist->GetItem(7);

    const std::string before = state.MainPlaylist->SaveToData();
    const std::vector<std::int32_t> order = state.ViewOrder;
    const TPlaylistItem* const current = state.CurItem;
    // With 40 files to step through, the exception at step 25 comes when some titles have had
    // their step and others have not.
    observer.onStep = [](int steps) {
        if (steps == 25)
            throw std::runtime_error("failed midway");
    };
    EXPECT_THROW(Rebuild(), std::runtime_error);

    ASSERT_NE(state.MainPlaylist, nullptr);
    EXPECT_EQ(state.MainPlaylist->Count(), 40);
    EXPECT_EQ(state.MainPlaylist->DormantCount(), 1);
    // A plain bool check, so a mismatch does not print both serialized libraries.
    EXPECT_TRUE(state.MainPlaylist->SaveToData() == before) << "titles, votes and links as before";
    for (std::int32_t p = 0; p < state.MainPlaylist->Count(); ++p)
        EXPECT_EQ(state.MainPlaylist->GetItem(p)->Index, p);
    EXPECT_EQ(state.ViewOrder, order);
    // Compares addresses: the very same record must still be current, not an equal one in a new
    // list.
    EXPECT_EQ(state.CurItem, current);
    EXPECT_EQ(state.MainPlaylistBuild, (LibraryBuild{state.TitleTemplate, kTitleReaderVersion}));
    EXPECT_EQ(observer.resets, 0);

    // The next rebuild starts from that library.
    observer.onStep = nullptr;
    Rebuild();
    EXPECT_EQ(state.MainPlaylist->Count(), 40);
    EXPECT_EQ(state.MainPlaylist->DormantCount(), 1);
    const TPlaylistItem* seventh = Find(state, tree.Path("music/7.mp3"));
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(seventh->Rating, 0);
    EXPECT_EQ(seventh->Plays, 8);
}

INSTANTIATE_TEST_SUITE_P(Reading, FailedRebuildTest, ::testing::Values(0, 3),
                         [](const auto& p) { return p.param == 0 ? "Sequential" : "ReadAhead"; });

} // namespace
} // namespace zarnu::test
