#pragma once

#include "library/PlaylistItem.h"
#include "player/MprisDetails.h"
#include "player/TitleLevel.h"
#include "sound/Sound.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarnu {

// Reads titles' information (ReadTitleInfo) on a thread of its own, one read
// after another in the order given, so that no file holds up the window.
class TitleReads {
  public:
    struct Read {
        std::uint64_t id = 0;
        std::uint8_t mode = 1;
        TPlaylistItem item;        // a copy, with the title and length the read found
        std::string titleTemplate; // what the title is made by
        bool normalize = true;     // mode 2: the title's loudness is measured when short
        std::vector<std::string> lines;
        TSoundStream stream = 0;          // mode 2: open, owned by whoever takes the read
        int soundError = kSoundErrorNone; // why no stream was opened
        std::string soundReason;          // and that in the sound layer's words
        MprisDetails details;             // mode 2 with a stream: for the media controls
        TitleLevel level;                 // mode 2 with a stream: its loudness and gain
    };
    // Called on the reading thread once a read is done, so that the owner's
    // thread takes it.
    using Wake = std::function<void()>;

    // A start finds its title's loudness in `loudness` or measures it there.
    TitleReads(Wake wake, LoudnessTable& loudness) : wake_(std::move(wake)), loudness_(loudness) {}
    // Waits for the read under way; the streams of reads never taken are closed.
    ~TitleReads();
    TitleReads(const TitleReads&) = delete;
    TitleReads& operator=(const TitleReads&) = delete;

    // Reads in `mode` (1 or 2) what `item` names, with the settings
    // TitleTemplate and Normalize as they are now; returns the read's id.
    std::uint64_t Start(const TPlaylistItem& item, std::uint8_t mode, std::string titleTemplate,
                        bool normalize);
    // Waits at most `wait` for the read `id`; true when it is done.
    bool WaitFor(std::uint64_t id, std::chrono::milliseconds wait);
    // Waits until every read started so far is done and its wake has returned;
    // a measurement under way is given up.
    void WaitAll();
    // The reads done since the last call, in order.
    std::vector<Read> Take();

  private:
    void Run();

    Wake wake_;
    LoudnessTable& loudness_;
    // The measurement of the read under way ends: a newer start or a wait for
    // every read does not wait for it.
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Read> waiting_;
    std::vector<Read> done_;
    std::uint64_t lastId_ = 0;
    std::uint64_t lastDone_ = 0; // reads up to this id are done and woke their owner
    bool stopping_ = false;
    int waitingForAll_ = 0; // callers in WaitAll
    std::thread thread_;    // started with the first read
};

} // namespace zarnu
