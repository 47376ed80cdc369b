/*
 * Connects the two file descriptors with the jukebox on the bus, all from one event loop. Input
 * wakes Read, which cuts it into lines for Handle; Handle fetches the player's properties, lets
 * CallFor decide, and passes calls for the player to Carry. Signals from the bus take the shorter
 * path through Push, which fetches the properties and writes them out unasked. The bus calls
 * block, so while one waits for its reply no other line or signal is dealt with. The object needs
 * a running event loop to do anything after its constructor.
 */
#include "SnapPlugin.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace zarnu::snapctl {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// GetAll, Set and the PropertiesChanged signal belong to this interface and name the player
// interface as an argument; the playback methods and Seeked are on the player interface itself.
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// A jukebox that does not answer within this leaves the stream as it was.
constexpr int kCallTimeoutMs = 2000;

// The values the bus hands over wrapped, unwrapped to plain ones.
QVariant Plain(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentType() == QDBusArgument::MapType) {
        QVariantMap map = qdbus_cast<QVariantMap>(argument);
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = Plain(it.value());
        return map;
    }
    if (argument.currentType() == QDBusArgument::ArrayType)
        return qdbus_cast<QStringList>(argument);
    return value;
}

} // namespace

SnapPlugin::SnapPlugin(QDBusConnection bus, QString service, int in, int out)
    : bus_(std::move(bus)), service_(std::move(service)), out_(out), in_(in) {
    ::fcntl(in_, F_SETFL, ::fcntl(in_, F_GETFL) | O_NONBLOCK);
    reader_ = new QSocketNotifier(in_, QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, &SnapPlugin::Read);
    watcher_ = new QDBusServiceWatcher(service_, bus_,
                                       QDBusServiceWatcher::WatchForRegistration |
                                           QDBusServiceWatcher::WatchForUnregistration,
                                       this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &SnapPlugin::PlayerArrived);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &SnapPlugin::PlayerLeft);
    // The bus delivers the signals of whoever holds the name, also a jukebox started later.
    bus_.connect(service_, kObjectPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"),
                 this, SLOT(PlayerChanged(QString, QVariantMap, QStringList)));
    bus_.connect(service_, kObjectPath, kPlayerInterface, QStringLiteral("Seeked"), this,
                 SLOT(PlayerSought(qlonglong)));
    // Comes last so that the notifier and the signal connections are in place before the server
    // hears that the plug-in is ready.
    Write(ReadyLine());
}

// The notifier and the watcher have this object as their parent and are deleted with it. The two
// descriptors belong to the caller and stay open.
SnapPlugin::~SnapPlugin() = default;

void SnapPlugin::Read() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(in_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break; // nothing more for now
        if (n == 0) {
            // snapserver has gone: so has its plug-in.
            reader_->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending_.append(buffer, n);
    }
    // One read may bring several lines or part of one. Complete lines are handled in order, and
    // what follows the last newline stays in pending_ until its rest arrives.
    for (qsizetype newline = pending_.indexOf('\n'); newline >= 0;
         newline = pending_.indexOf('\n')) {
        const QByteArray line = pending_.left(newline).trimmed();
        pending_.remove(0, newline + 1);
        if (!line.isEmpty())
            Handle(line);
    }
}

void SnapPlugin::Handle(const QByteArray& line) {
    const std::optional<Request> request = ParseRequest(line);
    if (!request) {
        // Without a parsed request there is no id to send back, so the answer carries null, as
        // JSON-RPC asks.
        Write(ErrorLine(QJsonValue::Null, kParseError, QStringLiteral("Parse error")));
        return;
    }
    if (request->id.isUndefined())
        return; // a notification wants no answer, and the server sends none the plug-in needs
    // Fetched anew for each request, so that CallFor sees whether the player is there now and
    // which title it is playing. Together with Carry, one request can wait for two timeouts.
    const PlayerProperties player = Fetch();
    const PlayerCall call = CallFor(*request, player);
    switch (call.kind) {
    case PlayerCall::Kind::GetProperties:
        Write(ResultLine(request->id, StreamProperties(player)));
        return;
    case PlayerCall::Kind::Error:
        Write(ErrorLine(request->id, call.errorCode, call.errorMessage));
        return;
    case PlayerCall::Kind::Method:
    case PlayerCall::Kind::SetProperty:
        break;
    }
    const QString failed = Carry(call);
    if (failed.isEmpty())
        Write(ResultLine(request->id, QStringLiteral("ok")));
    else
        Write(ErrorLine(request->id, kInternalError, failed));
}

PlayerProperties SnapPlugin::Fetch() const {
    QDBusMessage get = QDBusMessage::createMethodCall(service_, kObjectPath, kPropertiesInterface,
                                                      QStringLiteral("GetAll"));
    get << QString(kPlayerInterface);
    const QDBusMessage reply = bus_.call(get, QDBus::Block, kCallTimeoutMs);
    // An error or a timeout gives the empty map, which CallFor takes as no jukebox.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return Plain(reply.arguments().constFirst()).toMap();
}

QString SnapPlugin::Carry(const PlayerCall& call) {
    QDBusMessage message;
    if (call.kind == PlayerCall::Kind::SetProperty) {
        message = QDBusMessage::createMethodCall(service_, kObjectPath, kPropertiesInterface,
                                                 QStringLiteral("Set"));
        // Set expects its value as a variant. Without the QDBusVariant the bare number would go
        // out, and the call would not match the method's signature.
        message << QString(kPlayerInterface) << call.name
                << QVariant::fromValue(QDBusVariant(call.value));
    } else {
        message =
            QDBusMessage::createMethodCall(service_, kObjectPath, kPlayerInterface, call.name);
        QVariantList arguments = call.arguments;
        // The title a position belongs to goes over the bus as an object path.
        if (call.name == QLatin1String("SetPosition") && !arguments.isEmpty())
            arguments[0] = QVariant::fromValue(QDBusObjectPath(arguments[0].toString()));
        message.setArguments(arguments);
    }
    const QDBusMessage reply = bus_.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return {};
}

// The signal is shared by all interfaces of the object, hence the test. Its list of changes holds
// only a part of the properties, so Push fetches the whole set instead.
void SnapPlugin::PlayerChanged(const QString& interface, const QVariantMap&, const QStringList&) {
    if (interface == QLatin1String(kPlayerInterface))
        Push();
}

// Players do not announce a changed Position through PropertiesChanged, so a jump within a title
// is noticed only here.
void SnapPlugin::PlayerSought(qlonglong) {
    Push();
}

void SnapPlugin::PlayerArrived() {
    Push();
}

void SnapPlugin::PlayerLeft() {
    // Nobody holds the name any more, so there is nothing to fetch. The empty map gives a stopped
    // stream with every ability false.
    Write(PropertiesLine(StreamProperties({})));
}

void SnapPlugin::Push() {
    // The server takes each notification as the whole of the stream's
    // properties, so every one carries all of them.
    Write(PropertiesLine(StreamProperties(Fetch())));
}

void SnapPlugin::Write(const QByteArray& line) {
    qsizetype done = 0;
    while (done < line.size()) {
        // A pipe may take only part of a line, so the loop goes on from where it stopped: if 200
        // of 300 bytes went out, the next write starts at byte 200. main ignores SIGPIPE, so a
        // closed pipe shows up here as an error and does not end the program.
        const ssize_t n = ::write(out_, line.constData() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the server has gone; reading its end quits
        done += n;
    }
}

} // namespace zarnu::snapctl
