#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarnu {

// The guests' votes on the run that plays now. A guest is one browser (the id
// in its cookie) and one network address: either may vote once per run, and
// the vote is final for that run. Together the guests of a run count as one
// listener: they move the title's rating by the sign of their ups minus their
// downs, so a crowd of phones or a flood of addresses changes it one step at
// most.
class GuestBallot {
  public:
    enum class Verdict { Registered, RunOver, AlreadyVoted, NoTitle, BadVote };
    struct Outcome {
        Verdict verdict;
        // The guests' downs reached the quorum and a third of the guests
        // present, and outnumber their ups.
        bool endsRun = false;
        // What this vote adds to the rating: -1, 0 or +1.
        int ratingStep = 0;
    };

    static constexpr int kMinQuorum = 1;
    static constexpr int kMaxQuorum = 99;
    static constexpr int kDefaultQuorum = 2;

    // Run ids count up from firstRun, so a page left open from an earlier
    // session of the jukebox cannot hit a run of this one by chance.
    explicit GuestBallot(std::uint64_t firstRun = 1) : nextRun_(firstRun) {}

    // A title started: a new run without votes.
    void BeginRun();
    // No title plays any more (failed start, rebuilt library).
    void EndRun();
    // The run that votes are taken for; 0 while no title plays.
    std::uint64_t Run() const noexcept { return run_; }

    // Takes vote +1 or -1 for `run`; the quorum is clamped to its range.
    // `present`: how many guests were seen lately, the voter among them.
    Outcome Cast(std::uint64_t run, const std::string& guest, const std::string& address, int vote,
                 int quorum, int present = 0);
    // The guest's vote on this run (by browser, else by address), 0 if none.
    int VoteOf(const std::string& guest, const std::string& address) const;

    int Ups() const noexcept { return ups_; }
    int Downs() const noexcept { return downs_; }
    // The step the guests have moved the rating by on this run.
    int Step() const noexcept { return (ups_ > downs_) - (ups_ < downs_); }

    // What a refused guest is told.
    static std::string_view Reason(Verdict verdict);

  private:
    std::uint64_t nextRun_;
    std::uint64_t run_ = 0;
    std::unordered_map<std::string, int> byGuest_;
    std::unordered_map<std::string, int> byAddress_;
    int ups_ = 0;
    int downs_ = 0;
};

} // namespace zarnu
