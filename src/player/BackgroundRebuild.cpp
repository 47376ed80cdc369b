#include "player/BackgroundRebuild.h"

#include "common/Globals.h"

#include <utility>

namespace zarnu {

void BackgroundRebuild::Observer::Step() {
    owner_.progress_.fetch_add(1, std::memory_order_relaxed);
    if (owner_.cancelled_.load(std::memory_order_relaxed))
        throw RebuildCancelled();
}

void BackgroundRebuild::Start(const TPlaylist& library, std::optional<LibraryBuild> build,
                              std::vector<std::string> includeDirs,
                              std::vector<std::string> excludeDirs, Done done) {
    Cancel();
    cancelled_ = false;
    progress_ = 0;
    running_ = true;
    auto copy = std::make_unique<TPlaylist>(library.Duplicate());
    thread_ = std::thread([this, copy = std::move(copy), build = std::move(build),
                           includes = std::move(includeDirs), excludes = std::move(excludeDirs),
                           done = std::move(done)]() mutable {
        std::shared_ptr<RebuiltLibrary> result;
        try {
            Observer observer(*this);
            result = std::make_shared<RebuiltLibrary>(
                RebuildLibrary(&observer, RebuildOptions{}, copy, build, includes, excludes));
        } catch (...) {
            result.reset(); // cancelled, or out of memory: the library stays as loaded
        }
        if (!cancelled_.load())
            done(std::move(result));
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

bool AdoptRebuiltLibrary(RebuiltLibrary& rebuilt) {
    MainPlaylistBuild = rebuilt.build;
    if (rebuilt.stats.unchanged)
        return false;
    TPlaylist& next = *rebuilt.library;
    const auto takeVotes = [](TPlaylistItem& item) {
        const TPlaylistItem* live = MainPlaylist->GetItem(MainPlaylist->FindItem(item.FileName));
        if (live == nullptr)
            return;
        item.Rating = live->Rating;
        item.Plays = live->Plays;
        item.RatingText = live->RatingText;
    };
    for (std::int32_t p = 0; p < next.Count(); ++p)
        takeVotes(*next.GetItem(p));
    // A title whose folder went away meanwhile keeps what it got meanwhile
    // in its record kept aside, which comes back with the folder.
    std::vector<TPlaylistItem> dormant = next.TakeDormant();
    for (TPlaylistItem& record : dormant) {
        takeVotes(record);
        next.AddDormant(std::move(record));
    }
    const std::string current = CurItem ? CurItem->FileName : std::string();
    MainPlaylist = std::move(rebuilt.library);
    CurItem = current.empty() ? nullptr : MainPlaylist->GetItem(MainPlaylist->FindItem(current));
    SetSortOrder(SortOrder);
    return true;
}

} // namespace zarnu
