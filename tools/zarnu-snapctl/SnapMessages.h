#pragma once

// The messages between snapserver and its stream plug-in, one JSON-RPC 2.0
// object a line, and how they map onto the jukebox's media-player
// properties and methods. Pure data: the bus and the pipes are elsewhere.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace zarnu::snapctl {

// The player's properties as its media-player interface gives them, with
// Metadata a QVariantMap and mpris:trackid a QString. An empty map means no
// jukebox is there.
using PlayerProperties = QVariantMap;

// What the stream shows: status, what may be steered and the title's
// metadata (title, artist, album, duration in seconds, ...).
QJsonObject StreamProperties(const PlayerProperties& player);

// One line from snapserver: a request (with an id) or a notification.
struct Request {
    QJsonValue id; // undefined for a notification
    QString method;
    QJsonObject params;
};

// The request a line holds; none for a line that is not a JSON-RPC object.
std::optional<Request> ParseRequest(const QByteArray& line);

// What the player is to do for a request: call a method, set a property,
// answer with the properties, or nothing but the error.
struct PlayerCall {
    enum class Kind { Method, SetProperty, GetProperties, Error };
    Kind kind = Kind::Error;
    QString name; // the method or the property
    QVariantList arguments;
    QVariant value;
    int errorCode = 0;
    QString errorMessage;
};

PlayerCall CallFor(const Request& request, const PlayerProperties& player);

// The lines the plug-in writes, each ending in a newline.
QByteArray ReadyLine();
QByteArray PropertiesLine(const QJsonObject& properties);
QByteArray ResultLine(const QJsonValue& id, const QJsonValue& result);
QByteArray ErrorLine(const QJsonValue& id, int code, const QString& message);

// JSON-RPC's error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;

} // namespace zarnu::snapctl
