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
    void SetUp() override { ResetState(); }
    void TearDown() override { ResetState(); }

    RebuildStats Rebuild() {
        RebuildOptions options;
        options.workers = GetParam();
        return UpdatePlaylist(&observer, options);
    }

    Tree tree;
    CountingObserver observer;
};

TEST_P(FailedRebuildTest, LeavesThePreviousLibraryWithItsVotes) {
    MainPlaylist = std::make_unique<TPlaylist>();
    for (int i = 0; i < 40; ++i) {
        TPlaylistItem r;
        InitItem(r);
        r.FileName = tree.File("music/" + std::to_string(i) + ".mp3", "not audio");
        r.Title = "stored title " + std::to_string(i);
        r.Rating = i % 5 - 2;
        r.Plays = i + 1;
        r.Length = 1000 * i;
        UpdateItemTexts(r);
        MainPlaylist->AddItem(r);
    }
    TPlaylistItem away;
    InitItem(away);
    away.FileName = tree.Path("unplugged/drive.mp3");
    away.Title = "kept aside";
    away.Rating = 3;
    away.Plays = 2;
    MainPlaylist->AddDormant(away);
    IncludeDirs = {tree.Path("music"), tree.Path("unplugged")};
    MainPlaylistBuild = LibraryBuild{TitleTemplate, kTitleReaderVersion};
    SortOrder = 1;
    SetSortOrder(SortOrder);
    CurItem = MainPlaylist->GetItem(7);

    const std::string before = MainPlaylist->SaveToData();
    const std::vector<std::int32_t> order = ViewOrder;
    const TPlaylistItem* const current = CurItem;
    observer.onStep = [](int steps) {
        if (steps == 25)
            throw std::runtime_error("failed midway");
    };
    EXPECT_THROW(Rebuild(), std::runtime_error);

    ASSERT_NE(MainPlaylist, nullptr);
    EXPECT_EQ(MainPlaylist->Count(), 40);
    EXPECT_EQ(MainPlaylist->DormantCount(), 1);
    EXPECT_TRUE(MainPlaylist->SaveToData() == before) << "titles, votes and links as before";
    for (std::int32_t p = 0; p < MainPlaylist->Count(); ++p)
        EXPECT_EQ(MainPlaylist->GetItem(p)->Index, p);
    EXPECT_EQ(ViewOrder, order);
    EXPECT_EQ(CurItem, current);
    EXPECT_EQ(MainPlaylistBuild, (LibraryBuild{TitleTemplate, kTitleReaderVersion}));
    EXPECT_EQ(observer.resets, 0);

    // The next rebuild starts from that library.
    observer.onStep = nullptr;
    Rebuild();
    EXPECT_EQ(MainPlaylist->Count(), 40);
    EXPECT_EQ(MainPlaylist->DormantCount(), 1);
    const TPlaylistItem* seventh = Find(tree.Path("music/7.mp3"));
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(seventh->Rating, 0);
    EXPECT_EQ(seventh->Plays, 8);
}

INSTANTIATE_TEST_SUITE_P(Reading, FailedRebuildTest, ::testing::Values(0, 3),
                         [](const auto& p) { return p.param == 0 ? "Sequential" : "ReadAhead"; });

} // namespace
} // namespace zarnu::test
