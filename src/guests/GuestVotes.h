#pragma once

#include "guests/GuestBallot.h"
#include "guests/GuestBoard.h"
#include "guests/GuestServer.h"
#include "player/PlaybackListener.h"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarnu {

class JukeboxPlayer;
struct JukeboxState;

// The guests' votes on the jukebox, on the GUI thread: decides each vote by
// the ballot, applies it to the current title through the player, ends the
// run when the guests voted it down, and publishes what the guests see.
class GuestVotes : public IPlaybackListener {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t kRecentTitles = 5;
    static constexpr std::chrono::minutes kVoterWindow{10};
    // The guests skip at most one title in this time, however many come.
    static constexpr std::chrono::seconds kSkipPause{30};

    // Observes the player's runs until destroyed.
    GuestVotes(JukeboxPlayer& player, GuestBoard& board, std::uint64_t firstRun = 1);
    ~GuestVotes() override;
    GuestVotes(const GuestVotes&) = delete;
    GuestVotes& operator=(const GuestVotes&) = delete;

    void SetQuorum(int quorum) { quorum_ = quorum; }
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    GuestVoteReply Vote(const GuestVoteRequest& request);
    // Publishes the current title, its position and the last titles.
    void Refresh();
    // How many guests voted in the last ten minutes.
    int RecentVoters();

    std::uint64_t Run() const noexcept { return ballot_.Run(); }

    void PlaybackChanged() noexcept override {}
    void PositionMoved(std::int32_t) noexcept override {}
    void RunEnding() noexcept override;
    void RunBegan() noexcept override;

  private:
    struct Voter {
        std::chrono::steady_clock::time_point at;
        std::string guest;
    };
    bool Playing() const;

    JukeboxPlayer& player_;
    const JukeboxState& state_; // the player's
    GuestBoard& board_;
    GuestBallot ballot_;
    int quorum_ = GuestBallot::kDefaultQuorum;
    Clock clock_;
    std::vector<GuestTitle> recent_; // newest first
    std::deque<Voter> voters_;
    std::optional<std::chrono::steady_clock::time_point> lastSkip_;
};

} // namespace zarnu
