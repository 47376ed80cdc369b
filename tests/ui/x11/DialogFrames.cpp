// What the dialogs ask of the window manager: only a close box, as the X
// server holds it for the window manager to read.
#include "player/support/FakeSettingsHost.h"
#include "player/support/SettingsState.h"
#include "ui/DirSelectForm.h"
#include "ui/SettingsForm.h"
#include "ui/x11/support/XClient.h"

#include <QTest>

#include <gtest/gtest.h>

namespace zarnu::test {
namespace {

// The fields of _MOTIF_WM_HINTS that window managers read.
constexpr std::uint32_t kHasFunctions = 1, kHasDecorations = 2;
constexpr std::uint32_t kFunctionAll = 1, kFunctionMinimize = 8, kFunctionMaximize = 16,
                        kFunctionClose = 32;
constexpr std::uint32_t kDecorationAll = 1, kDecorationMinimize = 32, kDecorationMaximize = 64;

void ExpectOnlyACloseBox(XClient& observer, QWidget& dialog) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto window = static_cast<xcb_window_t>(dialog.winId());
    const std::vector<std::uint32_t> hints = observer.Words(window, "_MOTIF_WM_HINTS");
    ASSERT_GE(hints.size(), 3u);
    const std::uint32_t flags = hints[0], functions = hints[1], decorations = hints[2];
    ASSERT_TRUE(flags & kHasFunctions);
    EXPECT_EQ(functions & (kFunctionAll | kFunctionMinimize | kFunctionMaximize), 0u);
    EXPECT_TRUE(functions & kFunctionClose);
    ASSERT_TRUE(flags & kHasDecorations);
    EXPECT_EQ(decorations & (kDecorationAll | kDecorationMinimize | kDecorationMaximize), 0u);
    // A dialog of the main window, not a window of its own in the task list.
    EXPECT_FALSE(observer.Words(window, "WM_TRANSIENT_FOR").empty());
    dialog.hide();
}

TEST(DialogFramesX11, BothDialogsAskForOnlyACloseBox) {
    JukeboxState state;
    XClient observer;
    ASSERT_TRUE(observer.Connected());
    UseSettings(state);
    FakeSettingsHost::StartSilentSound();
    QWidget owner;
    owner.show();
    FakeSettingsHost host{state};
    TSettingsForm settings(state, host, &owner);
    ExpectOnlyACloseBox(observer, settings);
    TDirSelectForm chooser(&settings);
    ExpectOnlyACloseBox(observer, chooser);
    FSOUND_Close();
}

} // namespace
} // namespace zarnu::test
