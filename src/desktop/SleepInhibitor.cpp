#include "desktop/SleepInhibitor.h"

#include "player/Player.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zarnu {

SleepInhibitor::SleepInhibitor(JukeboxPlayer& player, QDBusConnection bus)
    : player_(player), bus_(std::move(bus)) {
    player_.AddListener(*this);
    PlaybackChanged();
}

SleepInhibitor::~SleepInhibitor() {
    player_.RemoveListener(*this);
    delete pending_;
}

void SleepInhibitor::PlaybackChanged() noexcept {
    wanted_ = player_.PlaybackState() == JukeboxPlayer::State::Playing;
    if (!wanted_) {
        lock_ = QDBusUnixFileDescriptor(); // closing the descriptor gives the lock back
        return;
    }
    if (!Held() && !pending_)
        Take();
}

void SleepInhibitor::Take() {
    if (unavailable_ || !bus_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Zarnu")
         << QStringLiteral("Die Party läuft") << QStringLiteral("block");
    // Asynchronous: a slow login manager must not hold up the music.
    pending_ = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending_, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* watcher) { Taken(watcher); });
}

void SleepInhibitor::Taken(QDBusPendingCallWatcher* call) {
    pending_ = nullptr;
    call->deleteLater();
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isError()) {
        // No login manager on this bus: do not ask again at every title.
        const QDBusError::ErrorType type = reply.error().type();
        unavailable_ = type == QDBusError::ServiceUnknown || type == QDBusError::UnknownMethod ||
                       type == QDBusError::UnknownObject || type == QDBusError::AccessDenied;
        return;
    }
    // Playing may have stopped while the answer was on its way; then the
    // descriptor is closed again at once.
    if (wanted_)
        lock_ = reply.value();
}

} // namespace zarnu
