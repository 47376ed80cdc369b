#pragma once

#include "common/LoadSave.h"
#include "guests/GuestBoard.h"
#include "guests/GuestServer.h"
#include "guests/GuestVotes.h"
#include "guests/GuestWishes.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarnu {

class JukeboxPlayer;
struct JukeboxState;

// The guests' votes in the running jukebox: runs the server while the
// settings ask for it, takes each vote over to the GUI thread through the
// event loop, and keeps what the guests see current.
class GuestService : public QObject {
    Q_OBJECT

  public:
    // How soon a change in the window (a vote, the pause) reaches the phones.
    static constexpr std::chrono::milliseconds kRefresh{100};

    GuestService(JukeboxPlayer& player, std::string configFile = ConfigFileName,
                 QObject* parent = nullptr);
    ~GuestService() override;

    // Starts, restarts or stops the server after GuestVoting, GuestPort,
    // GuestQuorum, GuestToken and GuestHost; makes and saves an access code
    // on first use.
    void Apply();

    bool Running() const noexcept { return server_ != nullptr; }
    // Why the server does not run although it should; empty otherwise.
    const std::string& Error() const noexcept { return error_; }
    // The address guests open; empty while the server does not run.
    std::string Address() const;
    int RecentVoters() { return voting_.RecentVoters(); }
    // The run votes are taken for now (0: none).
    std::uint64_t Run() const noexcept { return voting_.Run(); }
    // The titles the guests wish, most wished first; the host removes one.
    std::vector<GuestWishShown> Wishes() const { return wishes_.Waiting(); }
    void RemoveWish(std::int32_t title);

  signals:
    // Started, stopped or failed.
    void stateChanged();
    // A guest's vote was applied (the list is repainted).
    void voteApplied();
    // A wish came, went or was played.
    void wishesChanged();

  private:
    void Stop();
    void PublishWishes();
    std::optional<std::int32_t> NextWish();

    std::string configFile_;
    GuestBoard board_;
    JukeboxPlayer& player_;
    JukeboxState& state_; // the player's
    GuestVotes voting_;
    GuestWishes wishes_;
    std::unique_ptr<GuestServer> server_;
    QTimer refresh_;
    std::string error_;
    std::string running_; // the settings the server was started with
    // What each wished place held when it was wished.
    std::unordered_map<std::int32_t, std::string> wishedTexts_;
};

} // namespace zarnu
