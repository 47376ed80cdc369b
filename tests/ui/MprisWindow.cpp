// The media controls and the window agree: what playerctl reads and sets
// through MPRIS is what the main window shows and does.
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "common/TextFormat.h"
#include "desktop/MprisService.h"
#include "fixtures/Services.h"
#include "player/support/PlayerTesting.h"
#include "player/support/TitleLibrary.h"
#include "player/support/WorkingDirectory.h"
#include "sound/Sound.h"
#include "ui/PlaylistForm.h"
#include "ui/SeekPanel.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <optional>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

class MprisWindowTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        test::DropLibrary(state);
        ASSERT_FALSE(bus_.Address().empty());
        test::WriteTones(dir_, 1, 20.0);
        std::ofstream ini(dir_.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << dir_.path() << "\n";
    }
    void TearDown() override { test::DropLibrary(state); }

    // Runs playerctl while the window's event loop answers it; its output.
    std::string Playerctl(const QStringList& args) {
        QProcess playerctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus_.Address()));
        playerctl.setProcessEnvironment(env);
        playerctl.start("playerctl", QStringList{"--player=zarnu"} + args);
        EXPECT_TRUE(playerctl.waitForStarted(5000));
        while (!playerctl.waitForFinished(5))
            QApplication::processEvents();
        QApplication::processEvents();
        return playerctl.readAllStandardOutput().trimmed().toStdString();
    }
    // playerctl writes "7.000000" in every locale: no parsing by the test's own.
    double Position() {
        const std::string text = Playerctl({"position"});
        double seconds = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), seconds);
        return seconds;
    }

    test::PrivateBus bus_;
    fixtures::TempDir dir_;
    test::FakeSoundClock clock_;
};

TEST_F(MprisWindowTest, PositionSeekingAndPauseAgreeWithTheWindow) {
    test::WorkingDirectory cwd(dir_.path());
    TPlaylistForm form{state};
    PlaylistForm = &form;
    form.FormCreate();
    form.show();
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), "window-bus");
    {
        MprisService mpris(form.Player(), connection);
        ASSERT_EQ(mpris.ServiceName(), MprisService::kServiceName);
        ASSERT_NE(state.CurItem, nullptr);
        EXPECT_EQ(Playerctl({"metadata", "xesam:title"}), form.LTitle->text().toStdString());

        // The position the window shows is the one the desktop reads (playerctl
        // adds the few microseconds since it asked).
        clock_.Advance(7000ms);
        form.Player().Tick();
        EXPECT_EQ(form.LElapsed->text().toStdString(), FormatDuration(7000));
        EXPECT_NEAR(Position(), 7.0, 0.05);

        // A seek from the desktop moves the window's time and bar as a press on the bar does.
        Playerctl({"position", "15"});
        form.Player().Tick();
        EXPECT_EQ(form.LElapsed->text().toStdString(), FormatDuration(15000));
        const int inner = form.PPos0->width() - 2;
        EXPECT_NEAR(form.PPos1->width(), inner * 15 / 20, 2);
        EXPECT_NEAR(Position(), 15.0, 0.05);
        Playerctl({"position", "10-"});
        form.Player().Tick();
        EXPECT_EQ(form.LElapsed->text().toStdString(), FormatDuration(5000));

        // A press on the bar is seen by the desktop.
        QTest::mousePress(form.PPos0, Qt::LeftButton, {}, QPoint(1 + inner / 4, 8));
        QTest::mouseRelease(form.PPos0, Qt::LeftButton, {}, QPoint(1 + inner / 4, 8));
        EXPECT_NEAR(Position(), 5.0, 0.1);

        // The pause button and the desktop's play-pause are one.
        QTest::mouseClick(form.BPause, Qt::LeftButton);
        EXPECT_EQ(Playerctl({"status"}), "Paused");
        Playerctl({"play-pause"});
        EXPECT_FALSE(state.Paused);
        EXPECT_FALSE(form.BPause->isChecked());
        EXPECT_EQ(Playerctl({"status"}), "Playing");
    }
    QDBusConnection::disconnectFromBus("window-bus");
    form.close();
    PlaylistForm = nullptr;
}

TEST_F(MprisWindowTest, TheDesktopAndTheKeysSetOneVolumeThatIsKept) {
    test::WorkingDirectory cwd(dir_.path());
    {
        TPlaylistForm form{state};
        PlaylistForm = &form;
        form.FormCreate();
        form.show();
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), "window-bus");
        {
            MprisService mpris(form.Player(), connection);
            ASSERT_EQ(mpris.ServiceName(), MprisService::kServiceName);
            const std::string title = form.LTitle->text().toStdString();
            EXPECT_EQ(Playerctl({"volume"}), "1.000000");

            // The display strip shows it for a moment instead of the title.
            Playerctl({"volume", "0.4"});
            EXPECT_EQ(state.Volume, 40);
            EXPECT_EQ(form.LTitle->text().toStdString(), "Lautstärke: 40 %");
            form.LList->setFocus();
            QTest::keyClick(form.LList, Qt::Key_Plus);
            EXPECT_EQ(Playerctl({"volume"}), "0.450000");
            QTest::keyClick(form.LList, Qt::Key_Minus);
            QTest::keyClick(form.LList, Qt::Key_Minus);
            EXPECT_EQ(Playerctl({"volume"}), "0.350000");
            EXPECT_EQ(form.LTitle->text().toStdString(), "Lautstärke: 35 %");
            QTRY_COMPARE_WITH_TIMEOUT(form.LTitle->text().toStdString(), title, 5000);

            // Beyond the ends it stays there.
            Playerctl({"volume", "3"});
            EXPECT_EQ(state.Volume, 100);
            QTest::keyClick(form.LList, Qt::Key_Plus);
            EXPECT_EQ(state.Volume, 100);
            Playerctl({"volume", "0.35"});
        }
        QDBusConnection::disconnectFromBus("window-bus");
        form.close();
        PlaylistForm = nullptr;
    }
    // The next start plays at it.
    state.Volume = 100;
    EXPECT_EQ(LoadSettings(state), std::nullopt);
    EXPECT_EQ(state.Volume, 35);
}

} // namespace
} // namespace zarnu
