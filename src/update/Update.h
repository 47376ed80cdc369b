#pragma once

#include "common/JukeboxState.h"
#include "update/ReleasedFolders.h"
#include "update/UnreadableFolder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarnu {

// Thrown by an observer to end a rebuild early: the library stays as it was
// before the rebuild.
struct RebuildCancelled {};

// What the rebuild tells the window: the progress window advances once per
// accepted file, and the title list gets its rows anew at the end.
class IRebuildObserver {
  public:
    virtual ~IRebuildObserver() = default;
    virtual void Step() = 0;
    virtual void RowsReset(std::int32_t count) = 0;
};

// How the title information is read. The library that comes out is the same
// either way; only the time it takes differs.
struct RebuildOptions {
    static constexpr int kAutoWorkers = -1;
    // Worker threads that read title information ahead of the folder walk:
    // 0 reads every file on the calling thread in walk order; otherwise the
    // calling thread reads too while it waits. kAutoWorkers: one fewer than
    // the cores the process may use, at least one.
    int workers = kAutoWorkers;
    // Reads every file, also those that the previous library knows unchanged.
    bool full = false;
    // The folders whose titles may go when the walk does not meet them.
    ReleasedFolders released;
};

// What a rebuild met, for the command-line tool and the tests.
struct RebuildStats {
    std::int32_t files = 0;      // accepted audio files (one progress step each)
    std::int32_t known = 0;      // of these, found in the previous library
    std::int32_t opened = 0;     // of these, opened to be read (the others kept their record)
    std::int32_t folders = 0;    // folders listed
    std::int32_t excluded = 0;   // folders skipped by ExcludeDirs
    std::int32_t loops = 0;      // folders not entered again: reached before by another path
    std::int32_t unlistable = 0; // folders that could not be listed
    std::int32_t vanished = 0;   // entries gone between listing and stat
    std::int32_t readErrors = 0; // files whose reading failed with an error
    std::int32_t dormant = 0;    // titles kept aside: the walk did not reach their folder
    // The library came out as it was: the previous one stayed, with its
    // display order, and has nothing new to be written.
    bool unchanged = false;
    // Every folder the walk entered, in walk order: what a watch follows.
    std::vector<std::string> folderPaths;
    // The include folders that are missing or no folders, in their order.
    std::vector<std::string> unlistableIncludeDirs;
    // The folders that could not be read wholly, in walk order; the titles
    // the walk did not meet there are kept aside.
    std::vector<UnreadableFolder> unreadableFolders;
};

// Rebuilds MainPlaylist from IncludeDirs less ExcludeDirs, keeping the votes
// of known files; CurItem becomes none and ViewOrder is rebuilt, unless the
// library comes out unchanged (RebuildStats::unchanged): then the previous
// library stays, and ViewOrder with it. A known file
// whose modification time (one inside the DOS range) and size are those of
// its stored record keeps that record whole and is not opened, when
// MainPlaylist was read with the current TitleTemplate and the current rules
// of the readers (MainPlaylistBuild); every other file is read, and its
// record takes the listing's time and size.
// MainPlaylistBuild then tells what the new library was read with. The previous
// titles that the walk did not meet become dormant titles of the new library
// unless their files are gone from a folder the walk listed (see Dormant.h),
// and dormant titles whose files are found again come back with their
// votes, also where the walk meets them under another path. The observer
// may be null. Runs to completion on the calling thread, which alone touches
// the state and the observer.
void UpdatePlaylist(JukeboxState& state, IRebuildObserver* observer);

// What RebuildLibrary gives.
struct RebuiltLibrary {
    std::unique_ptr<TPlaylist> library; // the previous one itself when unchanged
    std::optional<LibraryBuild> build;  // what it was read with
    RebuildStats stats;
};

// The rebuild of UpdatePlaylist on its own: from the previous library (may
// be null), read by previousBuild, the title template and the folder lists,
// reading nothing else and writing no state, so that it may run on any
// thread. previous is left as it was when it throws, and moved into the
// result when the library comes out unchanged.
RebuiltLibrary RebuildLibrary(IRebuildObserver* observer, const RebuildOptions& options,
                              std::unique_ptr<TPlaylist>& previous,
                              const std::optional<LibraryBuild>& previousBuild,
                              const std::string& titleTemplate,
                              const std::vector<std::string>& includeDirs,
                              const std::vector<std::string>& excludeDirs);
RebuildStats UpdatePlaylist(JukeboxState& state, IRebuildObserver* observer,
                            const RebuildOptions& options);

} // namespace zarnu
