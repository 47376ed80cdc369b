// A library of 100,000 titles, read again in full because the readers' rules
// changed, keeps the votes of every title.
#include "update/UpdateSupport.h"

#include "info/ReaderVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

namespace zarnu::test {
namespace {

// Fills a playlist with votes computed from each title's index, rebuilds it against a real file
// tree and compares. No table of expected votes is kept: the functions that fill the entries are
// called again in the check, so both loops must number the titles alike. The list goes through its
// saved form before the rebuild, and placeholder titles in it reveal any file that was not read
// again.
constexpr int kFolders = 100;
constexpr int kPerFolder = 1000;

// Votes that differ from title to title, unrated ones and the ends of the range among them.
std::int32_t RatingOf(int i) {
    if (i % 5 == 0)
        return NotRated;
    // Title 1 gets the minimum and title 998 the maximum. Multiples of 5 have already returned, so
    // title 1995 stays unrated.
    if (i % 997 == 1)
        return i % 2 == 0 ? std::numeric_limits<std::int32_t>::max()
                          : std::numeric_limits<std::int32_t>::min();
    // Spreads over -1000 to 1000: title 2 gets 74 - 1000 = -926.
    return (i * 37) % 2001 - 1000;
}
std::int32_t PlaysOf(int i) {
    // Rated titles get 1 to 97 plays: title 96 gets 97, title 97 gets 1.
    return i % 5 == 0 ? 0 : 1 + i % 97;
}

TEST(BigLibraryTest, AFullReadByNewRulesKeepsEveryVote) {
    JukeboxState state;
    ResetState(state);
    Tree tree;
    fixtures::ToneSpec spec;
    spec.format = fixtures::Format::Mp3;
    spec.seconds = 0.2;
    spec.tags = fixtures::TagKind::Id3v1;
    spec.tag.title = "Lied";
    spec.tag.artist = "Band";
    const std::string original = tree.Path("original.bin");
    ASSERT_TRUE(fixtures::WriteTone(original, spec));

    // The titles as the last rebuild by older rules left them: another title, no length.
    TPlaylist library;
    library.ReserveStorage(kFolders * kPerFolder);
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = "Musik/" + std::to_string(f);
        tree.Folder(folder);
        for (int n = 0; n < kPerFolder; ++n) {
            const int i = f * kPerFolder + n;
            const std::string path = tree.Path(folder + "/" + std::to_string(n) + ".mp3");
            std::error_code error;
            // Links save space and time, but some filesystems cap the links to one file below
            // 100,000 (ext4 at 65,000); the titles beyond that become copies.
            std::filesystem::create_hard_link(original, path, error);
            if (error) {
                ASSERT_TRUE(std::filesystem::copy_file(original, path)) << path;
            }
            TPlaylistItem item;
            InitItem(item);
            item.FileName = path;
            item.Title = "alt";
            item.Rating = RatingOf(i);
            item.Plays = PlaysOf(i);
            UpdateItemTexts(item);
            library.AddItem(item);
        }
    }
    ASSERT_EQ(library.Count(), kFolders * kPerFolder);
    // Through the library file, as the program starts.
    state.MainPlaylist = std::make_unique<TPlaylist>();
    state.MainPlaylist->LoadFromData(library.SaveToData());
    ASSERT_EQ(state.MainPlaylist->Count(), kFolders * kPerFolder);
    // The template matches and only the reader version is one behind, so the version alone must
    // cause every file to be opened.
    state.MainPlaylistBuild = LibraryBuild{state.TitleTemplate, kTitleReaderVersion - 1};
    state.IncludeDirs = {tree.Path("Musik")};

    const RebuildStats stats = UpdatePlaylist(state, nullptr, RebuildOptions{});
    EXPECT_EQ(stats.files, kFolders * kPerFolder);
    EXPECT_EQ(stats.opened, kFolders * kPerFolder);
    ASSERT_EQ(state.MainPlaylist->Count(), kFolders * kPerFolder);
    int lost = 0;
    int unread = 0;
    for (int f = 0; f < kFolders; ++f) {
        for (int n = 0; n < kPerFolder; ++n) {
            const int i = f * kPerFolder + n;
            const std::string path =
                tree.Path("Musik/" + std::to_string(f) + "/" + std::to_string(n) + ".mp3");
            const TPlaylistItem* item = Find(state, path);
            if (item == nullptr || item->Rating != RatingOf(i) || item->Plays != PlaysOf(i)) {
                // Counts every loss but reports the first five, so a general failure does not
                // flood the log.
                if (++lost <= 5)
                    ADD_FAILURE() << path << " lost its votes";
                continue;
            }
            // Either leftover, the old title or a missing length, marks the file as unread.
            unread += item->Title == "alt" || item->Length <= 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(unread, 0) << "titles not read by the new rules";
    ResetState(state);
}

} // namespace
} // namespace zarnu::test
