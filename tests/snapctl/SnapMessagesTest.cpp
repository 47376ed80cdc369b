// The stream plug-in's messages: what the jukebox's media-player properties
// become in Snapcast's stream properties, and what each request of the
// server asks of the jukebox.
#include "SnapMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

namespace zarnu::snapctl {
namespace {

// QJsonObject keeps its keys sorted, so two objects with equal content give the same text whatever
// order they were filled in, and a failed comparison prints readable JSON.
std::string Text(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The jukebox's properties in the form of the MPRIS interface: times are in microseconds and the
// volume runs from 0 to 1. Tests use it as the normal case and replace single entries;
// CanGoPrevious is the one flag that is false.
PlayerProperties Playing() {
    return {{"PlaybackStatus", "Playing"},
            {"CanControl", true},
            {"CanGoNext", true},
            {"CanGoPrevious", false},
            {"CanPlay", true},
            {"CanPause", true},
            {"CanSeek", true},
            {"Volume", 0.8},
            {"Position", qlonglong{12'500'000}},
            {"Metadata", QVariantMap{{"mpris:trackid", "/de/zarnu/Jukebox/Title/3"},
                                     {"xesam:title", "Über den Wolken"},
                                     {"xesam:artist", QStringList{"Reinhard Mey"}},
                                     {"xesam:album", "Mein achtel Lorbeerblatt"},
                                     {"xesam:trackNumber", 7},
                                     {"xesam:url", "file:///music/wolken.mp3"},
                                     {"mpris:length", qlonglong{253'250'000}}}}};
}

// Covers the renamed keys and the changed units: 12'500'000 microseconds become 12.5 seconds,
// 253'250'000 become 253.25, and volume 0.8 becomes 80 percent. As the whole text is compared, an
// additional key would fail the test too; xesam:url is given but must not appear.
TEST(SnapMessages, APlayingTitleBecomesTheStreamsProperties) {
    const QJsonObject expected{{"playbackStatus", "playing"},
                               {"canControl", true},
                               {"canGoNext", true},
                               {"canGoPrevious", false},
                               {"canPlay", true},
                               {"canPause", true},
                               {"canSeek", true},
                               {"volume", 80},
                               {"position", 12.5},
                               {"metadata", QJsonObject{{"trackId", "/de/zarnu/Jukebox/Title/3"},
                                                        {"title", "Über den Wolken"},
                                                        {"artist", QJsonArray{"Reinhard Mey"}},
                                                        {"album", "Mein achtel Lorbeerblatt"},
                                                        {"trackNumber", 7},
                                                        {"duration", 253.25}}}};
    EXPECT_EQ(Text(StreamProperties(Playing())), Text(expected));
}

TEST(SnapMessages, StatusAndWhatTheTitleLacks) {
    struct Case {
        const char* status;
        const char* shown;
        bool position;
    };
    // An empty status is shown as stopped. In both stopped rows the position must be left out,
    // although Playing() still supplies one.
    for (const Case& c : {Case{"Playing", "playing", true}, Case{"Paused", "paused", true},
                          Case{"Stopped", "stopped", false}, Case{"", "stopped", false}}) {
        PlayerProperties player = Playing();
        player["PlaybackStatus"] = c.status;
        // A title without artist, album and track number shows none.
        player["Metadata"] = QVariantMap{{"xesam:title", "tone0"}, {"mpris:length", 0}};
        const QJsonObject shown = StreamProperties(player);
        EXPECT_EQ(shown.value("playbackStatus").toString().toStdString(), c.shown) << c.status;
        EXPECT_EQ(shown.contains("position"), c.position) << c.status;
        // The length of 0 counts as unknown, so no duration appears beside the title.
        EXPECT_EQ(Text(shown.value("metadata").toObject()), R"({"title":"tone0"})") << c.status;
    }
}

TEST(SnapMessages, NoJukeboxShowsAStreamNothingCanSteer) {
    // Empty properties stand for a jukebox that is not there.
    const QJsonObject shown = StreamProperties({});
    EXPECT_EQ(shown.value("playbackStatus").toString(), "stopped");
    // toBool gives false for a missing key as well, so a flag may be false or left out.
    for (const char* flag : {"canControl", "canGoNext", "canPlay", "canPause", "canSeek"})
        EXPECT_FALSE(shown.value(flag).toBool()) << flag;
    EXPECT_TRUE(shown.value("metadata").toObject().isEmpty());
    EXPECT_FALSE(shown.contains("volume"));
}

// Builds a control request as the server nests it: the command and its own "params" object both
// lie inside the request's params. Without arguments the inner object is left out entirely, which
// is how Control("seek") below comes to lack its offset.
Request Control(const char* command, QJsonObject params = {}) {
    QJsonObject request{{"command", command}};
    if (!params.isEmpty())
        request.insert("params", params);
    return {1, "Plugin.Stream.Player.Control", request};
}

// CallFor turns a request and the jukebox's current properties into the call to make. Seconds
// become microseconds on the way: an offset of -5.5 gives -5'500'000 and a position of 30 gives
// 30'000'000. SetPosition also needs the track id, which the request does not carry; it is taken
// from the metadata of Playing().
TEST(SnapMessages, ControlCommandsAreTheWindowsButtons) {
    struct Case {
        Request request;
        const char* method;
        QVariantList arguments;
    };
    const Case cases[] = {
        {Control("play"), "Play", {}},
        {Control("pause"), "Pause", {}},
        {Control("playPause"), "PlayPause", {}},
        {Control("stop"), "Stop", {}},
        // Next is the skip button, which is a vote.
        {Control("next"), "Next", {}},
        {Control("seek", {{"offset", -5.5}}), "Seek", {qlonglong{-5'500'000}}},
        {Control("setPosition", {{"position", 30}}),
         "SetPosition",
         {QString("/de/zarnu/Jukebox/Title/3"), qlonglong{30'000'000}}},
    };
    for (const Case& c : cases) {
        const PlayerCall call = CallFor(c.request, Playing());
        const std::string command = c.request.params.value("command").toString().toStdString();
        // Stops the test here, since name and arguments describe a method call only when the kind
        // is Method.
        ASSERT_EQ(call.kind, PlayerCall::Kind::Method) << command;
        EXPECT_EQ(call.name.toStdString(), c.method) << command;
        EXPECT_EQ(call.arguments, c.arguments) << command;
    }
}

// Three kinds of refusal are told apart: kInvalidParams for a command, property or value that
// cannot be used, kInternalError for a usable request while the player's properties are empty, and
// kMethodNotFound for an unknown method.
TEST(SnapMessages, WhatTheJukeboxCannotDoIsAnError) {
    struct Case {
        Request request;
        PlayerProperties player;
        int code;
    };
    // Numbers must be JSON numbers: the offset "5" is refused as text and not converted. "next"
    // and volume 50 are fine in themselves and fail here only because no jukebox is there.
    const Case cases[] = {
        {Control("previous"), Playing(), kInvalidParams},
        {Control("shuffle"), Playing(), kInvalidParams},
        {Control("seek"), Playing(), kInvalidParams},
        {Control("seek", {{"offset", "5"}}), Playing(), kInvalidParams},
        {Control("setPosition", {{"position", -1}}), Playing(), kInvalidParams},
        {Control("next"), {}, kInternalError},
        {{2, "Plugin.Stream.Player.SetProperty", {{"shuffle", true}}}, Playing(), kInvalidParams},
        {{2, "Plugin.Stream.Player.SetProperty", {{"volume", "laut"}}}, Playing(), kInvalidParams},
        {{2, "Plugin.Stream.Player.SetProperty", {{"volume", 50}}}, {}, kInternalError},
        {{3, "Plugin.Stream.Player.GetMetadata", {}}, Playing(), kMethodNotFound},
    };
    for (const Case& c : cases) {
        const PlayerCall call = CallFor(c.request, c.player);
        // Several rows share a method, so the message also carries the params to tell them apart.
        const std::string what = c.request.method.toStdString() + " " + Text(c.request.params);
        EXPECT_EQ(call.kind, PlayerCall::Kind::Error) << what;
        EXPECT_EQ(call.errorCode, c.code) << what;
        EXPECT_FALSE(call.errorMessage.isEmpty()) << what;
    }
}

// Percent are divided by 100 and held within 0 to 1: 55 gives 0.55, while 140 ends at 1.0 and -3
// at 0.0 instead of being refused.
TEST(SnapMessages, TheStreamsVolumeIsTheJukeboxsVolume) {
    for (const auto& [given, expected] :
         {std::pair{55.0, 0.55}, std::pair{0.0, 0.0}, std::pair{140.0, 1.0}, {-3.0, 0.0}}) {
        const PlayerCall call =
            CallFor({4, "Plugin.Stream.Player.SetProperty", {{"volume", given}}}, Playing());
        ASSERT_EQ(call.kind, PlayerCall::Kind::SetProperty) << given;
        EXPECT_EQ(call.name, "Volume");
        EXPECT_DOUBLE_EQ(call.value.toDouble(), expected) << given;
    }
    // Asking for the properties is no error even without a jukebox, unlike the requests that would
    // steer it.
    EXPECT_EQ(CallFor({5, "Plugin.Stream.Player.GetProperties", {}}, {}).kind,
              PlayerCall::Kind::GetProperties);
}

// ParseRequest yields a request only for a JSON object whose method is a string; otherwise its
// result is empty.
TEST(SnapMessages, LinesFromTheServer) {
    const auto request = ParseRequest(
        R"({"id":7,"jsonrpc":"2.0","method":"Plugin.Stream.Player.Control","params":{"command":"next"}})");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id.toInt(), 7);
    EXPECT_EQ(request->method, "Plugin.Stream.Player.Control");
    EXPECT_EQ(request->params.value("command").toString(), "next");
    const auto notification = ParseRequest(R"({"jsonrpc":"2.0","method":"Plugin.Stream.Log"})");
    ASSERT_TRUE(notification);
    // A message without an id is a JSON-RPC notification, which expects no answer. The id stays
    // undefined so that this can be told from a request.
    EXPECT_TRUE(notification->id.isUndefined());
    // In turn: nothing at all, a cut-off object, an array, an object without a method, and a
    // method that is a number.
    for (const char* broken : {"", "{", "[1,2]", R"({"id":1})", R"({"id":1,"method":5})"})
        EXPECT_FALSE(ParseRequest(broken)) << broken;
}

TEST(SnapMessages, LinesToTheServerAreOneCompactLineEach) {
    // snapserver reads a message to the end of its line: a message spread
    // over lines, as a pretty printer writes it, is lost.
    struct Case {
        QByteArray line;
        const char* expected;
    };
    // The keys stand in sorted order, as QJsonObject writes them. The id goes back in the type it
    // came in, 7 as a number and "a" as text; the ready and properties messages are notifications
    // and have none.
    const Case cases[] = {
        {ReadyLine(), R"({"jsonrpc":"2.0","method":"Plugin.Stream.Ready"})"},
        {ResultLine(7, QString("ok")), R"({"id":7,"jsonrpc":"2.0","result":"ok"})"},
        {ErrorLine("a", kMethodNotFound, "Method not found"),
         R"({"error":{"code":-32601,"message":"Method not found"},"id":"a","jsonrpc":"2.0"})"},
        {PropertiesLine({{"playbackStatus", "paused"}}),
         R"({"jsonrpc":"2.0","method":"Plugin.Stream.Player.Properties","params":{"playbackStatus":"paused"}})"},
    };
    // The expected texts leave out the line end, so it is added here: exactly one newline must
    // close each message.
    for (const Case& c : cases)
        EXPECT_EQ(c.line.toStdString(), std::string(c.expected) + "\n");
}

} // namespace
} // namespace zarnu::snapctl
