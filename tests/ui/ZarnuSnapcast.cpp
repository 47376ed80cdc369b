// The jukebox program playing through a snapserver of the test's own, whose
// stream plug-in is zarnu-snapctl on a private session bus: Snapcast's
// stream properties show the playing title, and Snapcast's control steers
// the jukebox as the window's buttons do.
#include "fixtures/Fixtures.h"
#include "fixtures/Services.h"
#include "fixtures/SnapServer.h"
#include "library/Playlist.h"
#include "ui/support/ZarnuProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>

namespace zarnu {
namespace {

using namespace std::chrono_literals;
using test::BackgroundProcess;
using test::BuiltProgram;
using test::CommandOptions;
using test::PrivateBus;
using test::WaitUntil;

// The stream's properties in the server's status, as Snapcast's clients read them.
QJsonObject StreamProperties(const test::SnapServer& server) {
    const QJsonDocument answer = QJsonDocument::fromJson(QByteArray::fromStdString(
        server.Request(R"({"id":1,"jsonrpc":"2.0","method":"Server.GetStatus"})")));
    const QJsonArray streams =
        answer.object()["result"].toObject()["server"].toObject()["streams"].toArray();
    for (const QJsonValue& stream : streams)
        if (stream.toObject()["id"].toString() == QLatin1String("Zarnu"))
            return stream.toObject()["properties"].toObject();
    return {};
}

std::string Shown(const test::SnapServer& server, const char* field) {
    return StreamProperties(server)["metadata"].toObject()[field].toString().toStdString();
}

std::string Status(const test::SnapServer& server) {
    return StreamProperties(server)["playbackStatus"].toString().toStdString();
}

// A Stream.Control request from the control port, as Snapcast's own clients send it.
std::string Control(const test::SnapServer& server, const std::string& command) {
    return server.Request(
        R"({"id":2,"jsonrpc":"2.0","method":"Stream.Control","params":{"id":"Zarnu","command":")" +
        command + R"("}})");
}

class ZarnuSnapcast : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(session_.Address().empty()) << "dbus-daemon did not start";
        server_.UseControlScript(BuiltProgram("tools/zarnu-snapctl/zarnu-snapctl"),
                                 {"", {{"DBUS_SESSION_BUS_ADDRESS", session_.Address()}}});
        if (!server_.Start())
            GTEST_SKIP() << "snapserver cannot start here (is the snapserver package "
                            "installed?); its log: "
                         << server_.Log();
        for (const char* name : {"Erstes Lied", "Zweites Lied"}) {
            fixtures::ToneSpec spec;
            spec.format = fixtures::Format::Mp3;
            spec.seconds = 30.0;
            spec.tags = fixtures::TagKind::Id3v2;
            spec.tag.title = name;
            spec.tag.artist = "Die Räume";
            spec.tag.album = "Das ganze Haus";
            ASSERT_TRUE(fixtures::WriteTone(music_.file(std::string(name) + ".mp3"), spec));
        }
        std::ofstream ini(dir_.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=20\nSnapHost=127.0.0.1\nSnapPort="
            << server_.SourcePort() << "\nSnapControlPort=" << server_.ControlPort()
            << "\n[IncludeDirs]\nn=1\n1=" << music_.path() << "\n";
    }

    std::unique_ptr<BackgroundProcess> StartJukebox() const {
        CommandOptions options;
        options.env = {{"QT_QPA_PLATFORM", "offscreen"},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"DBUS_SESSION_BUS_ADDRESS", session_.Address()},
                       {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
        return std::make_unique<BackgroundProcess>(
            std::vector<std::string>{test::ZarnuProgram(), dir_.path()}, options, dir_.file("log"));
    }
    // What the desktop's media controls see of the jukebox.
    std::string Playerctl(const std::vector<std::string>& args) const {
        return test::Playerctl(session_).Out(args);
    }
    std::string Logs() const {
        return "jukebox:\n" + fixtures::ReadBytes(dir_.file("log")) + "\nsnapserver:\n" +
               server_.Log();
    }

    PrivateBus session_;
    fixtures::TempDir dir_;
    fixtures::TempDir music_;
    test::SnapServer server_{dir_.path()};
};

TEST_F(ZarnuSnapcast, TheStreamShowsThePlayingTitleAndSnapcastSteersTheJukebox) {
    // Before the jukebox starts, the stream shows nothing that can be steered.
    ASSERT_TRUE(WaitUntil([&] { return Status(server_) == "stopped"; }, 5s)) << Logs();
    EXPECT_FALSE(StreamProperties(server_)["canControl"].toBool());

    const auto zarnu = StartJukebox();
    // The first title plays once its loudness is measured.
    ASSERT_TRUE(WaitUntil([&] { return Status(server_) == "playing"; }, 20s)) << Logs();
    const std::string first = Shown(server_, "title");
    EXPECT_EQ(first, Playerctl({"metadata", "xesam:title"}));
    EXPECT_NE(first.find("Lied"), std::string::npos) << first;
    const QJsonObject metadata = StreamProperties(server_)["metadata"].toObject();
    EXPECT_EQ(metadata["artist"].toArray(), QJsonArray{"Die Räume"});
    EXPECT_EQ(metadata["album"].toString(), "Das ganze Haus");
    EXPECT_NEAR(metadata["duration"].toDouble(), 30.0, 0.1);

    // Pause and play are the pause button; the stream follows.
    EXPECT_NE(Control(server_, "pause").find("\"result\""), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return Playerctl({"status"}) == "Paused"; }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return Status(server_) == "paused"; }, 5s)) << Logs();
    EXPECT_NE(Control(server_, "playPause").find("\"result\""), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return Playerctl({"status"}) == "Playing"; }, 5s));
    EXPECT_NE(Control(server_, "pause").find("\"result\""), std::string::npos);
    EXPECT_NE(Control(server_, "play").find("\"result\""), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return Status(server_) == "playing"; }, 5s)) << Logs();
    EXPECT_EQ(Playerctl({"status"}), "Playing");

    // The stream's volume is the jukebox's.
    EXPECT_NE(server_
                  .Request(R"({"id":3,"jsonrpc":"2.0","method":"Stream.SetProperty",)"
                           R"("params":{"id":"Zarnu","property":"volume","value":40}})")
                  .find("\"result\""),
              std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return Playerctl({"volume"}) == "0.400000"; }, 5s))
        << Playerctl({"volume"});
    EXPECT_TRUE(WaitUntil([&] { return StreamProperties(server_)["volume"].toInt() == 40; }, 5s));

    // Next is the skip button: the other title plays, and the stream shows it.
    EXPECT_NE(Control(server_, "next").find("\"result\""), std::string::npos);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string now = Shown(server_, "title");
            return now != first && !now.empty();
        },
        10s))
        << Logs();
    EXPECT_TRUE(WaitUntil([&] { return Status(server_) == "playing"; }, 10s));
    // The jukebox offers no way back.
    EXPECT_NE(Control(server_, "previous").find("\"error\""), std::string::npos);

    EXPECT_EQ(zarnu->Stop(), 0) << Logs();
    // The jukebox gone, the stream shows nothing playing.
    EXPECT_TRUE(WaitUntil([&] { return Status(server_) == "stopped"; }, 5s)) << Logs();
    EXPECT_TRUE(Shown(server_, "title").empty());

    // The skip counted as a vote: one run of the first title, rated 0.
    TPlaylist saved;
    saved.LoadFromFile(dir_.file("zarnu.pl"));
    ASSERT_EQ(saved.Count(), 2);
    int skipped = 0;
    for (std::int32_t i = 0; i < saved.Count(); ++i) {
        const TPlaylistItem& item = *saved.GetItem(i);
        if (item.Title != first)
            continue;
        ++skipped;
        EXPECT_EQ(item.Plays, 1);
        EXPECT_EQ(item.Rating, 0);
    }
    EXPECT_EQ(skipped, 1) << first;
}

} // namespace
} // namespace zarnu
