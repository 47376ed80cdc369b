// zarnu-tool's commands that read no audio file start without the decoders,
// the sound output and the GUI libraries; the others run in zarnu-tool-read.
#include "tool/RunTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zarnu {
namespace {

using fixtures::TempDir;
using fixtures::WriteBytes;
using test::RunTool;

// The libraries of the decoders, the sound output, the tags and the GUI.
const char* const kHeavy[] = {"libavformat", "libavcodec", "libswresample", "libSDL2",
                              "libtag",      "libQt6Gui",  "libQt6Widgets"};

// The heavy libraries the dynamic loader loaded for the command line, by the
// loader's own account on standard error.
std::vector<std::string> HeavyLoaded(const TempDir& dir, const std::vector<std::string>& args,
                                     const std::string& input = "") {
    const test::ToolResult result = RunTool(dir, args, input, {"LD_DEBUG=libs"});
    EXPECT_EQ(result.status, 0) << result.err.substr(
        result.err.size() > 2000 ? result.err.size() - 2000 : 0);
    std::vector<std::string> loaded;
    for (const char* library : kHeavy)
        if (result.err.find(std::string("find library=") + library) != std::string::npos)
            loaded.push_back(library);
    return loaded;
}

TEST(SmallStartTool, CommandsThatReadNoAudioLoadNoDecoderSoundOrGui) {
    ZARNU_REQUIRE_TOOL();
    TempDir dir;
    const std::string json = dir.file("in.json");
    WriteBytes(json, R"({"items": [{"fileName": "/m/a/eins.mp3", "title": "Eins", "rating": 3},
                                   {"fileName": "/m/b/zwei.ogg", "title": "Zwei"}]})");
    struct Case {
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {
        {{"build", "-"}, json},
        {{"dump"}, ""},
        {{"stats"}, ""},
        {{"order", "zarnu.pl", "rating"}, ""},
        {{"relocate", "zarnu.pl", "/m/a", "/n/a"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(HeavyLoaded(dir, c.args, c.input), std::vector<std::string>{});
    }
    // The loader's account is there to be read: a command that reads audio
    // files loads the decoders.
    WriteBytes(dir.file("zarnu.ini"), "");
    EXPECT_NE(HeavyLoaded(dir, {"rebuild"}), std::vector<std::string>{});
}

// Without zarnu-tool-read beside it or where it is installed, the commands
// that read audio files fail with a message; the others work.
TEST(SmallStartTool, WithoutTheReaderItsCommandsFailAndTheOthersWork) {
    ZARNU_REQUIRE_TOOL();
    TempDir bin;
    TempDir dir;
    const std::string lonely = bin.file("zarnu-tool");
    std::filesystem::copy_file(test::ToolPath(), lonely);
    ::setenv("ZARNU_TOOL", lonely.c_str(), 1);
    const test::ToolResult info = RunTool(dir, {"info", "x.mp3"});
    const test::ToolResult build = RunTool(dir, {"build", "-"}, [&] {
        WriteBytes(dir.file("in.json"), R"({"items": []})");
        return dir.file("in.json");
    }());
    ::unsetenv("ZARNU_TOOL");
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find("zarnu-tool: cannot start "), std::string::npos) << info.err;
    EXPECT_NE(info.err.find("zarnu-tool-read"), std::string::npos) << info.err;
    EXPECT_EQ(build.status, 0) << build.err;
}

} // namespace
} // namespace zarnu
