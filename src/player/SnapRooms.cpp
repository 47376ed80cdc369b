/*
 * Keeps a list of Snapcast clients in step with a server over one TCP connection that carries JSON
 * messages, one to a line. Once the socket connects, the full status is requested; its answer
 * fills rooms_, and later notifications either patch single entries or cause the status to be
 * requested again. RoomsChanged tells listeners when incoming messages or a lost connection
 * changed the list. A lost or failed connection is retried for as long as port_ is above 0.
 */
#include "player/SnapRooms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace zarnu {

namespace {

constexpr int kRetryMs = 2000;

SnapRoom RoomOf(const QJsonObject& client) {
    SnapRoom room;
    room.id = client.value("id").toString().toStdString();
    room.connected = client.value("connected").toBool();
    const QJsonObject config = client.value("config").toObject();
    room.name = config.value("name").toString().toStdString();
    // A client without a configured name is shown under its host's name.
    if (room.name.empty())
        room.name = client.value("host").toObject().value("name").toString().toStdString();
    const QJsonObject volume = config.value("volume").toObject();
    // A missing percent counts as full volume.
    room.volume = volume.value("percent").toInt(100);
    room.muted = volume.value("muted").toBool();
    return room;
}

} // namespace

SnapRooms::SnapRooms(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this)) {
    connect(socket_, &QTcpSocket::connected, this,
            [this] { Send("Server.GetStatus", QJsonObject()); });
    connect(socket_, &QTcpSocket::readyRead, this, &SnapRooms::ReadLines);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        rooms_.clear();
        emit RoomsChanged();
    });
    // A failed attempt never emits disconnected, so the retry hangs on the state change, which
    // covers both a refused and a lost connection.
    connect(socket_, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState && port_ > 0)
            QTimer::singleShot(kRetryMs, this, [this] {
                // Checked again because Connect may have started another attempt during the wait;
                // host_ and port_ are read now, so the latest target is used.
                if (socket_->state() == QAbstractSocket::UnconnectedState && port_ > 0)
                    socket_->connectToHost(QString::fromStdString(host_),
                                           static_cast<quint16>(port_));
            });
    });
}

SnapRooms::~SnapRooms() {
    // With port_ at 0 the state handler starts no more retries.
    port_ = 0;
}

void SnapRooms::Connect(const std::string& host, int port) {
    // The same target is left alone while connected or still connecting; if the socket is idle,
    // the call tries at once instead of waiting for the timer.
    if (host == host_ && port == port_ && socket_->state() != QAbstractSocket::UnconnectedState)
        return;
    host_ = host;
    // abort() can report the unconnected state before it returns; port_ at 0 keeps that from
    // scheduling a retry.
    port_ = 0;
    socket_->abort();
    rooms_.clear();
    port_ = port;
    socket_->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
}

bool SnapRooms::Connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

// Leaves rooms_ untouched: the server's answer makes TakeLine request the status, which brings the
// new value. A percent of 130 is sent as 100.
void SnapRooms::SetVolume(const std::string& id, int percent, bool muted) {
    QJsonObject volume{{"percent", std::clamp(percent, 0, 100)}, {"muted", muted}};
    Send("Client.SetVolume", QJsonObject{{"id", QString::fromStdString(id)}, {"volume", volume}});
}

void SnapRooms::Send(const char* method, const QJsonObject& params) {
    QJsonObject request{{"id", nextId_++}, {"jsonrpc", "2.0"}, {"method", method}};
    if (!params.isEmpty())
        request.insert("params", params);
    socket_->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\r\n");
}

void SnapRooms::ReadLines() {
    // One signal may bring several lines, or part of one; an unfinished line stays buffered until
    // more data arrives.
    while (socket_->canReadLine())
        TakeLine(socket_->readLine());
}

// The pointer goes into rooms_ and holds only until the list is next refilled or extended.
SnapRoom* SnapRooms::Find(const std::string& id) {
    const auto it = std::find_if(rooms_.begin(), rooms_.end(),
                                 [&](const SnapRoom& room) { return room.id == id; });
    return it != rooms_.end() ? &*it : nullptr;
}

void SnapRooms::TakeStatus(const QJsonObject& server) {
    rooms_.clear();
    for (const auto group : server.value("groups").toArray()) {
        for (const auto client : group.toObject().value("clients").toArray())
            rooms_.push_back(RoomOf(client.toObject()));
    }
    emit RoomsChanged();
}

void SnapRooms::TakeLine(const QByteArray& line) {
    // Text that is no valid JSON becomes one empty object, which matches no branch below.
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed());
    // A batch (an array) holds several of the same.
    const QJsonArray messages =
        document.isArray() ? document.array() : QJsonArray{document.object()};
    for (const auto value : messages) {
        const QJsonObject message = value.toObject();
        const QJsonObject result = message.value("result").toObject();
        // Answers are recognised by their content, not by the request's id.
        if (result.contains("server")) { // Server.GetStatus
            TakeStatus(result.value("server").toObject());
            continue;
        }
        const QString method = message.value("method").toString();
        const QJsonObject params = message.value("params").toObject();
        const std::string id = params.value("id").toString().toStdString();
        if (method == "Server.OnUpdate") {
            TakeStatus(params.value("server").toObject());
        } else if (method == "Client.OnConnect" || method == "Client.OnDisconnect") {
            SnapRoom room = RoomOf(params.value("client").toObject());
            if (SnapRoom* known = Find(id))
                *known = std::move(room);
            else
                rooms_.push_back(std::move(room));
            emit RoomsChanged();
        } else if ((method.isEmpty() && result.contains("volume")) ||
                   method == "Group.OnStreamChanged" || method == "Group.OnMute") {
            // The answer to Client.SetVolume names no client, and a group's
            // change names no room: the whole status tells.
            Send("Server.GetStatus", QJsonObject());
        } else if (method == "Client.OnVolumeChanged") {
            if (SnapRoom* room = Find(id)) {
                const QJsonObject volume = params.value("volume").toObject();
                // Without a percent the old volume stays, whereas a missing muted reads as false.
                room->volume = volume.value("percent").toInt(room->volume);
                room->muted = volume.value("muted").toBool();
                emit RoomsChanged();
            }
        } else if (method == "Client.OnNameChanged") {
            if (SnapRoom* room = Find(id)) {
                room->name = params.value("name").toString().toStdString();
                emit RoomsChanged();
            }
        }
    }
}

} // namespace zarnu
