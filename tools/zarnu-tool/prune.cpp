// zarnu-tool prune: the rebuild, but the titles it would keep aside are dropped.
#include "Command.h"
#include "ToolSupport.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "sound/Sound.h"
#include "update/Update.h"

#include <iostream>
#include <string>

namespace zarnu::tool {
namespace {

// Rebuilds the default library under its lock, then removes the dormant titles and lists them. The
// settings and the old list must be loaded before UpdatePlaylist, which works on both through the
// state and runs here without an observer.
int Prune(const std::vector<std::string>& args) {
    ExpectArgs(args, 0, 0, "prune");
    const InstanceLock lock = LockLibrary(LibraryFileName);
    JukeboxState state;
    LoadSettings(state, ConfigFileName);
    state.MainPlaylist = std::make_unique<TPlaylist>();
    LoadLibraryToWrite(*state.MainPlaylist, LibraryFileName);
    CheckWritable(LibraryFileName);

    FSOUND_SetOutput(kOutputSilent);
    const bool soundStarted = FSOUND_Init(44100, 1, kInitKeepPlaying);
    UpdatePlaylist(state, nullptr, RebuildOptions{});
    if (soundStarted)
        FSOUND_Close();
    // Must come between the rebuild and the save: the saved list then lacks these titles, and
    // their names remain here for printing.
    const std::vector<TPlaylistItem> dropped = state.MainPlaylist->TakeDormant();
    SaveLibrary(*state.MainPlaylist, LibraryFileName);
    for (const TPlaylistItem& item : dropped)
        std::cout << item.FileName << '\n';
    std::cout << dropped.size() << " titles dropped\n";
    return 0;
}

const CommandRegistrar registrar(
    {"prune",
     "prune                        zarnu.pl neu aufbauen, beiseite gelegte Titel verwerfen",
     Prune});

} // namespace
} // namespace zarnu::tool
