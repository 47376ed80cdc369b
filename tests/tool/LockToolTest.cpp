// While the jukebox runs in a folder, the commands that write its library
// file refuse: the jukebox's next save would overwrite what they wrote.
#include "tool/RunTool.h"

#include "common/LoadSave.h"
#include "library/Playlist.h"
#include "util/InstanceLock.h"

#include <gtest/gtest.h>

namespace zarnu {
namespace {

using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;
using test::RunTool;

TEST(LockTool, CommandsThatWriteTheLibraryRefuseWhileTheJukeboxRuns) {
    ZARNU_REQUIRE_TOOL();
    TempDir dir;
    WriteBytes(dir.file("zarnu.ini"), "[IncludeDirs]\nn=1\n1=" + dir.file("music") + "\n");
    WriteBytes(dir.file("music/a.mp3"), "x");
    TPlaylist list;
    TPlaylistItem item;
    InitItem(item);
    // Lies below old/, so the relocate command has a path to change.
    item.FileName = dir.file("old/a.mp3");
    item.Rating = 5;
    list.AddItem(item);
    list.SaveToFile(dir.file("zarnu.pl"));
    // The bytes before any command ran; a refused command must leave exactly these.
    const std::string saved = ReadBytes(dir.file("zarnu.pl"));
    WriteBytes(dir.file("items.json"), R"({"items": [{"fileName": "/x.mp3"}]})");

    const std::vector<std::vector<std::string>> writers = {
        {"rebuild"},
        {"prune"},
        {"relocate", dir.file("old"), dir.file("new")},
        {"build", "items.json"}};
    {
        // Held by the test process while the tool runs as another process. The end of this block
        // releases it, which the relocate after it depends on.
        InstanceLock jukebox;
        ASSERT_EQ(jukebox.Acquire(dir.file(LockFileName)), InstanceLock::Result::Acquired);
        for (const auto& args : writers) {
            SCOPED_TRACE(args.front());
            const auto result = RunTool(dir, args);
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.err.find("the jukebox is running"), std::string::npos) << result.err;
            EXPECT_EQ(ReadBytes(dir.file("zarnu.pl")), saved);
        }
        // Reading goes on as before.
        EXPECT_EQ(RunTool(dir, {"dump"}).status, 0);
        EXPECT_EQ(RunTool(dir, {"stats"}).status, 0);
    }
    // The same arguments that were refused above now succeed, so the refusal came from the lock
    // and not from the command line.
    const auto result = RunTool(dir, {"relocate", dir.file("old"), dir.file("new")});
    EXPECT_EQ(result.status, 0) << result.err;
    // Changed bytes show that relocate really wrote, and that the equal bytes above were no
    // accident.
    EXPECT_NE(ReadBytes(dir.file("zarnu.pl")), saved);
}

} // namespace
} // namespace zarnu
