/*
 * Counts the guests' votes for one run at a time. BeginRun opens a run with a fresh id, Cast takes
 * votes that name this id, and EndRun clears everything but the id counter. Cast only reports that
 * a run should end and how the rating moves; acting on both is left to the caller.
 */
#include "guests/GuestBallot.h"

#include <algorithm>

namespace zarnu {

void GuestBallot::BeginRun() {
    EndRun();
    // The counter survives EndRun, so a vote for an earlier run does not match a later one.
    run_ = nextRun_++;
}

void GuestBallot::EndRun() {
    run_ = 0;
    byGuest_.clear();
    byAddress_.clear();
    ups_ = 0;
    downs_ = 0;
}

GuestBallot::Outcome GuestBallot::Cast(std::uint64_t run, const std::string& guest,
                                       const std::string& address, int vote, int quorum,
                                       int present) {
    if (vote != 1 && vote != -1)
        return {Verdict::BadVote};
    // With no title playing, a vote for run 0 gets NoTitle, while one for run 5 gets RunOver
    // below.
    if (run_ == 0 && run == 0)
        return {Verdict::NoTitle};
    if (run != run_)
        return {Verdict::RunOver};
    if (byGuest_.count(guest) != 0 || byAddress_.count(address) != 0)
        return {Verdict::AlreadyVoted};
    byGuest_.emplace(guest, vote);
    byAddress_.emplace(address, vote);
    const int before = Step();
    (vote > 0 ? ups_ : downs_) += 1;
    quorum = std::clamp(quorum, kMinQuorum, kMaxQuorum);
    // With 2 downs, 6 guests present are enough (6 >= 6) but 7 are not. The wider type keeps the
    // product from overflowing.
    const bool third = 3 * static_cast<std::int64_t>(downs_) >= present;
    return {Verdict::Registered, downs_ >= quorum && downs_ > ups_ && third, Step() - before};
}

// Looks in the same two maps as Cast, so a second browser at an address sees the vote that blocks
// it.
int GuestBallot::VoteOf(const std::string& guest, const std::string& address) const {
    if (auto it = byGuest_.find(guest); it != byGuest_.end())
        return it->second;
    if (auto it = byAddress_.find(address); it != byAddress_.end())
        return it->second;
    return 0;
}

std::string_view GuestBallot::Reason(Verdict verdict) {
    switch (verdict) {
    case Verdict::Registered:
        return "";
    case Verdict::RunOver:
        return "Der Titel ist schon vorbei";
    case Verdict::AlreadyVoted:
        return "Du hast für diesen Titel schon abgestimmt";
    case Verdict::NoTitle:
        return "Gerade läuft kein Titel";
    case Verdict::BadVote:
        return "Eine Stimme ist 1 oder -1";
    }
    return "";
}

} // namespace zarnu
