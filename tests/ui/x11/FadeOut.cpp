// The window's fade-out as another X client sees it: the opacity property of
// the real window on a real X server, read over a connection of the test's own
// at each step of the fade.
#include "common/Globals.h"
#include "fixtures/Fixtures.h"
#include "player/support/PlayerTesting.h"
#include "ui/PlaylistForm.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace zarnu::test {
namespace {

// A second client of the X server, as a compositing manager is one.
class XClient {
  public:
    XClient() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XClient() { xcb_disconnect(connection_); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

    // The window's _NET_WM_WINDOW_OPACITY (0 .. 0xffffffff), nothing when it has none.
    std::optional<std::uint32_t> Opacity(xcb_window_t window) {
        if (atom_ == XCB_ATOM_NONE)
            atom_ = Atom("_NET_WM_WINDOW_OPACITY");
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom_, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        std::optional<std::uint32_t> value;
        if (reply != nullptr && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        free(reply);
        return value;
    }

  private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
};

TEST(FadeOutX11, TheWindowFadesInItsStepsAsTheXServerSeesIt) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    XClient observer;
    ASSERT_TRUE(observer.Connected());

    fixtures::TempDir dir;
    InitGlobals();
    UseFiles(WriteTones(dir, 1, 5.0));
    StartSilentSound();
    TPlaylistForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.PlayTitle(0);
    ASSERT_NE(CurChannel, 0);
    const auto window = static_cast<xcb_window_t>(form.winId());

    Fadeout = 2;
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
    StopSound();
}

} // namespace
} // namespace zarnu::test
