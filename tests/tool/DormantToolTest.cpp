/*
 * Checks, through the built zarnu-tool, what happens to voted titles whose include folder is away
 * or no longer listed. The fixture writes the settings and a library holding one title from folder
 * A and two from B, then renames B out of reach. The tests run rebuild and prune as separate
 * processes, so state passes only through zarnu.ini, zarnu.pl and the folders on disk. Results are
 * read back through the dump command or by loading the library.
 */
#include "tool/RunTool.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "library/Playlist.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

namespace zarnu {
namespace {

using fixtures::TempDir;
using fixtures::WriteBytes;
using test::RunTool;

// Two include folders with voted titles in zarnu.pl; the second is away.
class DormantTool : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        for (const char* name : {"A/a.mp3", "B/b.mp3", "B/sub/c.ogg"})
            Put(name);
        InitGlobals(state);
        state.IncludeDirs = {dir.file("A"), dir.file("B")};
        SaveSettings(state, dir.file("zarnu.ini"));
        InitGlobals(state);

        TPlaylist old;
        std::int32_t rating = 1;
        // Saved in the order c, a, b with ratings 1, 2, 3, so a lost vote, a swapped vote and a
        // changed order all show up.
        for (const char* name : {"B/sub/c.ogg", "A/a.mp3", "B/b.mp3"}) {
            TPlaylistItem r;
            InitItem(r);
            r.FileName = dir.file(name);
            r.Rating = rating++;
            r.Plays = 4;
            old.AddItem(r);
        }
        old.SaveToFile(dir.file("zarnu.pl"));
        std::filesystem::rename(dir.file("B"), dir.file("B.away"));
    }

    void Put(const std::string& name) const {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        WriteBytes(dir.file(name), "x");
    }

    // Path to rating, as zarnu-tool dump shows the file.
    std::map<std::string, int> Dumped() const {
        const auto result = RunTool(dir, {"dump"});
        EXPECT_EQ(result.status, 0) << result.err;
        const auto json = nlohmann::json::parse(result.out);
        std::map<std::string, int> ratings;
        for (const auto& item : json["items"])
            ratings[item["fileName"].get<std::string>()] = item["rating"].get<int>();
        // The map would fold a path listed twice into one entry; comparing with the tool's own
        // count catches that.
        EXPECT_EQ(json["count"].get<std::size_t>(), ratings.size());
        return ratings;
    }

    TempDir dir;
};

TEST_F(DormantTool, RebuildKeepsTheTitlesOfAnAbsentFolderAndDumpShowsThem) {
    ZARNU_REQUIRE_TOOL();
    const std::map<std::string, int> all = {
        {dir.file("A/a.mp3"), 2}, {dir.file("B/b.mp3"), 3}, {dir.file("B/sub/c.ogg"), 1}};
    for (const char* workers : {"0", "3"}) {
        SCOPED_TRACE(workers);
        ASSERT_EQ(RunTool(dir, {"rebuild", "--workers", workers}).status, 0);
        EXPECT_EQ(Dumped(), all);
        TPlaylist list;
        list.LoadFromFile(dir.file("zarnu.pl"));
        ASSERT_EQ(list.Count(), 3);
        // The saved library had A/a.mp3 second, so index 0 shows that rebuild moved it ahead of
        // the two absent titles.
        EXPECT_EQ(list.GetItem(0)->FileName, dir.file("A/a.mp3")) << "the live titles come first";
    }

    // Back again: the rebuild finds the files and their votes.
    std::filesystem::rename(dir.file("B.away"), dir.file("B"));
    Put("B/new.mp3");
    ASSERT_EQ(RunTool(dir, {"rebuild"}).status, 0);
    std::map<std::string, int> now = all;
    now[dir.file("B/new.mp3")] = NotRated;
    EXPECT_EQ(Dumped(), now);
}

TEST_F(DormantTool, AFolderNoLongerIncludedKeepsItsTitlesUntilPruned) {
    ZARNU_REQUIRE_TOOL();
    std::filesystem::rename(dir.file("B.away"), dir.file("B"));
    // On disk but outside the include folders: it must not appear in the dump, while the older
    // titles of B stay.
    Put("B/sub/new.mp3");
    InitGlobals(state);
    state.IncludeDirs = {dir.file("A")};
    SaveSettings(state, dir.file("zarnu.ini"));
    InitGlobals(state);
    const std::map<std::string, int> all = {
        {dir.file("A/a.mp3"), 2}, {dir.file("B/b.mp3"), 3}, {dir.file("B/sub/c.ogg"), 1}};
    ASSERT_EQ(RunTool(dir, {"rebuild"}).status, 0);
    EXPECT_EQ(Dumped(), all);

    const auto pruned = RunTool(dir, {"prune"});
    ASSERT_EQ(pruned.status, 0) << pruned.err;
    // Dropped paths come in library order: c was saved before b, and the rebuild kept them so
    // behind a.
    EXPECT_EQ(pruned.out,
              dir.file("B/sub/c.ogg") + "\n" + dir.file("B/b.mp3") + "\n2 titles dropped\n");
    EXPECT_EQ(Dumped(), (std::map<std::string, int>{{dir.file("A/a.mp3"), 2}}));
}

} // namespace
} // namespace zarnu
