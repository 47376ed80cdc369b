// The installed tree and the Debian package: every file in its place, the
// desktop entry and the metainfo valid, the package clean for lintian.
#include "fixtures/Fixtures.h"
#include "fixtures/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>

namespace zarnu {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;

// Installs the build tree once into a temporary prefix for all tests here.
class Installed : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. A failed install is only noted here with its
    // output, and SetUp then fails each test.
    static void SetUpTestSuite() {
        prefix_ = new fixtures::TempDir();
        const auto run =
            RunCommand({"cmake", "--install", ZARNU_BUILD_DIR, "--prefix", prefix_->path()});
        installed_ = run.status == 0;
        if (!installed_)
            std::fprintf(stderr, "%s", run.Output().c_str());
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test searches a tree that
    // was not installed.
    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }
    static std::string Path(const std::string& relative) { return prefix_->file(relative); }

    // A pointer, so that the folder is made and removed with the suite and not with the program's
    // static objects.
    static fixtures::TempDir* prefix_;
    static bool installed_;
};

fixtures::TempDir* Installed::prefix_ = nullptr;
bool Installed::installed_ = false;

// Width and height from a PNG file's header chunk; 0 x 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
    const std::string bytes = fixtures::ReadBytes(path);
    // The signature takes bytes 0 to 7, the chunk length 8 to 11 and the chunk name 12 to 15;
    // width and height follow at 16 and 20, so 24 bytes are the least that can be read.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // Puts four bytes together with the highest first: 00 00 01 00 gives 256. The cast to an
    // unsigned byte keeps values above 7F from spreading their sign into the upper bits.
    auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

TEST_F(Installed, HoldsTheProgramsAndEveryDesktopFile) {
    for (const char* program : {"bin/zarnu", "bin/zarnu-tool", "libexec/zarnu/zarnu-snapctl"}) {
        const fs::path file = Path(program);
        // Has to stop the test before the permissions are read, because a missing file reports
        // unknown permissions, which have all bits set and would pass the next check.
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        // Users who are neither the owner nor in the group must be able to run the programs.
        EXPECT_NE(fs::status(file).permissions() & fs::perms::others_exec, fs::perms::none) << file;
    }
    for (const char* file :
         {"share/applications/zarnu.desktop", "share/icons/hicolor/scalable/apps/zarnu.svg",
          "share/metainfo/de.zarnu.Jukebox.metainfo.xml", "share/man/man1/zarnu.1.gz",
          "share/man/man1/zarnu-tool.1.gz", "share/doc/zarnu/copyright",
          "share/doc/zarnu/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(Path(file))) << file;
    EXPECT_NE(fixtures::ReadBytes(Path("share/icons/hicolor/scalable/apps/zarnu.svg")).find("<svg"),
              std::string::npos);
    // Each picture must have the size its folder is named for; a file that is no PNG gives 0 x 0
    // and fails.
    for (std::uint32_t size : {48u, 256u}) {
        const std::string png = Path("share/icons/hicolor/" + std::to_string(size) + "x" +
                                     std::to_string(size) + "/apps/zarnu.png");
        EXPECT_EQ(PngSize(png), std::make_pair(size, size)) << png;
    }
}

TEST_F(Installed, ManualPagesFormatWithoutWarnings) {
    // The German pages format cleanly on a terminal without umlauts too.
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const char* page : {"zarnu", "zarnu-tool"}) {
            const std::string file = Path(std::string("share/man/man1/") + page + ".1.gz");
            // The option -l takes a file instead of searching the manual path, and --warnings
            // sends the formatter's complaints to the error output, which must stay empty. The
            // empty MAN_KEEP_FORMATTING leaves bold and underline codes out, so headings can be
            // found as plain text.
            const auto run = RunCommand(
                {"man", "--warnings", "-l", file},
                {"", {{"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", ""}, {"LC_ALL", locale}}});
            EXPECT_EQ(run.status, 0) << page << run.err;
            EXPECT_EQ(run.err, "") << page << " " << locale;
            // The C locale cannot show the umlauts in the headings, so there only the status and
            // the warnings count.
            if (std::string(locale) == "C")
                continue;
            for (const char* heading : {"\nBEZEICHNUNG\n", "\nÜBERSICHT\n", "\nBESCHREIBUNG\n",
                                        "\nEXIT-STATUS\n", "\nSIEHE AUCH\n"})
                EXPECT_NE(run.out.find(heading), std::string::npos) << page << heading;
        }
    }
}

TEST_F(Installed, ManualPagesGiveWhatisTheirLineAndTellTheKeys) {
    // mandb reads the German name section as it reads NAME.
    for (const char* page : {"zarnu", "zarnu-tool"}) {
        const std::string file = Path(std::string("share/man/man1/") + page + ".1.gz");
        // Prints the file name, a colon and then the name line in quotes, so the search below
        // wants the page's own name at its start.
        const auto whatis = RunCommand({"lexgrog", file}, {"", {{"LC_ALL", "C.UTF-8"}}});
        EXPECT_EQ(whatis.status, 0) << whatis.Output();
        EXPECT_NE(whatis.out.find(": \"" + std::string(page) + " - "), std::string::npos)
            << whatis.out;
    }
    // The wide lines keep phrases such as the one about votes per title from being broken in two,
    // which the plain search would miss.
    const auto run =
        RunCommand({"man", "-l", Path("share/man/man1/zarnu.1.gz")},
                   {"", {{"MANWIDTH", "200"}, {"MAN_KEEP_FORMATTING", ""}, {"LC_ALL", "C.UTF-8"}}});
    for (const char* text :
         {"\nTASTEN\n", "\nUMGEBUNG\n", "Strg+P", "Gesamtstatistik", "Gäste-Abstimmung",
          "GuestQuorum", "XDG_STATE_HOME", "Strg+↑", "F10, Alt+M", "Höchstens N Stimmen pro Titel"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST_F(Installed, DesktopEntryValidatesAndStartsInTheUserDataFolder) {
    const std::string entry = Path("share/applications/zarnu.desktop");
    const auto valid = RunCommand({"desktop-file-validate", entry});
    EXPECT_EQ(valid.status, 0) << valid.Output();
    // The status tells of errors; the empty output rules out warnings and hints as well.
    EXPECT_EQ(valid.Output(), "");

    const std::string text = fixtures::ReadBytes(entry);
    EXPECT_NE(text.find("\nCategories=AudioVideo;Audio;Player;\n"), std::string::npos);
    EXPECT_NE(text.find("\nTerminal=false\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=zarnu\n"), std::string::npos);
    std::smatch exec;
    // The group catches the single option behind the program name, and the line end right after it
    // rules out further arguments. Without a match exec[1] would be empty, so the test stops here.
    ASSERT_TRUE(std::regex_search(text, exec, std::regex("\nExec=zarnu (--[a-z-]+)\n")));
    // The option the menu passes is one the installed program knows.
    const auto help = RunCommand({Path("bin/zarnu"), "--help"});
    // The spaces around the option make it stand as a whole word, so a longer option that begins
    // the same way does not count.
    EXPECT_NE(help.out.find("  " + exec[1].str() + " "), std::string::npos) << help.out;
}

TEST_F(Installed, MetainfoValidatesAndLaunchesTheDesktopEntry) {
    const std::string metainfo = Path("share/metainfo/de.zarnu.Jukebox.metainfo.xml");
    // With --no-net no web address in the file is looked up, so the result does not depend on a
    // connection.
    const auto valid = RunCommand({"appstreamcli", "validate", "--no-net", metainfo});
    EXPECT_EQ(valid.status, 0) << valid.Output();
    // The launchable entry names the desktop file, so renaming that file means changing the
    // metainfo and this text too.
    EXPECT_NE(fixtures::ReadBytes(metainfo).find(
                  "<launchable type=\"desktop-id\">zarnu.desktop</launchable>"),
              std::string::npos);
}

// Packs the build tree itself and does not use the prefix of the tests above.
TEST(Package, DebianPackageDependsOnItsLibrariesAndHasNoLintianErrors) {
    fixtures::TempDir out;
    const auto packed = RunCommand(
        {"cpack", "-G", "DEB", "--config", ZARNU_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()});
    ASSERT_EQ(packed.status, 0) << packed.Output();
    std::string deb;
    // The name of the package is left to cpack, so it is found by its ending. The output folder is
    // fresh, so no older package can be picked up.
    for (const auto& entry : fs::directory_iterator(out.path()))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << packed.Output();

    // The dependencies come from the linked libraries, not from a list.
    const auto depends = RunCommand({"dpkg-deb", "--field", deb, "Depends"});
    // Library packages carry a version in their names, as libavcodec59 does, so a system with a
    // newer library needs other names here.
    for (const char* library : {"libqt6widgets6", "libsdl2-2.0-0", "libavcodec59", "libtag1v5"})
        EXPECT_NE(depends.out.find(library), std::string::npos) << depends.out;
    // The rooms' server and players are offered, never required.
    EXPECT_EQ(depends.out.find("snap"), std::string::npos) << depends.out;
    // Asked for one field, dpkg-deb prints only its value and a line end, so the answer can be
    // compared whole.
    const auto suggests = RunCommand({"dpkg-deb", "--field", deb, "Suggests"});
    EXPECT_EQ(suggests.out, "snapserver, snapclient\n");

    const auto contents = RunCommand({"dpkg-deb", "--contents", deb});
    for (const char* file :
         {"./usr/bin/zarnu", "./usr/bin/zarnu-tool", "./usr/libexec/zarnu/zarnu-snapctl",
          "./usr/share/applications/zarnu.desktop",
          "./usr/share/icons/hicolor/48x48/apps/zarnu.png"})
        EXPECT_NE(contents.out.find(file), std::string::npos) << file;

    // Warnings do not change the status, only errors do. The limit of 0 lifts the cap on repeated
    // tags, so the output searched below is complete.
    const auto lint =
        RunCommand({"lintian", "--fail-on", "error", "--tag-display-limit", "0", deb});
    EXPECT_EQ(lint.status, 0) << lint.Output();
    EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out;
}

} // namespace
} // namespace zarnu
