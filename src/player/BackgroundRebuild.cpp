/*
 * Runs a library rebuild on a thread of its own and later swaps the result in for the live
 * library. Start notes each title's votes and gives the thread a duplicate to work on; the thread
 * hands what it made to a callback. AdoptRebuiltLibrary then carries over the votes changed in the
 * meantime and makes the new library current. Atomics pass cancellation, progress and the running
 * state between the threads.
 */
#include "player/BackgroundRebuild.h"

#include "common/JukeboxState.h"

#include <utility>

namespace zarnu {

void BackgroundRebuild::Observer::Step() {
    owner_.progress_.fetch_add(1, std::memory_order_relaxed);
    // The exception unwinds out of RebuildLibrary into the catch in Start, so a cancel takes
    // effect at the next step. Relaxed order is enough, as the flag guards no other data.
    if (owner_.cancelled_.load(std::memory_order_relaxed))
        throw RebuildCancelled();
}

void BackgroundRebuild::Start(const TPlaylist& library, std::optional<LibraryBuild> build,
                              std::string titleTemplate, std::vector<std::string> includeDirs,
                              std::vector<std::string> excludeDirs, Done done) {
    // The old thread must be joined first: assigning to a joinable std::thread ends the program,
    // and clearing cancelled_ too early would let the old rebuild run on.
    Cancel();
    cancelled_ = false;
    progress_ = 0;
    running_ = true;
    startVotes_.titlesStamp = library.TitlesStamp();
    startVotes_.votes.resize(static_cast<std::size_t>(library.Count()));
    for (std::int32_t p = 0; p < library.Count(); ++p) {
        const TPlaylistItem& item = *library.GetItem(p);
        startVotes_.votes[static_cast<std::size_t>(p)] = {item.Rating, item.Plays};
    }
    // Duplicated on the calling thread, before the new one exists, so the live library may change
    // while the rebuild reads.
    auto copy = std::make_unique<TPlaylist>(library.Duplicate());
    thread_ =
        std::thread([this, copy = std::move(copy), build = std::move(build),
                     titleTemplate = std::move(titleTemplate), includes = std::move(includeDirs),
                     excludes = std::move(excludeDirs), done = std::move(done)]() mutable {
            std::shared_ptr<RebuiltLibrary> result;
            try {
                Observer observer(*this);
                result = std::make_shared<RebuiltLibrary>(RebuildLibrary(
                    &observer, RebuildOptions{}, copy, build, titleTemplate, includes, excludes));
            } catch (...) {
                result.reset(); // cancelled, or out of memory: the library stays as loaded
            }
            // A cancelled rebuild never calls done; a failed one calls it with a null pointer. A
            // Cancel arriving after this check waits in join until done returns, so done must not
            // wait for the thread that cancels.
            if (!cancelled_.load())
                done(std::move(result));
            // Stored after done, with release order: whoever sees Running() turn false also sees
            // what done wrote.
            running_.store(false, std::memory_order_release);
        });
}

void BackgroundRebuild::Cancel() {
    cancelled_ = true;
    Wait();
}

void BackgroundRebuild::Wait() {
    if (thread_.joinable())
        thread_.join();
}

namespace {

void TakeVotes(TPlaylistItem& item, const TPlaylistItem& live) {
    item.Rating = live.Rating;
    item.Plays = live.Plays;
    item.RatingText = live.RatingText;
}

} // namespace

bool AdoptRebuiltLibrary(JukeboxState& state, RebuiltLibrary& rebuilt,
                         const VotesAtStart* atStart) {
    // The build record is taken over even when the titles came out unchanged.
    state.MainPlaylistBuild = rebuilt.build;
    if (rebuilt.stats.unchanged)
        return false;
    TPlaylist& next = *rebuilt.library;
    // A title whose folder went away meanwhile keeps what it got meanwhile
    // in its record kept aside, which comes back with the folder.
    std::vector<TPlaylistItem> dormant = next.TakeDormant();
    // Positions can be compared only while the stamp and the count both match; otherwise each
    // rebuilt title is looked up by file name below.
    if (atStart != nullptr && atStart->titlesStamp == state.MainPlaylist->TitlesStamp() &&
        atStart->votes.size() == static_cast<std::size_t>(state.MainPlaylist->Count())) {
        // The rebuilt titles carry the votes from the start: only the titles
        // voted on since are looked up.
        for (std::int32_t p = 0; p < state.MainPlaylist->Count(); ++p) {
            const TPlaylistItem& live = *state.MainPlaylist->GetItem(p);
            // A title noted as {3, 2} and still {3, 2} is skipped; one now at {4, 3} is looked up
            // and updated.
            if (atStart->votes[static_cast<std::size_t>(p)] == std::pair{live.Rating, live.Plays})
                continue;
            if (TPlaylistItem* item = next.GetItem(next.FindItem(live.FileName))) {
                TakeVotes(*item, live);
                continue;
            }
            for (TPlaylistItem& record : dormant)
                if (record.FileName == live.FileName)
                    TakeVotes(record, live);
        }
    } else {
        const auto takeVotes = [&state](TPlaylistItem& item) {
            if (const TPlaylistItem* live =
                    state.MainPlaylist->GetItem(state.MainPlaylist->FindItem(item.FileName)))
                TakeVotes(item, *live);
        };
        for (std::int32_t p = 0; p < next.Count(); ++p)
            takeVotes(*next.GetItem(p));
        for (TPlaylistItem& record : dormant)
            takeVotes(record);
    }
    // TakeDormant took these records out of next, so they would be lost if not put back.
    for (TPlaylistItem& record : dormant)
        next.AddDormant(std::move(record));
    // Copied before the swap, because CurItem may point into the library that the next assignment
    // replaces.
    const std::string current = state.CurItem ? state.CurItem->FileName : std::string();
    state.MainPlaylist = std::move(rebuilt.library);
    state.CurItem = current.empty()
                        ? nullptr
                        : state.MainPlaylist->GetItem(state.MainPlaylist->FindItem(current));
    SetSortOrder(state, state.SortOrder);
    return true;
}

} // namespace zarnu
