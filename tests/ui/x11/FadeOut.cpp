// The window's fade-out as another X client sees it: the opacity property of
// the real window on a real X server, read over a connection of the test's own
// at each step of the fade.
#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "player/support/PlayerTesting.h"
#include "ui/PlaylistForm.h"
#include "ui/x11/support/XClient.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zarnu::test {
namespace {

TEST(FadeOutX11, TheWindowFadesInItsStepsAsTheXServerSeesIt) {
    JukeboxState state;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    XClient observer;
    ASSERT_TRUE(observer.Connected());

    fixtures::TempDir dir;
    InitGlobals(state);
    UseFiles(state, WriteTones(dir, 1, 5.0));
    StartSilentSound(state);
    TPlaylistForm form{state};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.PlayTitle(0);
    ASSERT_NE(state.CurChannel, 0);
    const auto window = static_cast<xcb_window_t>(form.winId());

    state.Fadeout = 2;
    std::vector<std::optional<std::uint32_t>> seen;
    form.Player().SetSleep(
        [&](std::chrono::milliseconds) { seen.push_back(observer.Opacity(window)); });
    form.close();

    ASSERT_EQ(seen.size(), 63u);
    for (std::size_t step = 0; step < seen.size(); ++step) {
        ASSERT_TRUE(seen[step].has_value()) << "step " << step;
        // Step k shows the level 251 - 4k of 255.
        const double expected = (251.0 - 4.0 * static_cast<double>(step)) / 255.0;
        EXPECT_NEAR(*seen[step] / 4294967295.0, expected, 0.002) << "step " << step;
    }
    StopSound(state);
}

} // namespace
} // namespace zarnu::test
