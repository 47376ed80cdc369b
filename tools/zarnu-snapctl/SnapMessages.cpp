/*
 * Translates between the server's JSON messages and a media player's properties and methods. A
 * request runs through ParseRequest and CallFor, whose PlayerCall tells the caller what to carry
 * out before it answers with ResultLine or ErrorLine. StreamProperties goes the other way and
 * turns the player's property map into the object that the server shows. The two sides use
 * different units, seconds and a volume of 0 to 100 here against microseconds and 0.0 to 1.0 at
 * the player, and the conversions are all done here. No state is kept between calls: each result
 * depends on the arguments alone.
 */
#include "SnapMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zarnu::snapctl {

namespace {

constexpr double kMicrosPerSecond = 1e6;

// A missing or unknown status falls through to "stopped", so an empty property map also reads as a
// stopped player. StreamProperties relies on that to leave out the position.
QString StatusOf(const PlayerProperties& player) {
    const QString status = player.value(QStringLiteral("PlaybackStatus")).toString();
    if (status == QLatin1String("Playing"))
        return QStringLiteral("playing");
    if (status == QLatin1String("Paused"))
        return QStringLiteral("paused");
    return QStringLiteral("stopped");
}

// Copies only the entries that have a usable value, so a key that is missing in the result means
// the player did not tell it.
QJsonObject MetadataOf(const QVariantMap& metadata) {
    QJsonObject out;
    const auto text = [&](const char* from, const char* to) {
        const QString value = metadata.value(QLatin1String(from)).toString();
        if (!value.isEmpty())
            out.insert(QLatin1String(to), value);
    };
    text("mpris:trackid", "trackId");
    text("xesam:title", "title");
    text("xesam:album", "album");
    // Snapcast takes the artists as a list, as the media-player interface gives them.
    const QStringList artists = metadata.value(QStringLiteral("xesam:artist")).toStringList();
    if (!artists.isEmpty())
        out.insert(QStringLiteral("artist"), QJsonArray::fromStringList(artists));
    // The conversion sets known to false for a missing or non-numeric entry. A length of 215000000
    // microseconds comes out as 215.0 seconds; zero or less counts as unknown and is left out.
    bool known = false;
    const qlonglong length = metadata.value(QStringLiteral("mpris:length")).toLongLong(&known);
    if (known && length > 0)
        out.insert(QStringLiteral("duration"), static_cast<double>(length) / kMicrosPerSecond);
    const int track = metadata.value(QStringLiteral("xesam:trackNumber")).toInt(&known);
    if (known && track > 0)
        out.insert(QStringLiteral("trackNumber"), track);
    return out;
}

bool Flag(const PlayerProperties& player, const char* name) {
    return player.value(QLatin1String(name)).toBool();
}

// The kind is not set because a fresh PlayerCall already has Kind::Error.
PlayerCall Error(int code, const QString& message) {
    PlayerCall call;
    call.errorCode = code;
    call.errorMessage = message;
    return call;
}

PlayerCall Method(const QString& name, QVariantList arguments = {}) {
    PlayerCall call;
    call.kind = PlayerCall::Kind::Method;
    call.name = name;
    call.arguments = std::move(arguments);
    return call;
}

// Rounds instead of cutting off, so that a product that lands just below a whole number does not
// lose a microsecond: 1.5 seconds give 1500000. The sign is kept, which a seek backwards needs.
qlonglong Micros(double seconds) {
    return std::llround(seconds * kMicrosPerSecond);
}

// The command's own arguments sit in a second "params" object inside the request's params. If that
// is missing or not an object, arguments is empty, and the type checks below turn down the
// commands that need a value.
PlayerCall ControlCall(const QJsonObject& params, const PlayerProperties& player) {
    const QString command = params.value(QStringLiteral("command")).toString();
    const QJsonObject arguments = params.value(QStringLiteral("params")).toObject();
    // The window's buttons: the pause button, and the skip button for next.
    if (command == QLatin1String("play"))
        return Method(QStringLiteral("Play"));
    if (command == QLatin1String("pause"))
        return Method(QStringLiteral("Pause"));
    if (command == QLatin1String("playPause"))
        return Method(QStringLiteral("PlayPause"));
    if (command == QLatin1String("stop"))
        return Method(QStringLiteral("Stop"));
    if (command == QLatin1String("next"))
        return Method(QStringLiteral("Next"));
    // The offset is relative to the current position and may be negative: -10 becomes -10000000
    // microseconds. isDouble() holds for every JSON number, whole ones included.
    if (command == QLatin1String("seek")) {
        const QJsonValue offset = arguments.value(QStringLiteral("offset"));
        if (!offset.isDouble())
            return Error(kInvalidParams, QStringLiteral("seek needs an offset in seconds"));
        return Method(QStringLiteral("Seek"), {Micros(offset.toDouble())});
    }
    if (command == QLatin1String("setPosition")) {
        const QJsonValue position = arguments.value(QStringLiteral("position"));
        if (!position.isDouble() || position.toDouble() < 0)
            return Error(kInvalidParams, QStringLiteral("setPosition needs a position in seconds"));
        // The player's SetPosition wants the track that the position belongs to, which the request
        // does not carry. It is taken from the properties the caller passed in, so these must be
        // fresh: with the id of an earlier title the player ignores the call.
        const QString track = player.value(QStringLiteral("Metadata"))
                                  .toMap()
                                  .value(QStringLiteral("mpris:trackid"))
                                  .toString();
        return Method(QStringLiteral("SetPosition"), {track, Micros(position.toDouble())});
    }
    return Error(kInvalidParams, QStringLiteral("command not offered: ") + command);
}

PlayerCall PropertyCall(const QJsonObject& params) {
    // Exactly one member is allowed, because a PlayerCall holds a single property. A request with
    // the volume and something else is refused as a whole rather than carried out in part.
    if (params.size() != 1 || !params.contains(QStringLiteral("volume")))
        return Error(kInvalidParams, QStringLiteral("only the volume can be set"));
    const QJsonValue volume = params.value(QStringLiteral("volume"));
    if (!volume.isDouble())
        return Error(kInvalidParams, QStringLiteral("the volume is a number from 0 to 100"));
    PlayerCall call;
    call.kind = PlayerCall::Kind::SetProperty;
    call.name = QStringLiteral("Volume");
    // Out-of-range volumes are clamped, not refused: 40 gives 0.4, and 150 gives 1.0.
    // StreamProperties does the reverse scaling.
    call.value = std::clamp(volume.toDouble(), 0.0, 100.0) / 100.0;
    return call;
}

// The compact form has no line breaks, and a newline within a string is written as an escape, so
// the one added here is the only one in the message. The indented form would break one message
// over several lines.
QByteArray Line(const QJsonObject& message) {
    // snapserver reads a message to the end of its line.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject Message() {
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}};
}

} // namespace

QJsonObject StreamProperties(const PlayerProperties& player) {
    const QString status = StatusOf(player);
    QJsonObject out{
        {QStringLiteral("playbackStatus"), status},
        {QStringLiteral("canControl"), Flag(player, "CanControl")},
        {QStringLiteral("canGoNext"), Flag(player, "CanGoNext")},
        {QStringLiteral("canGoPrevious"), Flag(player, "CanGoPrevious")},
        {QStringLiteral("canPlay"), Flag(player, "CanPlay")},
        {QStringLiteral("canPause"), Flag(player, "CanPause")},
        {QStringLiteral("canSeek"), Flag(player, "CanSeek")},
        {QStringLiteral("metadata"), MetadataOf(player.value(QStringLiteral("Metadata")).toMap())},
    };
    bool known = false;
    // NaN has to be sorted out before the clamp, which would let it through to lround, where it
    // has no defined result. A volume of 0.5 is shown as 50, and 1.3 as 100.
    const double volume = player.value(QStringLiteral("Volume")).toDouble(&known);
    if (known && !std::isnan(volume))
        out.insert(QStringLiteral("volume"),
                   static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
    // A stopped player gets no position at all, even when it still reports one. A negative
    // position is raised to 0.
    const qlonglong position = player.value(QStringLiteral("Position")).toLongLong(&known);
    if (known && status != QLatin1String("stopped"))
        out.insert(QStringLiteral("position"),
                   static_cast<double>(std::max<qlonglong>(position, 0)) / kMicrosPerSecond);
    return out;
}

// An array, broken JSON or an object without a string "method" gives no request. An absent id
// stays undefined, which marks a notification, and params that are absent or not an object become
// an empty object.
std::optional<Request> ParseRequest(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue method = object.value(QStringLiteral("method"));
    if (!method.isString())
        return std::nullopt;
    return Request{object.value(QStringLiteral("id")), method.toString(),
                   object.value(QStringLiteral("params")).toObject()};
}

// The order of the checks decides the answer. GetProperties works without a player, since the
// empty map still describes a stopped stream. An unknown method is reported as such whether or not
// the player is there, and only the methods that would steer it fail when the map is empty.
PlayerCall CallFor(const Request& request, const PlayerProperties& player) {
    if (request.method == QLatin1String("Plugin.Stream.Player.GetProperties")) {
        PlayerCall call;
        call.kind = PlayerCall::Kind::GetProperties;
        return call;
    }
    const bool control = request.method == QLatin1String("Plugin.Stream.Player.Control");
    const bool set = request.method == QLatin1String("Plugin.Stream.Player.SetProperty");
    if (!control && !set)
        return Error(kMethodNotFound, QStringLiteral("Method not found"));
    if (player.isEmpty())
        return Error(kInternalError, QStringLiteral("the jukebox is not running"));
    return control ? ControlCall(request.params, player) : PropertyCall(request.params);
}

QByteArray ReadyLine() {
    QJsonObject message = Message();
    message.insert(QStringLiteral("method"), QStringLiteral("Plugin.Stream.Ready"));
    return Line(message);
}

QByteArray PropertiesLine(const QJsonObject& properties) {
    QJsonObject message = Message();
    message.insert(QStringLiteral("method"), QStringLiteral("Plugin.Stream.Player.Properties"));
    message.insert(QStringLiteral("params"), properties);
    return Line(message);
}

// The id goes back exactly as it came, number or string, because the server matches the answer to
// its request by it.
QByteArray ResultLine(const QJsonValue& id, const QJsonValue& result) {
    QJsonObject message = Message();
    message.insert(QStringLiteral("id"), id);
    message.insert(QStringLiteral("result"), result);
    return Line(message);
}

QByteArray ErrorLine(const QJsonValue& id, int code, const QString& message) {
    QJsonObject out = Message();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("error"),
               QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}});
    return Line(out);
}

} // namespace zarnu::snapctl
