#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QTcpSocket;

namespace zarnu {

// One snapclient as the snapserver knows it.
struct SnapRoom {
    std::string id;
    std::string name; // its configured name, else its host's
    bool connected = false;
    int volume = 100; // percent
    bool muted = false;
};

// The rooms of a snapserver through its JSON-RPC control port (newline
// delimited JSON over TCP), on the GUI thread: the list of its clients, kept
// up to date from the server's notifications, and their volume and mute.
// Connects again by itself while the server is away.
class SnapRooms : public QObject {
    Q_OBJECT
  public:
    explicit SnapRooms(QObject* parent = nullptr);
    ~SnapRooms() override;

    void Connect(const std::string& host, int port);
    bool Connected() const;
    const std::vector<SnapRoom>& Rooms() const { return rooms_; }
    // Asks the server to change a client's volume; the list follows its answer.
    void SetVolume(const std::string& id, int percent, bool muted);

    // Reads one line of the server's (an answer or a notification); public for tests.
    void TakeLine(const QByteArray& line);

  signals:
    void RoomsChanged();

  private:
    void Send(const char* method, const QJsonObject& params);
    void ReadLines();
    void TakeStatus(const QJsonObject& server);
    SnapRoom* Find(const std::string& id);

    QTcpSocket* socket_;
    std::string host_;
    int port_ = 0;
    int nextId_ = 1;
    std::vector<SnapRoom> rooms_;
};

} // namespace zarnu
