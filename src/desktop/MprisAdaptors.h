/*
 * Puts one MprisService on D-Bus under two MPRIS interfaces. Qt reads the properties and calls the
 * slots of these adaptors when a client asks; they hold no playback state but fetch it from the
 * service, and the steering slots go on to its player. Times on the bus are microseconds and the
 * player's are milliseconds, so the methods convert both ways. A slot with an empty body still
 * answers its caller but changes nothing.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace zarnu {

class MprisService;

// org.mpris.MediaPlayer2: who the player is. It raises its window on request
// (a second start asks it so), cannot quit, and has no track list.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ Never)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ Never)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ Nothing)
    Q_PROPERTY(QStringList SupportedMimeTypes READ Nothing)

  public:
    // The service is also the QObject parent, so it deletes the adaptor along with itself.
    explicit MprisRootAdaptor(MprisService* service);

    bool Never() const { return false; }
    bool CanRaise() const;
    QString Identity() const { return QStringLiteral("Zarnu"); }
    QString DesktopEntry() const { return QStringLiteral("zarnu"); }
    QStringList Nothing() const { return {}; }

  public Q_SLOTS:
    void Raise();
    void Quit() {}

  private:
    MprisService* service_;
};

// org.mpris.MediaPlayer2.Player: the playback, steered as by the window's buttons.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ One WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ One)
    Q_PROPERTY(double MaximumRate READ One)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanSteer)
    Q_PROPERTY(bool CanGoPrevious READ Never)
    Q_PROPERTY(bool CanPlay READ CanSteer)
    Q_PROPERTY(bool CanPause READ CanSteer)
    Q_PROPERTY(bool CanSeek READ CanSteer)
    Q_PROPERTY(bool CanControl READ Always)

  public:
    explicit MprisPlayerAdaptor(MprisService* service);

    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    qlonglong Position() const;
    // One answer serves CanGoNext, CanPlay, CanPause and CanSeek.
    bool CanSteer() const;
    double One() const { return 1.0; }
    bool Never() const { return false; }
    bool Always() const { return true; }
    // The jukebox plays at one rate.
    void SetRate(double) {}
    // The jukebox's volume, 0 .. 1 for its 0 .. 100.
    double Volume() const;
    // Clamps, then rounds to whole percent: 0.374 becomes 37 and 1.7 becomes 100.
    void SetVolume(double volume);

  public Q_SLOTS:
    void Next();
    void Previous() {}
    // Pause and Play check the jukebox's paused flag before they toggle, so a repeated call does
    // not undo the first.
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // The offset is relative: at 10 s, -15000000 gives a target of -5 s, which is clamped to 0.
    void Seek(qlonglong offset);
    // The position is absolute and cut to whole milliseconds: 2500999 seeks to 2500.
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString&) {}

  Q_SIGNALS:
    void Seeked(qlonglong position);

  private:
    MprisService* service_;
};

} // namespace zarnu
