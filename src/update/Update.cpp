#include "update/Update.h"

#include "common/JukeboxState.h"
#include "info/ReaderVersion.h"
#include "update/Dormant.h"
#include "update/DosTime.h"
#include "update/FolderMatch.h"
#include "update/FolderScan.h"
#include "update/KnownFiles.h"
#include "update/PendingFile.h"
#include "update/ReadAhead.h"

#include <sched.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

namespace zarnu {

namespace {

// Small batches keep the pie turning smoothly; enough of them in flight keep
// every worker busy while the walk goes on.
constexpr std::size_t kBatchSize = 32;
constexpr std::size_t kBatchesPerWorker = 4;
constexpr unsigned kMaxWorkers = 16;

// No listing gives this time (the earliest it gives is kDosTimeMin), so a
// record that carries it is read again when its file is met.
constexpr std::int32_t kUnreadTime = 0;
static_assert(kDosTimeMin > static_cast<std::uint32_t>(kUnreadTime));

class Rebuild {
  public:
    Rebuild(IRebuildObserver* observer, TPlaylist& oldPlaylist, TPlaylist& newPlaylist,
            bool keepUnchanged)
        : observer_(observer), old_(oldPlaylist), new_(newPlaylist), keepUnchanged_(keepUnchanged) {
    }

    // The record as the listing gives it, or the whole stored record of a known
    // file, before its title information is read again. A known file with the
    // stored time and size keeps its record as it is, when the previous library
    // was read by the current rules; any other takes the listing's time and
    // size, so that it is not read again at the next rebuild. The stored
    // record is moved, not copied, all but its path: this copy of the
    // previous library dies with the rebuild, and only its paths are still
    // needed, for the lookups of later files. A file met a second time thus
    // finds a hollow record, which is harmless, since the new library keeps
    // the record of the first meeting anyway.
    PendingFile Prepare(FoundFile& found) {
        PendingFile file;
        const std::int32_t i = known_.Find(found.fileName);
        if (TPlaylistItem* stored = old_.GetItem(i)) {
            // A clamped time is the same for every moment outside the DOS
            // range, so a file rewritten at the same size would pass for
            // unchanged: such a file is read at every rebuild.
            file.keep = keepUnchanged_ && !found.timeClamped &&
                        stored->FileTime == found.fileTime && stored->FileSize == found.fileSize;
            TakeStored(*stored, file.record);
            file.record.Index = i;
            file.record.FileName = std::move(found.fileName); // the same path
            file.record.FileTime = found.fileTime;
            file.record.FileSize = found.fileSize;
            file.known = true;
            met_[static_cast<std::size_t>(i)] = true;
        } else {
            InitItem(file.record);
            file.record.FileName = std::move(found.fileName);
            file.record.FileTime = found.fileTime;
            file.record.FileSize = found.fileSize;
        }
        file.ext = std::move(found.ext);
        file.regular = found.regular;
        return file;
    }

    void Start(FolderScan& scan, const std::string& folder) {
        if (scan.Start(folder) == FolderScan::Opening::Unlistable)
            stats.unlistableIncludeDirs.push_back(folder);
    }

    void Step() {
        if (observer_ != nullptr)
            observer_->Step();
    }

    // A file met a second time is already in the new library with the record of
    // its first meeting; AddItem leaves that one as it is.
    void Insert(PendingFile& file) {
        const std::int32_t storedAt = file.record.Index;
        // While the walk gives the previous library back title by title, kept
        // whole, the new one is not indexed: if it stays the same, the
        // previous library stays, and the new one is never looked into.
        if (unindexed_ && file.keep && storedAt == new_.Count()) {
            const std::int32_t p = new_.NewItem();
            TPlaylistItem& item = *new_.GetItem(p);
            item = std::move(file.record);
            item.Index = p;
            item.Left = -1;
            item.Right = -1;
        } else {
            IndexNew();
            new_.AddItem(std::move(file.record));
        }
        ++stats.files;
        stats.known += file.known ? 1 : 0;
        stats.opened += !file.keep && file.regular ? 1 : 0;
        stats.readErrors += file.readFailed ? 1 : 0;
    }

    // Which previous titles the walk met, by position.
    const std::vector<bool>& Met() const { return met_; }
    // Whether every file so far was a previous title, met in the previous
    // order and kept whole; which titles it did not meet is for the caller.
    bool SameAsBefore() const { return unindexed_; }
    // Gives the new library the path index it would have from AddItem.
    void IndexNew() {
        if (unindexed_)
            new_.RebuildPathIndex();
        unindexed_ = false;
    }

    RebuildStats stats;

  private:
    // Moves the stored record over, all but its path, which the lookups of
    // later files still read.
    static void TakeStored(TPlaylistItem& stored, TPlaylistItem& record) {
        record.Left = stored.Left;
        record.Right = stored.Right;
        record.FileTime = stored.FileTime;
        record.FileSize = stored.FileSize;
        record.Length = stored.Length;
        record.LengthText = std::move(stored.LengthText);
        record.Title = std::move(stored.Title);
        record.Rating = stored.Rating;
        record.Plays = stored.Plays;
        record.RatingText = std::move(stored.RatingText);
    }

    IRebuildObserver* observer_;
    TPlaylist& old_;
    TPlaylist& new_;
    KnownFiles known_{old_};
    std::vector<bool> met_ = std::vector<bool>(static_cast<std::size_t>(old_.Count()));
    bool keepUnchanged_;
    bool unindexed_ = true;
};

// Every file in walk order: Step, lookup, reading and insertion one after the other.
void ScanSequential(FolderScan& scan, const std::vector<std::string>& folders, Rebuild& rebuild,
                    const std::string& titleTemplate) {
    FoundFile found;
    for (const std::string& folder : folders) {
        rebuild.Start(scan, folder);
        while (scan.Next(found)) {
            rebuild.Step();
            PendingFile file = rebuild.Prepare(found);
            ReadPendingInfo(file, titleTemplate);
            rebuild.Insert(file);
        }
    }
}

// The same walk and lookups on this thread, the reading on the workers; the
// batches come back in walk order and are inserted here, with one Step per file
// just before its insertion, as in the sequential walk.
void ScanWithReadAhead(FolderScan& scan, const std::vector<std::string>& folders, Rebuild& rebuild,
                       unsigned workers, const std::string& titleTemplate) {
    ReadAhead readAhead(workers, titleTemplate);
    const std::size_t maxInFlight = kBatchesPerWorker * workers;
    const auto consumeOldest = [&] {
        for (PendingFile& file : readAhead.TakeOldest()) {
            rebuild.Step();
            rebuild.Insert(file);
        }
    };
    ReadAhead::Batch batch;
    const auto submit = [&] {
        if (batch.empty())
            return;
        readAhead.Submit(std::move(batch));
        batch = {};
        batch.reserve(kBatchSize);
        while (readAhead.InFlight() > maxInFlight)
            consumeOldest();
    };
    batch.reserve(kBatchSize);
    FoundFile found;
    for (const std::string& folder : folders) {
        rebuild.Start(scan, folder);
        while (scan.Next(found)) {
            PendingFile file = rebuild.Prepare(found);
            // A kept record needs no worker: once every file before it is in,
            // it goes in at once.
            if (file.keep && batch.empty()) {
                while (readAhead.InFlight() > 0 && readAhead.OldestDone())
                    consumeOldest();
                if (readAhead.InFlight() == 0) {
                    rebuild.Step();
                    rebuild.Insert(file);
                    continue;
                }
            }
            batch.push_back(std::move(file));
            if (batch.size() == kBatchSize)
                submit();
        }
    }
    submit();
    while (readAhead.InFlight() > 0)
        consumeOldest();
}

void MarkUnread(TPlaylist& list) {
    for (std::int32_t i = 0; i < list.Count(); ++i)
        list.GetItem(i)->FileTime = kUnreadTime;
}

// The cores this process may run on, which may be fewer than the machine has.
unsigned AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

// The calling thread reads too while it waits, so one core is left to it.
unsigned WorkerCount(int requested) {
    if (requested >= 0)
        return std::min(static_cast<unsigned>(requested), kMaxWorkers);
    const unsigned cores = AvailableCores();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxWorkers);
}

} // namespace

void UpdatePlaylist(JukeboxState& state, IRebuildObserver* observer) {
    UpdatePlaylist(state, observer, RebuildOptions{});
}

RebuiltLibrary RebuildLibrary(IRebuildObserver* observer, const RebuildOptions& options,
                              std::unique_ptr<TPlaylist>& previous,
                              const std::optional<LibraryBuild>& previousBuild,
                              const std::string& titleTemplate,
                              const std::vector<std::string>& includeDirs,
                              const std::vector<std::string>& excludeDirs) {
    // The walk takes its records from a copy.
    auto oldPlaylist = std::make_unique<TPlaylist>(previous ? previous->Duplicate() : TPlaylist());
    // Titles kept dormant by an earlier rebuild are looked up like all others,
    // just as they would be in a library loaded from the file it saved.
    oldPlaylist->ReviveDormant();
    RebuiltLibrary result;
    result.library = std::make_unique<TPlaylist>();
    TPlaylist& next = *result.library;
    // Mostly the tree is what it was: room for as many titles as before keeps
    // the array from moving while both libraries are alive (the room may run
    // up to 128 titles ahead of the count).
    if (oldPlaylist->Count() > 0)
        next.ReserveStorage(static_cast<std::size_t>(oldPlaylist->Count()) + 128);

    // An empty entry would walk the whole file system from "/" on.
    std::vector<std::string> folders;
    std::copy_if(includeDirs.begin(), includeDirs.end(), std::back_inserter(folders),
                 [](const std::string& folder) { return !folder.empty(); });
    const FolderExclusions exclusions(excludeDirs);
    FolderScan scan(exclusions);
    result.build = LibraryBuild{titleTemplate, kTitleReaderVersion};
    const bool sameBuild = previousBuild == result.build;
    Rebuild rebuild(observer, *oldPlaylist, next, sameBuild && !options.full);
    std::int32_t dormant = 0;
    bool unchanged = false;
    const unsigned workers = WorkerCount(options.workers);
    if (workers == 0)
        ScanSequential(scan, folders, rebuild, titleTemplate);
    else
        ScanWithReadAhead(scan, folders, rebuild, workers, titleTemplate);
    // Every previous title met in its order, kept whole: the library
    // that was there stays, with its display order, and there is
    // nothing new to write. Only dormant titles may still tell otherwise.
    const bool allMetInOrder =
        previous && rebuild.SameAsBefore() && next.Count() == previous->Count();
    if (allMetInOrder && previous->DormantCount() == 0) {
        unchanged = true;
    } else {
        rebuild.IndexNew();
        // The previous records that may now be kept aside were read by other
        // rules: they are read when their files are back.
        if (!sameBuild)
            MarkUnread(*oldPlaylist);
        // After every insertion, so that both ways of reading keep the same titles.
        dormant = KeepDormantTitles(*oldPlaylist, next, scan, folders, exclusions, options.released,
                                    rebuild.Met());
        unchanged = allMetInOrder && dormant == previous->DormantCount();
    }

    oldPlaylist.reset();
    if (unchanged) {
        result.library = std::move(previous);
        // As if inserted again: a library just loaded has no positions yet.
        for (std::int32_t p = 0; p < result.library->Count(); ++p)
            result.library->GetItem(p)->Index = p;
    }

    RebuildStats& stats = result.stats;
    stats = rebuild.stats;
    stats.unchanged = unchanged;
    const ScanCounters& counters = scan.Counters();
    stats.folders = counters.folders;
    stats.excluded = counters.excluded;
    stats.loops = counters.loops;
    stats.unlistable = counters.unlistable;
    stats.vanished = counters.vanished;
    stats.dormant = dormant;
    stats.unreadableFolders = scan.UnreadableFolders();
    stats.folderPaths = scan.EnteredFolders();
    return result;
}

RebuildStats UpdatePlaylist(JukeboxState& state, IRebuildObserver* observer,
                            const RebuildOptions& options) {
    // The library being replaced stays whole until the new one is complete:
    // a rebuild that fails puts it back with its display order and current
    // title.
    std::unique_ptr<TPlaylist> previous = std::move(state.MainPlaylist);
    TPlaylistItem* const previousItem = state.CurItem;
    const std::optional<LibraryBuild> previousBuild = state.MainPlaylistBuild;
    // CurItem points into the library being replaced; nothing may use it from here on.
    state.CurItem = nullptr;
    state.MainPlaylist = std::make_unique<TPlaylist>();
    // Until the rebuild has finished, the library is not known to be read by any rules.
    state.MainPlaylistBuild.reset();
    RebuiltLibrary rebuilt;
    try {
        rebuilt = RebuildLibrary(observer, options, previous, previousBuild, state.TitleTemplate,
                                 state.IncludeDirs, state.ExcludeDirs);
    } catch (...) {
        // A partly built library would lose the titles not met yet, and their votes.
        state.MainPlaylist = std::move(previous);
        state.MainPlaylistBuild = previousBuild;
        state.CurItem = previousItem;
        if (!state.MainPlaylist) {
            state.MainPlaylist = std::make_unique<TPlaylist>();
            state.ViewOrder.clear();
        }
        throw;
    }
    previous.reset();
    state.MainPlaylist = std::move(rebuilt.library);
    state.MainPlaylistBuild = rebuilt.build;
    state.CurItem = nullptr;
    if (observer != nullptr) {
        observer->RowsReset(state.MainPlaylist->Count());
        observer->Step();
    }
    // A library just loaded has no display order yet.
    if (!rebuilt.stats.unchanged ||
        state.ViewOrder.size() != static_cast<std::size_t>(state.MainPlaylist->Count()))
        SetSortOrder(state, state.SortOrder);
    return std::move(rebuilt.stats);
}

} // namespace zarnu
