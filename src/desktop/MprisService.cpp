/*
 * Publishes the player's state on the bus and tells clients what changed. The constructor
 * registers the object and a name, then listens to the player; each PlaybackChanged builds a fresh
 * property map, compares it with told_ and sends only the differences. The adaptors call the same
 * Status, Metadata and CanSteer, so a client that asks and one that listens get values made the
 * same way. An empty serviceName_ marks a service that never registered and has nothing to undo.
 */
#include "desktop/MprisService.h"

#include "desktop/MprisAdaptors.h"
#include "player/Player.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QUrl>

#include <unistd.h>

namespace zarnu {

namespace {

constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// The path MPRIS reserves for "no current track".
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// File names are bytes; the URL carries them percent-encoded.
QString FileUrl(const std::string& fileName) {
    // Bytes to text in the system's file name encoding, then to a URL, where a space becomes %20.
    const QString path = QFile::decodeName(QByteArray::fromStdString(fileName));
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace

MprisService::MprisService(JukeboxPlayer& player, QDBusConnection bus)
    : player_(player), state_(player.Jukebox()), bus_(std::move(bus)) {
    // Both adaptors are attached before registerObject, so the object appears with its two
    // interfaces complete. They are children of this object and need no delete.
    new MprisRootAdaptor(this);
    playerAdaptor_ = new MprisPlayerAdaptor(this);
    // The object is registered before the name, so a client that sees the name finds the object
    // behind it.
    if (!bus_.isConnected() || !bus_.registerObject(kObjectPath, this))
        return;
    QString name = kServiceName;
    if (!bus_.registerService(name)) {
        // Process 4711 would take the plain name with ".instance4711" at its end.
        name += QStringLiteral(".instance%1").arg(::getpid());
        if (!bus_.registerService(name)) {
            bus_.unregisterObject(kObjectPath);
            return;
        }
    }
    serviceName_ = name;
    // Filled before listening starts, so the first PlaybackChanged sends only what differs from
    // the state at registration.
    told_ = ChangedProperties();
    player_.AddListener(*this);
}

MprisService::~MprisService() {
    // The listener was added only after a name was won, so without one there is none to remove.
    if (serviceName_.isEmpty())
        return;
    player_.RemoveListener(*this);
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(kObjectPath);
}

double MprisVolume(const JukeboxSettings& settings) {
    // Dividing by 100.0 keeps the fraction: 35 gives 0.35.
    return settings.Volume / 100.0;
}

QString MprisService::Status() const {
    switch (player_.PlaybackState()) {
    case JukeboxPlayer::State::Playing:
        return QStringLiteral("Playing");
    case JukeboxPlayer::State::Pausing:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Stopped");
    }
}

bool MprisService::CanSteer() const {
    return player_.PlaybackState() != JukeboxPlayer::State::Stopped;
}

QString MprisService::TrackId() const {
    // This check comes before CurItem is dereferenced; Metadata guards its own use the same way.
    if (!CanSteer())
        return kNoTrack;
    return QStringLiteral("/de/zarnu/Jukebox/Title/%1").arg(state_.CurItem->Index);
}

QVariantMap MprisService::Metadata() const {
    QVariantMap metadata;
    // Wrapped as an object path, since a plain QString would go over the bus as a string, a
    // different D-Bus type.
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(TrackId())));
    if (!CanSteer())
        return metadata;
    metadata.insert(QStringLiteral("xesam:title"), QString::fromStdString(state_.CurItem->Title));
    metadata.insert(QStringLiteral("xesam:url"), FileUrl(state_.CurItem->FileName));
    // Milliseconds to microseconds, widened first: 3000000 ms times 1000 would not fit in 32 bits.
    metadata.insert(QStringLiteral("mpris:length"), qlonglong{state_.CurLength} * 1000);
    // What the title lacks stays out of the map: a panel shows no empty line for it.
    const MprisDetails& details = player_.CurrentDetails();
    if (!details.artist.empty())
        metadata.insert(QStringLiteral("xesam:artist"),
                        QStringList{QString::fromStdString(details.artist)});
    if (!details.album.empty())
        metadata.insert(QStringLiteral("xesam:album"), QString::fromStdString(details.album));
    if (details.trackNumber)
        metadata.insert(QStringLiteral("xesam:trackNumber"), int{*details.trackNumber});
    if (!details.pictureFile.empty())
        metadata.insert(QStringLiteral("mpris:artUrl"), FileUrl(details.pictureFile));
    return metadata;
}

// The keys are the same at every call, which lets PlaybackChanged walk the new map alone. Position
// is left out because it moves all the time; PositionMoved reports it through Seeked.
QVariantMap MprisService::ChangedProperties() {
    const bool steer = CanSteer();
    return {{QStringLiteral("PlaybackStatus"), Status()},
            {QStringLiteral("Metadata"), Metadata()},
            {QStringLiteral("CanGoNext"), steer},
            {QStringLiteral("CanPlay"), steer},
            {QStringLiteral("CanPause"), steer},
            {QStringLiteral("CanSeek"), steer},
            {QStringLiteral("Volume"), MprisVolume(state_)}};
}

void MprisService::PlaybackChanged() noexcept {
    const QVariantMap now = ChangedProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (told_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    if (changed.isEmpty())
        return;
    told_ = now;
    // Qt's adaptors do not send this signal by themselves, so it is built by hand: the interface,
    // the changed values, and an empty list of properties that changed without a value given.
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << QString(kPlayerInterface) << changed << QStringList();
    bus_.send(signal);
}

void MprisService::PositionMoved(std::int32_t ms) noexcept {
    emit playerAdaptor_->Seeked(qlonglong{ms} * 1000);
}

} // namespace zarnu
