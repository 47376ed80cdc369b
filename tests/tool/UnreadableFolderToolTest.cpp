// A folder that fails with an I/O error while the rebuild walks it (a dying
// disk, a network share that drops) loses no title: the real zarnu-tool under
// a preloaded library that makes the folder fail.
#include "tool/RunTool.h"
#include "update/support/FailingFs.h"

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
using test::FolderFailure;
using test::RunTool;

// One include folder M with voted titles in zarnu.pl, one of them in a subfolder.
class UnreadableFolderTool : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        std::int32_t rating = 1;
        for (const char* name : {"M/a.mp3", "M/b.mp3", "M/c.mp3", "M/sub/d.mp3", "M/sub/e.mp3"}) {
            std::filesystem::create_directories(
                std::filesystem::path(dir.file(name)).parent_path());
            WriteBytes(dir.file(name), "x");
            voted[dir.file(name)] = rating++;
        }
        InitGlobals(state);
        state.IncludeDirs = {dir.file("M")};
        SaveSettings(state, dir.file("zarnu.ini"));
        InitGlobals(state);
        TPlaylist old;
        for (const auto& [path, vote] : voted) {
            TPlaylistItem r;
            InitItem(r);
            r.FileName = path;
            r.Rating = vote;
            r.Plays = 3;
            old.AddItem(r);
        }
        old.SaveToFile(dir.file("zarnu.pl"));
    }

    // Path to rating, as zarnu-tool dump shows the file.
    std::map<std::string, int> Dumped() const {
        const auto result = RunTool(dir, {"dump"});
        EXPECT_EQ(result.status, 0) << result.err;
        const auto json = nlohmann::json::parse(result.out);
        std::map<std::string, int> ratings;
        for (const auto& item : json["items"])
            ratings[item["fileName"].get<std::string>()] = item["rating"].get<int>();
        return ratings;
    }

    TempDir dir;
    std::map<std::string, int> voted;
};

TEST_F(UnreadableFolderTool, NoTitleOfAFolderThatFailsIsLostAndTheRebuildSaysSo) {
    ZARNU_REQUIRE_TOOL();
    ASSERT_FALSE(test::FailingFsLibrary().empty());
    const std::string m = dir.file("M");
    const std::string sub = dir.file("M/sub");
    const FolderFailure cases[] = {
        {"stat", m, EIO},         // every entry's stat fails
        {"stat", m, ENOTCONN},    // a network share that dropped
        {"stat", m, ESTALE},      // a network share that was exported anew
        {"stat", sub, EIO},       // only deeper down
        {"open", m, EIO},         // the include folder itself
        {"open", sub, ESTALE},    // a subfolder
        {"readdir", m, EIO, 0},   // the listing fails before its first entry
        {"readdir", m, EIO, 2},   // ... midway
        {"readdir", sub, EIO, 1}, // ... midway in a subfolder
        {"readdir", m, ENOTCONN, 3},
    };
    for (const FolderFailure& failure : cases) {
        SCOPED_TRACE(std::string(failure.mode) + " " + failure.folder + " " +
                     std::to_string(failure.error) + " after " + std::to_string(failure.after));
        for (const char* workers : {"0", "3"}) {
            SCOPED_TRACE(workers);
            const auto failed = RunTool(dir, {"rebuild", "--workers", workers}, "",
                                        test::FailingFsEnvironment(failure));
            EXPECT_EQ(failed.status, 3) << failed.err;
            EXPECT_NE(failed.err.find("zarnu-tool: cannot read " + failure.folder + ": "),
                      std::string::npos)
                << failed.err;
            EXPECT_EQ(Dumped(), voted);

            // Readable again: every title is live with its votes.
            const auto healed = RunTool(dir, {"rebuild", "--workers", workers});
            EXPECT_EQ(healed.status, 0) << healed.err;
            EXPECT_EQ(healed.err, "");
            EXPECT_EQ(Dumped(), voted);
            TPlaylist list;
            list.LoadFromFile(dir.file("zarnu.pl"));
            EXPECT_EQ(list.Count(), static_cast<std::int32_t>(voted.size())) << "none dormant";
        }
    }
}

TEST_F(UnreadableFolderTool, AFileGoneFromAFolderThatFailsElsewhereStillGoes) {
    ZARNU_REQUIRE_TOOL();
    // The subfolder cannot be read, its parent can: a file deleted from the
    // parent is gone, the subfolder's titles stay.
    std::filesystem::remove(dir.file("M/b.mp3"));
    const auto result =
        RunTool(dir, {"rebuild"}, "", test::FailingFsEnvironment({"open", dir.file("M/sub"), EIO}));
    EXPECT_EQ(result.status, 3) << result.err;
    std::map<std::string, int> kept = voted;
    kept.erase(dir.file("M/b.mp3"));
    EXPECT_EQ(Dumped(), kept);
}

TEST_F(UnreadableFolderTool, AnUnreadableFolderThatIsAlsoAnIncludeFolderKeepsItsTitles) {
    ZARNU_REQUIRE_TOOL();
    // M/sub is walked inside M first; its own entry then leads to a folder
    // entered before, which alone must not let its titles go.
    InitGlobals(state);
    state.IncludeDirs = {dir.file("M"), dir.file("M/sub")};
    SaveSettings(state, dir.file("zarnu.ini"));
    InitGlobals(state);
    const auto result =
        RunTool(dir, {"rebuild"}, "", test::FailingFsEnvironment({"stat", dir.file("M/sub"), EIO}));
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(Dumped(), voted);
}

} // namespace
} // namespace zarnu
