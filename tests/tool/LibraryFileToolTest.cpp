// The commands that write the library file keep a damaged one beside it,
// never write one that cannot be read or one whose folder lock cannot be
// taken, and every command reads a file cut short from its safety copy.
#include "tool/RunTool.h"

#include "library/Playlist.h"
#include "library/SafetyCopy.h"
#include "support/ScopedEnv.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zarnu {
namespace {

namespace fs = std::filesystem;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;
using test::RunTool;

// A working folder whose library holds titles below old/ with votes, and the
// input of build.
class ToolFolder {
  public:
    ToolFolder() {
        WriteBytes(dir.file("zarnu.ini"), "[IncludeDirs]\nn=1\n1=" + dir.file("old") + "\n");
        WriteBytes(dir.file("items.json"), R"({"items": [{"fileName": "/x.mp3"}]})");
        fs::create_directory(dir.file("old"));
        TPlaylist list;
        for (int i = 0; i < 20; ++i) {
            TPlaylistItem item;
            InitItem(item);
            item.FileName = dir.file("old/" + std::to_string(i) + ".mp3");
            EXPECT_TRUE(WriteBytes(item.FileName, "not audio"));
            item.Rating = i;
            item.Plays = i + 1;
            list.AddItem(item);
        }
        bytes = list.SaveToData();
        WriteBytes(Library(), bytes);
    }
    std::string Library() const { return dir.file("zarnu.pl"); }

    TempDir dir;
    std::string bytes;
};

// Every command that writes the library file.
const char* const kWriters[] = {"rebuild", "prune", "relocate", "build"};

// The command's arguments in the folder, so that it has something to write.
std::vector<std::string> Args(const std::string& command, const ToolFolder& folder) {
    if (command == "relocate")
        return {command, folder.dir.file("old"), folder.dir.file("new")};
    if (command == "build")
        return {command, "items.json"};
    return {command};
}

TEST(LibraryFileTool, ADamagedLibraryIsKeptBeforeACommandWritesIt) {
    ZARNU_REQUIRE_TOOL();
    for (const std::string command : kWriters) {
        SCOPED_TRACE(command);
        ToolFolder folder;
        const std::vector<std::string> args = Args(command, folder);
        // Shorter than its count says: four titles are missing.
        std::string damaged = folder.bytes;
        damaged[0] = static_cast<char>(damaged[0] + 4);
        WriteBytes(folder.Library(), damaged);

        const auto result = RunTool(folder.dir, args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(ReadBytes(folder.Library() + ".damaged") == damaged) << "not kept";
        EXPECT_TRUE(ReadBytes(folder.Library()) != damaged) << "not written";

        // A sound file is no reason for a copy.
        fs::remove(folder.Library() + ".damaged");
        EXPECT_EQ(RunTool(folder.dir, args).status, 0);
        EXPECT_FALSE(fs::exists(folder.Library() + ".damaged"));
    }
}

TEST(LibraryFileTool, ALibraryFileThatCannotBeReadIsNotWrittenOver) {
    ZARNU_RUN_UNPRIVILEGED();
    ZARNU_REQUIRE_TOOL();
    for (const std::string command : kWriters) {
        SCOPED_TRACE(command);
        ToolFolder folder;
        const std::vector<std::string> args = Args(command, folder);
        ::chmod(folder.Library().c_str(), 0200); // write-only

        const auto result = RunTool(folder.dir, args);
        EXPECT_EQ(result.status, 1);
        const bool told = result.err.starts_with("zarnu-tool: cannot read zarnu.pl: ") ||
                          result.err.starts_with("zarnu-tool: cannot open zarnu.pl: ");
        EXPECT_TRUE(told) << result.err;
        ::chmod(folder.Library().c_str(), 0644);
        EXPECT_TRUE(ReadBytes(folder.Library()) == folder.bytes) << "written over";
    }
}

TEST(LibraryFileTool, NoCommandWritesWithoutTheFoldersLock) {
    ZARNU_RUN_UNPRIVILEGED();
    ZARNU_REQUIRE_TOOL();
    for (const std::string command : kWriters) {
        SCOPED_TRACE(command);
        ToolFolder folder;
        const std::vector<std::string> args = Args(command, folder);
        // Another user's lock file, which this one may not open.
        WriteBytes(folder.dir.file("zarnu.lock"), "");
        ::chmod(folder.dir.file("zarnu.lock").c_str(), 0000);

        const auto result = RunTool(folder.dir, args);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with("zarnu-tool: cannot lock zarnu.lock: ")) << result.err;
        EXPECT_TRUE(ReadBytes(folder.Library()) == folder.bytes) << "written";
    }
}

TEST(LibraryFileTool, ALibraryCutShortIsReadFromItsSafetyCopy) {
    ZARNU_REQUIRE_TOOL();
    const TempDir state;
    const test::ScopedEnv stateHome("XDG_STATE_HOME", state.path());
    ToolFolder folder;
    ASSERT_FALSE(WriteSafetyCopy(folder.Library(), folder.bytes));
    for (const std::size_t cut : {std::size_t{0}, std::size_t{57}, folder.bytes.size() / 2}) {
        SCOPED_TRACE(cut);
        WriteBytes(folder.Library(), folder.bytes.substr(0, cut));
        const auto result = RunTool(folder.dir, {"dump"});
        ASSERT_EQ(result.status, 0) << result.err;
        const auto dump = nlohmann::json::parse(result.out);
        EXPECT_EQ(dump["count"], 20);
        EXPECT_EQ(dump["items"][19]["plays"], 20);
        EXPECT_NE(result.err.find("zarnu-tool: zarnu.pl is cut short; its copy " +
                                  SafetyCopyPath(folder.Library()) + " was loaded"),
                  std::string::npos)
            << result.err;
    }
    // A whole file is read as it is, whatever the copy holds.
    WriteBytes(folder.Library(), TPlaylist().SaveToData());
    const auto result = RunTool(folder.dir, {"dump"});
    EXPECT_EQ(nlohmann::json::parse(result.out)["count"], 0);
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace zarnu
