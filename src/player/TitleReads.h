#pragma once

#include "library/PlaylistItem.h"
#include "player/MprisDetails.h"
#include "sound/Sound.h"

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
        TPlaylistItem item; // a copy, with the title and length the read found
        std::vector<std::string> lines;
        TSoundStream stream = 0;          // mode 2: open, owned by whoever takes the read
        int soundError = kSoundErrorNone; // why no stream was opened
        std::string soundReason;          // and that in the sound layer's words
        MprisDetails details;             // mode 2 with a stream: for the media controls
    };
    // Called on the reading thread once a read is done, so that the owner's
    // thread takes it.
    using Wake = std::function<void()>;

    explicit TitleReads(Wake wake) : wake_(std::move(wake)) {}
    // Waits for the read under way; the streams of reads never taken are closed.
    ~TitleReads();
    TitleReads(const TitleReads&) = delete;
    TitleReads& operator=(const TitleReads&) = delete;

    // Reads in `mode` (1 or 2) what `item` names; returns the read's id.
    std::uint64_t Start(const TPlaylistItem& item, std::uint8_t mode);
    // Waits at most `wait` for the read `id`; true when it is done.
    bool WaitFor(std::uint64_t id, std::chrono::milliseconds wait);
    // Waits until every read started so far is done and its wake has returned.
    void WaitAll();
    // The reads done since the last call, in order.
    std::vector<Read> Take();

  private:
    void Run();

    Wake wake_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Read> waiting_;
    std::vector<Read> done_;
    std::uint64_t lastId_ = 0;
    std::uint64_t lastDone_ = 0; // reads up to this id are done and woke their owner
    bool stopping_ = false;
    std::thread thread_; // started with the first read
};

} // namespace zarnu
