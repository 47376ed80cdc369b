/*
 * Carries guest votes from the ballot to the player and publishes a status snapshot to the board.
 * The player's run callbacks open and close the ballot's run, and Vote and Refresh close it as
 * well when nothing plays. RunEnding puts the ending title among the recent ones before its run is
 * closed, and the next Refresh publishes it.
 */
#include "guests/GuestVotes.h"

#include "common/JukeboxState.h"
#include "player/Player.h"
#include "sound/Sound.h"

#include <algorithm>
#include <unordered_set>

namespace zarnu {

GuestVotes::GuestVotes(JukeboxPlayer& player, GuestBoard& board, std::uint64_t firstRun)
    : player_(player), state_(player.Jukebox()), board_(board), ballot_(firstRun),
      clock_([] { return std::chrono::steady_clock::now(); }) {
    player_.AddListener(*this);
    // A title already playing began before the listener was added, so its run is opened here.
    if (Playing())
        ballot_.BeginRun();
    Refresh();
}

GuestVotes::~GuestVotes() {
    player_.RemoveListener(*this);
}

bool GuestVotes::Playing() const {
    return state_.CurItem && state_.CurStream != 0 && !player_.RetryPending();
}

void GuestVotes::RunEnding() noexcept {
    if (state_.CurItem && ballot_.Run() != 0) {
        recent_.insert(recent_.begin(),
                       GuestTitle{state_.CurItem->Title, state_.CurItem->RatingText});
        if (recent_.size() > kRecentTitles)
            recent_.resize(kRecentTitles);
    }
    ballot_.EndRun();
}

void GuestVotes::RunBegan() noexcept {
    ballot_.BeginRun();
    Refresh();
}

GuestVoteReply GuestVotes::Vote(const GuestVoteRequest& request) {
    // A rebuild leaves no title without starting another one.
    if (!Playing())
        ballot_.EndRun();
    const GuestBallot::Outcome outcome = ballot_.Cast(request.run, request.guest, request.address,
                                                      request.vote, quorum_, request.present);
    // A refused guest gets back the vote the ballot holds for them, not the one just sent.
    if (outcome.verdict != GuestBallot::Verdict::Registered)
        return {false, std::string(GuestBallot::Reason(outcome.verdict)),
                ballot_.VoteOf(request.guest, request.address)};
    const auto now = clock_();
    board_.RecordVote(request.run, request.guest, request.address, request.vote);
    voters_.push_back({now, request.guest});
    if (outcome.ratingStep != 0)
        player_.GuestVote(outcome.ratingStep);
    // The vote counts even when the skip is held back: after a skip at 0 s, a run voted down at 20
    // s plays on, and one at 30 s is ended.
    if (outcome.endsRun && (!lastSkip_ || now - *lastSkip_ >= kSkipPause)) {
        lastSkip_ = now;
        player_.EndRunForGuests();
    }
    Refresh();
    return {true, "", request.vote};
}

void GuestVotes::Refresh() {
    GuestStatus status;
    if (!Playing())
        ballot_.EndRun();
    // After the EndRun above, an open run means CurItem is set, which the next lines rely on.
    if (ballot_.Run() != 0) {
        status.run = ballot_.Run();
        status.current = {state_.CurItem->Title, state_.CurItem->RatingText};
        // std::clamp needs a lower bound no higher than the upper, so a negative length becomes 0.
        status.length = std::max(state_.CurLength, 0);
        const std::int32_t position =
            state_.Paused ? state_.PausePos : FSOUND_Stream_GetTime(state_.CurStream);
        status.elapsed = std::clamp(position, 0, status.length);
        status.paused = state_.Paused;
        status.coverFile = player_.CurrentDetails().pictureFile;
    }
    status.recent = recent_;
    board_.Publish(status);
}

int GuestVotes::RecentVoters() {
    const auto now = clock_();
    // Votes are appended in time order, so the expired ones sit at the front.
    while (!voters_.empty() && now - voters_.front().at > kVoterWindow)
        voters_.pop_front();
    std::unordered_set<std::string> guests;
    for (const Voter& v : voters_)
        guests.insert(v.guest);
    return static_cast<int>(guests.size());
}

} // namespace zarnu
