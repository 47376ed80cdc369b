#pragma once

#include "guests/GuestWishes.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarnu {

struct GuestTitle {
    std::string title;
    std::string rating; // the rating text as the list shows it
};

// What a guest's page shows; run 0 while no title plays.
struct GuestStatus {
    std::uint64_t run = 0;
    GuestTitle current;
    std::int32_t elapsed = 0; // ms
    std::int32_t length = 0;  // ms
    bool paused = false;
    std::vector<GuestTitle> recent; // the last titles, newest first
    int myVote = 0;
    // The current title's picture on this machine: the server sends the
    // picture, never its name.
    std::string coverFile;
    // The guests' wishes: whether they may wish, what waits (most wished
    // first), and this guest's own wish (-1: none).
    bool wishesOn = false;
    std::vector<GuestWishShown> wishes;
    std::int32_t myWish = -1;
};

// The jukebox's state as the guests may see it, written on the GUI thread and
// read by the server's thread; the server never reaches the library itself.
class GuestBoard {
  public:
    // The elapsed time alone is pushed to the phones this often while
    // playing; they move the bar themselves in between.
    static constexpr std::int32_t kElapsedStep = 5000; // ms

    // Replaces the status; the votes stay while the run is the same.
    void Publish(const GuestStatus& status);
    void RecordVote(std::uint64_t run, const std::string& guest, const std::string& address,
                    int vote);
    // The status with this guest's vote on the current run.
    GuestStatus Read(const std::string& guest, const std::string& address) const;
    // The same when the board changed since `version` (0: never read), which
    // it then sets to the board's version.
    std::optional<GuestStatus> ReadNewer(const std::string& guest, const std::string& address,
                                         std::uint64_t& version) const;
    // Replaces what the guests see of the wishes; the status itself keeps
    // none of its own.
    void PublishWishes(const GuestWishes& wishes);
    // The current title's picture file; empty when it has none.
    std::string CoverFile() const;
    // Called after each change that the phones are to see (a new run, a
    // vote, the pause, the rating, each kElapsedStep), outside the lock.
    void SetOnChange(std::function<void()> onChange);

  private:
    GuestStatus ReadLocked(const std::string& guest, const std::string& address) const;
    void Changed();

    mutable std::mutex mutex_;
    std::function<void()> onChange_;
    std::uint64_t version_ = 1;
    std::int32_t pushedElapsed_ = 0;
    GuestStatus status_;
    std::unordered_map<std::string, int> byGuest_;
    std::unordered_map<std::string, int> byAddress_;
    bool wishesOn_ = false;
    std::vector<GuestWishShown> wishes_;
    std::unordered_map<std::string, std::int32_t> wishByGuest_;
    std::unordered_map<std::string, std::int32_t> wishByAddress_;
};

} // namespace zarnu
