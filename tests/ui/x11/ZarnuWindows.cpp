// The jukebox program with a second window of its own open, on a real X
// server without a window manager: the guests' window, opened through the
// menu as a listener does it (pointer and keys from xdotool). However the main
// window goes, the program ends with it and writes the session's votes.
#include "fixtures/Fixtures.h"
#include "fixtures/Services.h"
#include "library/Playlist.h"
#include "player/support/PlayerTesting.h"
#include "ui/x11/support/XClient.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zarnu::test {
namespace {

using namespace std::chrono_literals;

std::string ZarnuProgram() {
    return (QCoreApplication::applicationDirPath() + "/../src/ui/zarnu").toStdString();
}

CommandResult Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return RunCommand(args);
}

// The visible windows of the process whose name matches the pattern.
std::vector<xcb_window_t> VisibleWindows(pid_t pid, const std::string& name) {
    std::istringstream ids(
        Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid), "--name", name}).out);
    std::vector<xcb_window_t> windows;
    for (unsigned long id = 0; ids >> id;)
        windows.push_back(static_cast<xcb_window_t>(id));
    return windows;
}

// The names of the process's visible windows, for a failure's message.
std::string WindowNames(pid_t pid) {
    std::string names;
    for (xcb_window_t window : VisibleWindows(pid, ""))
        names += "\n" + Xdotool({"getwindowname", std::to_string(window)}).out;
    return names;
}

// The process's main window as it is now, 0 while it has none.
xcb_window_t MainWindow(XClient& x, pid_t pid) {
    for (xcb_window_t window : VisibleWindows(pid, "^zarnu :: ")) {
        if (x.Exists(window))
            return window;
    }
    return 0;
}

// Whether a menu of the process is open.
bool MenuOpen(XClient& x, pid_t pid) {
    for (xcb_window_t window : VisibleWindows(pid, "")) {
        if (x.OverrideRedirect(window))
            return true;
    }
    return false;
}

// A click on the menu button, then the entry's mnemonic key; done once the
// menu has gone again.
void ChooseFromMenu(XClient& x, pid_t pid, const std::string& key) {
    // The pointer waits beside the windows, where no tooltip (an override-
    // redirect window too) can open.
    const auto park = [] { Xdotool({"mousemove", "1000", "750"}); };
    park();
    // The menu button: 26 × 20 pixels with its right edge on the window's
    // (657 px wide). A click the window was not ready for is repeated.
    for (int attempt = 0; attempt < 5 && !MenuOpen(x, pid); ++attempt) {
        const std::string window = std::to_string(MainWindow(x, pid));
        Xdotool({"windowraise", window});
        Xdotool({"mousemove", "--window", window, "644", "94", "click", "1"});
        WaitUntil([&] { return MenuOpen(x, pid); }, 2s);
    }
    ASSERT_TRUE(MenuOpen(x, pid)) << "the menu did not open:" << WindowNames(pid);
    Xdotool({"key", key});
    park();
    EXPECT_TRUE(WaitUntil([&] { return !MenuOpen(x, pid); }))
        << "the menu did not close:" << WindowNames(pid);
}

enum class Ending { CloseBox, MenuEntry, Sigterm };

TEST(ZarnuWindowsX11, TheProgramEndsWithItsMainWindowWhileTheGuestsWindowIsOpen) {
    ASSERT_TRUE(RunCommand({"xdotool", "version"}).status == 0) << "xdotool missing";
    XClient x;
    ASSERT_TRUE(x.Connected());
    struct Case {
        const char* name;
        Ending ending;
    };
    const Case cases[] = {
        {"close box", Ending::CloseBox},
        {"menu entry Programm beenden", Ending::MenuEntry},
        {"SIGTERM", Ending::Sigterm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        // Short titles, so that runs end (each counting a play) while the guests look.
        WriteTones(dir, 2, 0.3);
        std::ofstream(dir.file("zarnu.ini"))
            << "[zarnu]\nFadeout=1\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << dir.path() << "\n";
        CommandOptions options;
        options.env = {{"SDL_AUDIODRIVER", "dummy"}};
        auto zarnu = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{ZarnuProgram(), dir.path()}, options, dir.file("log"));
        const pid_t pid = zarnu->Pid();

        ASSERT_TRUE(WaitUntil([&] { return MainWindow(x, pid) != 0; }))
            << fixtures::ReadBytes(dir.file("log"));
        ChooseFromMenu(x, pid, "g");
        ASSERT_TRUE(WaitUntil([&] { return !VisibleWindows(pid, "Abstimmung").empty(); }))
            << "the guests' window did not open:" << WindowNames(pid);
        // A few runs end meanwhile.
        std::this_thread::sleep_for(1s);

        switch (c.ending) {
        case Ending::CloseBox:
            x.RequestClose(MainWindow(x, pid));
            break;
        case Ending::MenuEntry:
            ChooseFromMenu(x, pid, "b");
            break;
        case Ending::Sigterm:
            ::kill(pid, SIGTERM);
            break;
        }
        EXPECT_TRUE(WaitUntil([&] { return !zarnu->Running(); }))
            << "still running with the windows:" << WindowNames(pid);
        // Ends it (SIGTERM, then SIGKILL) if it did not end by itself.
        EXPECT_EQ(zarnu->Stop(), 0) << fixtures::ReadBytes(dir.file("log"));

        TPlaylist saved;
        saved.LoadFromFile(dir.file("zarnu.pl"));
        ASSERT_EQ(saved.Count(), 2);
        std::int32_t plays = 0;
        for (std::int32_t i = 0; i < saved.Count(); ++i)
            plays += saved.GetItem(i)->Plays;
        EXPECT_GE(plays, 1);
    }
}

} // namespace
} // namespace zarnu::test
