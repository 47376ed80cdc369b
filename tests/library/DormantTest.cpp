/*
 * Checks the dormant entries a playlist keeps beside its titles: they are not counted or found as
 * titles, yet they are written to the library file. The yardstick is a second playlist to which
 * the same entries, titles first, were added with AddItem; both must save to identical bytes, tree
 * links included. Once such a file is loaded, or ReviveDormant is called, the entries are ordinary
 * titles. Moving, loading and clearing a playlist must carry or drop them together with its
 * titles.
 */
#include "library/LibraryFile.h"
#include "library/Playlist.h"

#include "library/TestItems.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zarnu {
namespace {

using test::MakeItem;

// The rating goes up by one per item, so two items with the same path still differ and the saved
// bytes show which of them was kept. The length of 1000 ms makes each count as one second.
std::vector<TPlaylistItem> Items(const std::vector<std::string>& paths, std::int32_t rating) {
    std::vector<TPlaylistItem> items;
    for (const std::string& path : paths)
        items.push_back(MakeItem(path, "T " + path, rating++, 1, 1000));
    return items;
}

// Titles are added before dormant entries, the order the file must have as well.
TPlaylist Library(const std::vector<TPlaylistItem>& live,
                  const std::vector<TPlaylistItem>& dormant) {
    TPlaylist list;
    for (const TPlaylistItem& item : live)
        list.AddItem(item);
    for (const TPlaylistItem& item : dormant)
        list.AddDormant(item);
    return list;
}

// The file a library would have if every entry had been added in order.
std::string AddedInOrder(const std::vector<TPlaylistItem>& live,
                         const std::vector<TPlaylistItem>& dormant) {
    // Repeated paths are left to AddItem here, so its treatment of them decides what the saved
    // file of a library with dormant entries has to contain.
    TPlaylist list;
    for (const auto* group : {&live, &dormant})
        for (const TPlaylistItem& item : *group)
            list.AddItem(item);
    return list.SaveToData();
}

// `written` is less than both lists together when a path repeats: one title and the dormant paths
// c, a, c give 3.
struct Case {
    const char* name;
    std::vector<std::string> live;
    std::vector<std::string> dormant;
    std::int32_t written; // entries in the file
};

TEST(Dormant, TheFileHoldsThemAfterTheTitlesWithTheTreeAddItemBuilds) {
    const Case cases[] = {
        {"no dormant titles", {"/m/b", "/m/a"}, {}, 2},
        {"below, between and above the titles",
         {"/m/d", "/m/b", "/m/f"},
         {"/n/a", "/m/a", "/m/c", "/m/e", "/m/g", "/m/ca"},
         9},
        {"a dormant path a title has is left out", {"/m/b", "/m/a"}, {"/m/a", "/m/c"}, 3},
        {"a dormant path given twice is written once", {"/m/b"}, {"/m/c", "/m/a", "/m/c"}, 3},
        {"no titles at all", {}, {"/m/b", "/m/a", "/m/c"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto live = Items(c.live, 1);
        const auto dormant = Items(c.dormant, 100);
        const TPlaylist list = Library(live, dormant);
        const std::string data = list.SaveToData();
        // Each record starts with its two links, so equal bytes also mean an equal tree.
        EXPECT_EQ(data, AddedInOrder(live, dormant));

        const ParsedLibrary parsed = ParseLibraryFile(data);
        // The loop below indexes the parsed records by title position, so a wrong number has to
        // stop the test here.
        ASSERT_EQ(parsed.records.size(), static_cast<std::size_t>(c.written));
        // The titles first, in their order.
        for (std::int32_t i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.GetItem(i)->FileName, parsed.records[i].FileName);
    }
}

TEST(Dormant, ManyTitlesGiveTheFileOfAddingThemAll) {
    std::mt19937 random(7);
    std::vector<std::string> live;
    std::vector<std::string> dormant;
    for (int i = 0; i < 3000; ++i) {
        // 3000 draws from 5000 paths repeat some of them, within each group and across both. Every
        // third draw is dormant, 1000 in total.
        const std::string path = "/m/" + std::to_string(random() % 5000) + ".mp3";
        (i % 3 == 0 ? dormant : live).push_back(path);
    }
    const auto liveItems = Items(live, 1);
    const auto dormantItems = Items(dormant, 1);
    TPlaylist list = Library(liveItems, dormantItems);
    const std::string data = list.SaveToData();
    // Compared inside EXPECT_TRUE so that a failure does not print both files in full.
    EXPECT_TRUE(data == AddedInOrder(liveItems, dormantItems));

    // Loaded again, every entry is an ordinary title found by its path.
    TPlaylist loaded;
    loaded.LoadFromData(data);
    EXPECT_EQ(loaded.DormantCount(), 0);
    // A dormant path that a title had as well is found too, as that title.
    for (const std::string& path : dormant)
        EXPECT_GE(loaded.FindItem(path), 0) << path;
    EXPECT_TRUE(loaded.SaveToData() == data);

    // Reviving them makes the library what loading its file gives.
    list.ReviveDormant();
    EXPECT_EQ(list.DormantCount(), 0);
    EXPECT_TRUE(list.SaveToData() == data);
}

// The dormant pair is rated 5 and 6, so a rating of 6 identifies the second one. Two titles of
// 1000 ms each make the total of 2 seconds; counting the dormant ones would give 4.
TEST(Dormant, TheyAreNoTitlesOfTheLibrary) {
    TPlaylist list = Library(Items({"/m/b", "/m/a"}, 1), Items({"/u/c", "/u/d"}, 5));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.FindItem("/u/c"), -1);
    EXPECT_EQ(list.DormantCount(), 2);
    ASSERT_NE(list.Dormant(1), nullptr);
    EXPECT_EQ(list.Dormant(1)->FileName, "/u/d");
    EXPECT_EQ(list.Dormant(1)->Rating, 6);
    EXPECT_EQ(list.Dormant(1)->Index, -1);
    EXPECT_EQ(list.Dormant(2), nullptr);
    EXPECT_EQ(list.Dormant(-1), nullptr);
    TPlaylistStats stats;
    list.GetStatistics(stats);
    EXPECT_EQ(stats.Titles, 2);
    EXPECT_EQ(list.TotalSeconds(), 2);
    // Adding a title keeps its links apart from the dormant entries.
    list.AddItem(MakeItem("/m/c"));
    // "/m/c" sorts after the root "/m/b" and is the third title, so the root's right link must be
    // 2. With the dormant pair counted in, it would be 4.
    EXPECT_EQ(list.GetItem(0)->Right, 2);
}

TEST(Dormant, TheyMoveWithTheLibraryAndGoWithItsContent) {
    TPlaylist list = Library(Items({"/m/a"}, 1), Items({"/u/c"}, 5));
    TPlaylist moved(std::move(list));
    EXPECT_EQ(moved.DormantCount(), 1);
    // The playlist moved from is still queried: its dormant entries must have left it, not been
    // copied.
    EXPECT_EQ(list.DormantCount(), 0);
    TPlaylist assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.DormantCount(), 1);
    EXPECT_EQ(moved.DormantCount(), 0);

    TPlaylist loaded = Library({}, Items({"/u/x"}, 1));
    // The saved data holds "/m/a" and the formerly dormant "/u/c", which gives two titles, while
    // the target's own "/u/x" is dropped.
    loaded.LoadFromData(assigned.SaveToData());
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.DormantCount(), 0) << "the file's content replaces the library's";

    assigned.Clear();
    EXPECT_EQ(assigned.DormantCount(), 0);
    // Only the count word of an empty library is left.
    EXPECT_EQ(assigned.SaveToData(), std::string(4, '\0'));
}

} // namespace
} // namespace zarnu
