#pragma once

#include "player/PlaybackListener.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

class QDBusPendingCallWatcher;

namespace zarnu {

class JukeboxPlayer;

// Keeps the system from suspending and the screen from blanking while a
// title plays: a lock from the login manager (logind), taken over the system
// bus when playing starts and given back on a pause, when no title is left
// and at the end. Without a system bus or logind it does nothing.
class SleepInhibitor : public QObject, public IPlaybackListener {
  public:
    explicit SleepInhibitor(JukeboxPlayer& player,
                            QDBusConnection bus = QDBusConnection::systemBus());
    ~SleepInhibitor() override;
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    bool Held() const { return lock_.isValid(); }

    void PlaybackChanged() noexcept override;
    void PositionMoved(std::int32_t) noexcept override {}

  private:
    void Take();
    void Taken(QDBusPendingCallWatcher* call);

    JukeboxPlayer& player_;
    QDBusConnection bus_;
    QDBusUnixFileDescriptor lock_; // the lock lasts while this descriptor is open
    QDBusPendingCallWatcher* pending_ = nullptr;
    bool wanted_ = false;
    bool unavailable_ = false;
};

} // namespace zarnu
