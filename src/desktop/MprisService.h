#pragma once

#include "player/PlaybackListener.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <utility>

namespace zarnu {

class JukeboxPlayer;
struct JukeboxSettings;
struct JukeboxState;

// The jukebox's volume as the desktop sees it: 0 .. 1.
double MprisVolume(const JukeboxSettings& settings);
class MprisPlayerAdaptor;

// The jukebox on the session bus as an MPRIS 2 media player, so the
// desktop's media keys and panels see and steer it: play and pause as the
// pause button, next as the skip button, seeking as the position bar.
class MprisService : public QObject, public IPlaybackListener {
  public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.zarnu";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    // Registers on `bus`; without a bus nothing is registered and the player
    // runs as before. A second jukebox takes a name of its own
    // (kServiceName + ".instance" + its process id).
    explicit MprisService(JukeboxPlayer& player,
                          QDBusConnection bus = QDBusConnection::sessionBus());
    ~MprisService() override;
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // The name it holds on the bus; empty when it could not register.
    const QString& ServiceName() const { return serviceName_; }

    JukeboxPlayer& Player() { return player_; }
    const JukeboxState& Jukebox() const { return state_; }
    QString Status() const;
    QVariantMap Metadata() const;
    // The current title's track id for SetPosition.
    QString TrackId() const;
    bool CanSteer() const;
    // Raise brings the window to the front (set by the window's owner).
    void SetRaise(std::function<void()> raise) { raise_ = std::move(raise); }
    bool CanRaise() const { return static_cast<bool>(raise_); }
    void Raise() {
        if (raise_)
            raise_();
    }

    void PlaybackChanged() noexcept override;
    void PositionMoved(std::int32_t ms) noexcept override;

  private:
    QVariantMap ChangedProperties();

    JukeboxPlayer& player_;
    const JukeboxState& state_; // the player's
    QDBusConnection bus_;
    QString serviceName_;
    MprisPlayerAdaptor* playerAdaptor_ = nullptr;
    // What the desktop was last told, so only changes are sent.
    QVariantMap told_;
    std::function<void()> raise_;
};

} // namespace zarnu
