#pragma once

#include "update/Update.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zarnu {

// The votes and plays of the library's titles when a rebuild behind the
// jukebox started, by position, while its titles stay as they were
// (TitlesStamp): what changed since is what the rebuilt library lacks.
struct VotesAtStart {
    std::uint64_t titlesStamp = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> votes; // Rating, Plays
};

// The rebuild at the start, off the GUI thread, while the jukebox plays from
// the library file: it works on a copy of the library, and hands its result
// to done on its own thread (none when it was cancelled or failed). It reads
// its own copies of the title template and the folder lists; the settings
// cancel it before they change them.
class BackgroundRebuild {
  public:
    using Done = std::function<void(std::shared_ptr<RebuiltLibrary>)>;

    BackgroundRebuild() = default;
    BackgroundRebuild(const BackgroundRebuild&) = delete;
    BackgroundRebuild& operator=(const BackgroundRebuild&) = delete;
    ~BackgroundRebuild() { Cancel(); }

    // Rebuilds from a copy of library, read by build, with this title
    // template and these folders.
    void Start(const TPlaylist& library, std::optional<LibraryBuild> build,
               std::string titleTemplate, std::vector<std::string> includeDirs,
               std::vector<std::string> excludeDirs, Done done);
    // Ends a rebuild under way without a result and waits for its thread.
    void Cancel();
    // Waits until the rebuild has handed over its result.
    void Wait();
    bool Running() const { return running_.load(std::memory_order_acquire); }
    // The files met so far.
    std::int32_t Progress() const { return progress_.load(std::memory_order_relaxed); }
    // Of the library the last Start was given (GUI thread).
    const VotesAtStart& StartVotes() const { return startVotes_; }

  private:
    class Observer : public IRebuildObserver {
      public:
        explicit Observer(BackgroundRebuild& owner) : owner_(owner) {}
        void Step() override;
        void RowsReset(std::int32_t) override {}

      private:
        BackgroundRebuild& owner_;
    };

    VotesAtStart startVotes_;
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::int32_t> progress_{0};
};

// Puts a library rebuilt in the background in the place of MainPlaylist: the
// votes and plays given meanwhile are taken over by path (into the records
// kept aside too, for titles whose folder went away), the current title
// stays current (none when its file is gone; it plays on), and the display
// order is made anew. With atStart, of MainPlaylist when the rebuild started,
// only the titles whose votes changed since are looked up. Returns false when
// the library came out unchanged: then MainPlaylist stays as it is.
bool AdoptRebuiltLibrary(JukeboxState& state, RebuiltLibrary& rebuilt,
                         const VotesAtStart* atStart = nullptr);

} // namespace zarnu
