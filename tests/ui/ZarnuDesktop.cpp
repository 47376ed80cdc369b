// The jukebox program on a desktop of the test's own: the media controls
// through MPRIS, driven by playerctl on a private session bus, and the sleep
// lock, taken from a stand-in login manager on a private system bus.
#include "fixtures/Fixtures.h"
#include "fixtures/Services.h"
#include "library/Playlist.h"
#include "player/support/PlayerTesting.h"
#include "ui/support/ZarnuProgram.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>

namespace zarnu {
namespace {

using namespace std::chrono_literals;
using test::BackgroundProcess;
using test::CommandOptions;
using test::Playerctl;
using test::PrivateBus;
using test::WaitUntil;
using test::ZarnuProgram;

// A working folder whose library holds `titles` long tones (nothing ends by
// itself during a test), played on the silent output.
struct Jukebox {
    fixtures::TempDir dir;
    std::vector<std::string> files;

    explicit Jukebox(int titles) {
        files = test::WriteTones(dir, titles, 30.0);
        std::ofstream ini(dir.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << dir.path() << "\n";
    }
    // Starts the program with the session bus and the system bus given.
    std::unique_ptr<BackgroundProcess> Start(const std::string& session,
                                             const std::string& system) const {
        CommandOptions options;
        options.env = {{"QT_QPA_PLATFORM", "offscreen"},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"DBUS_SESSION_BUS_ADDRESS", session},
                       {"DBUS_SYSTEM_BUS_ADDRESS", system}};
        return std::make_unique<BackgroundProcess>(
            std::vector<std::string>{ZarnuProgram(), dir.path()}, options, dir.file("log"));
    }
    TPlaylist Saved() const {
        TPlaylist saved;
        saved.LoadFromFile(dir.file("zarnu.pl"));
        return saved;
    }
    std::string Log() const { return fixtures::ReadBytes(dir.file("log")); }
};

const TPlaylistItem* ItemOfUrl(const TPlaylist& library, const std::string& url) {
    const std::string file = QUrl(QString::fromStdString(url)).toLocalFile().toStdString();
    for (std::int32_t i = 0; i < library.Count(); ++i)
        if (library.GetItem(i)->FileName == file)
            return library.GetItem(i);
    return nullptr;
}

// The properties of one interface of the player, as any client reads them.
void ExpectProperties(const PrivateBus& bus, const QString& interface,
                      const std::map<QString, QVariant>& expected) {
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), "properties-check");
    const QDBusMessage reply = connection.call(
        QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.zarnu", "/org/mpris/MediaPlayer2",
                                       "org.freedesktop.DBus.Properties", "GetAll")
        << interface);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    for (const auto& [name, value] : expected)
        EXPECT_EQ(all.value(name), value) << name.toStdString();
    QDBusConnection::disconnectFromBus("properties-check");
}

TEST(ZarnuDesktop, MediaControlsShowAndSteerThePlayback) {
    PrivateBus session;
    ASSERT_FALSE(session.Address().empty()) << "dbus-daemon did not start";
    Jukebox jukebox(2);
    // No login manager on this system bus: the jukebox plays all the same.
    const auto zarnu = jukebox.Start(session.Address(), "unix:path=/nonexistent/bus");
    const Playerctl playerctl(session);
    ASSERT_TRUE(WaitUntil([&] { return playerctl.Sees(); })) << jukebox.Log();

    // The first title plays once its loudness is measured.
    EXPECT_TRUE(WaitUntil([&] { return playerctl.Out({"status"}) == "Playing"; }));
    // A panel follows the changes that the player announces.
    const std::string followed = jukebox.dir.file("followed");
    BackgroundProcess follow({"playerctl", "--player=zarnu", "--follow", "status"},
                             {"", {{"DBUS_SESSION_BUS_ADDRESS", session.Address()}}}, followed);
    ASSERT_TRUE(WaitUntil([&] { return fixtures::ReadBytes(followed) == "Playing\n"; }));
    const std::string title = playerctl.Out({"metadata", "xesam:title"});
    const std::string url = playerctl.Out({"metadata", "xesam:url"});
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    EXPECT_EQ(playerctl.Out({"metadata", "mpris:length"}), "30000000");

    // Paused, the position stands; resumed, it moves on.
    EXPECT_EQ(playerctl.Run({"play-pause"}).status, 0);
    EXPECT_EQ(playerctl.Out({"status"}), "Paused");
    const double paused = playerctl.Position();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(playerctl.Position(), paused);
    EXPECT_EQ(playerctl.Run({"play-pause"}).status, 0);
    EXPECT_EQ(playerctl.Out({"status"}), "Playing");
    EXPECT_TRUE(WaitUntil([&] { return playerctl.Position() > paused + 0.2; }, 3s));
    EXPECT_TRUE(WaitUntil([&] {
        return fixtures::ReadBytes(followed) == "Playing\nPaused\nPlaying\n";
    })) << fixtures::ReadBytes(followed);

    // Seeking: to an absolute place, then back by an offset.
    EXPECT_EQ(playerctl.Run({"position", "20"}).status, 0);
    const double sought = playerctl.Position();
    EXPECT_GE(sought, 20.0);
    EXPECT_LT(sought, 22.0);
    EXPECT_EQ(playerctl.Run({"position", "5-"}).status, 0);
    EXPECT_GE(playerctl.Position(), 15.0);
    EXPECT_LT(playerctl.Position(), 17.5);

    // Next is the skip button: the run ends with a vote of 0, the other title starts.
    EXPECT_EQ(playerctl.Run({"next"}).status, 0);
    // It plays once its loudness is measured; meanwhile no title plays.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string now = playerctl.Out({"metadata", "xesam:url"});
            return now != url && !now.empty();
        },
        3s));
    EXPECT_LT(playerctl.Position(), 3.0);
    // What is not offered changes nothing.
    const std::string second = playerctl.Out({"metadata", "xesam:url"});
    playerctl.Run({"previous"});
    playerctl.Run({"open", "file://" + jukebox.files.front()});
    EXPECT_EQ(playerctl.Out({"metadata", "xesam:url"}), second);
    EXPECT_EQ(playerctl.Out({"status"}), "Playing");
    ExpectProperties(session, "org.mpris.MediaPlayer2",
                     {{"Identity", "Zarnu"},
                      {"DesktopEntry", "zarnu"},
                      {"CanQuit", false},
                      {"CanRaise", true},
                      {"HasTrackList", false}});
    ExpectProperties(session, "org.mpris.MediaPlayer2.Player",
                     {{"CanGoPrevious", false},
                      {"CanGoNext", true},
                      {"CanSeek", true},
                      {"CanControl", true},
                      {"PlaybackStatus", "Playing"}});
    EXPECT_EQ(zarnu->Stop(), 0) << jukebox.Log();

    const TPlaylist saved = jukebox.Saved();
    ASSERT_EQ(saved.Count(), 2);
    const TPlaylistItem* first = ItemOfUrl(saved, url);
    ASSERT_NE(first, nullptr) << url;
    EXPECT_EQ(first->Title, title);
    EXPECT_EQ(first->Plays, 1);
    EXPECT_EQ(first->Rating, 0);
}

TEST(ZarnuDesktop, ASecondStartRaisesTheRunningWindowAndEnds) {
    PrivateBus session;
    ASSERT_FALSE(session.Address().empty()) << "dbus-daemon did not start";
    Jukebox jukebox(1);
    CommandOptions options;
    options.env = {{"QT_QPA_PLATFORM", "offscreen"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"QT_LOGGING_RULES", "zarnu.raise.debug=true"},
                   {"DBUS_SESSION_BUS_ADDRESS", session.Address()},
                   {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
    BackgroundProcess first({ZarnuProgram(), jukebox.dir.path()}, options, jukebox.dir.file("log"));
    const Playerctl playerctl(session);
    ASSERT_TRUE(WaitUntil([&] { return playerctl.Sees(); })) << jukebox.Log();
    EXPECT_EQ(jukebox.Log().find("raised"), std::string::npos);

    // Not on a terminal, the second start says nothing: the window is the answer.
    // (A start that found no window to raise would wait in its message box.)
    const std::string secondLog = jukebox.dir.file("second-log");
    BackgroundProcess second({ZarnuProgram(), jukebox.dir.path()}, options, secondLog);
    EXPECT_TRUE(WaitUntil([&] { return !second.Running(); }, 10s))
        << fixtures::ReadBytes(secondLog);
    EXPECT_EQ(second.Stop(), 0);
    EXPECT_EQ(fixtures::ReadBytes(secondLog).find("zarnu:"), std::string::npos)
        << fixtures::ReadBytes(secondLog);
    EXPECT_TRUE(WaitUntil([&] { return jukebox.Log().find("raised") != std::string::npos; }))
        << jukebox.Log();
    EXPECT_EQ(playerctl.Out({"status"}), "Playing") << "the first jukebox plays on";
    EXPECT_EQ(first.Stop(), 0) << jukebox.Log();
}

// The stand-in login manager on a bus of its own, and the locks it holds.
class LoginManager {
  public:
    LoginManager()
        : mock_({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"},
                {"", {{"DBUS_SYSTEM_BUS_ADDRESS", bus_.Address()}}}),
          connection_(QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()),
                                                    "login-manager-check")) {}
    ~LoginManager() { QDBusConnection::disconnectFromBus("login-manager-check"); }

    const std::string& Address() const { return bus_.Address(); }
    bool Up() {
        return WaitUntil([&] {
            return connection_.interface()->isServiceRegistered("org.freedesktop.login1").value();
        });
    }
    // (what, who, why, mode) of every lock held.
    std::vector<std::tuple<QString, QString, QString, QString>> Locks() {
        const QDBusMessage reply = connection_.call(
            QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "ListInhibitors"));
        std::vector<std::tuple<QString, QString, QString, QString>> locks;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return locks;
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            locks.emplace_back(what, who, why, mode);
        }
        list.endArray();
        return locks;
    }
    bool LockCountBecomes(std::size_t count) {
        return WaitUntil([&] { return Locks().size() == count; }, 5s);
    }

  private:
    PrivateBus bus_;
    BackgroundProcess mock_;
    QDBusConnection connection_;
};

TEST(ZarnuDesktop, SleepIsLockedWhilePlayingOnly) {
    PrivateBus session;
    LoginManager logind;
    ASSERT_TRUE(logind.Up()) << "the logind template of python3-dbusmock did not start";
    ASSERT_TRUE(logind.Locks().empty());
    Jukebox jukebox(2);
    auto zarnu = jukebox.Start(session.Address(), logind.Address());
    const Playerctl playerctl(session);
    ASSERT_TRUE(WaitUntil([&] { return playerctl.Sees(); })) << jukebox.Log();

    ASSERT_TRUE(logind.LockCountBecomes(1)) << jukebox.Log();
    using Lock = std::tuple<QString, QString, QString, QString>;
    EXPECT_EQ(logind.Locks().front(),
              Lock("sleep:idle", "Zarnu", QString::fromUtf8("Die Party läuft"), "block"));
    playerctl.Run({"pause"});
    EXPECT_TRUE(logind.LockCountBecomes(0));
    playerctl.Run({"play"});
    EXPECT_TRUE(logind.LockCountBecomes(1));
    // Another title: still one lock.
    playerctl.Run({"next"});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(logind.Locks().size(), 1u);
    EXPECT_EQ(zarnu->Stop(), 0) << jukebox.Log();
    EXPECT_TRUE(logind.LockCountBecomes(0));
}

TEST(ZarnuDesktop, AnEmptyLibraryTakesNoLock) {
    PrivateBus session;
    LoginManager logind;
    ASSERT_TRUE(logind.Up());
    Jukebox jukebox(0);
    auto zarnu = jukebox.Start(session.Address(), logind.Address());
    const Playerctl playerctl(session);
    ASSERT_TRUE(WaitUntil([&] { return playerctl.Sees(); })) << jukebox.Log();
    EXPECT_EQ(playerctl.Out({"status"}), "Stopped");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(logind.Locks().empty());
    EXPECT_EQ(zarnu->Stop(), 0);
}

} // namespace
} // namespace zarnu
