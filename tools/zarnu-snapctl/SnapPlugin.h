#pragma once

#include "SnapMessages.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;
class QSocketNotifier;

namespace zarnu::snapctl {

// snapserver's stream plug-in for the jukebox: reads the server's requests
// from `in`, writes answers and the jukebox's properties to `out`, and
// reaches the jukebox through its media-player interface on `bus`. Each
// change the jukebox announces goes to the server at once; when the jukebox
// is not there the stream shows nothing playing, and it follows the
// jukebox again when that starts. It ends the program when `in` ends.
class SnapPlugin : public QObject {
    Q_OBJECT

  public:
    SnapPlugin(QDBusConnection bus, QString service, int in, int out);
    ~SnapPlugin() override;
    SnapPlugin(const SnapPlugin&) = delete;
    SnapPlugin& operator=(const SnapPlugin&) = delete;

  private Q_SLOTS:
    void Read();
    void PlayerChanged(const QString& interface, const QVariantMap& changed,
                       const QStringList& invalidated);
    void PlayerSought(qlonglong position);
    void PlayerArrived();
    void PlayerLeft();

  private:
    void Handle(const QByteArray& line);
    PlayerProperties Fetch() const;
    // Empty when the call went through, else the bus's words.
    QString Carry(const PlayerCall& call);
    void Push();
    void Write(const QByteArray& line);

    QDBusConnection bus_;
    QString service_;
    int out_;
    QSocketNotifier* reader_;
    QDBusServiceWatcher* watcher_;
    QByteArray pending_;
    int in_;
};

} // namespace zarnu::snapctl
