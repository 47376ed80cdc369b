#pragma once

// The library file a window benchmark starts from, made in the working
// folder as `zarnu-tool rebuild` makes it: load, rebuild, save, record.

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "sound/Sound.h"
#include "update/Update.h"

#include <cstdint>
#include <memory>

namespace zarnu::bench {

// Whether the rebuild found `files` titles.
inline bool WriteStoredLibrary(std::int32_t files) {
    JukeboxState state;
    InitGlobals(state);
    LoadSettings(state);
    state.MainPlaylist = std::make_unique<TPlaylist>();
    state.MainPlaylist->LoadFromFile(LibraryFileName);
    FSOUND_SetOutput(kOutputSilent);
    FSOUND_Init(44100, 1, kInitKeepPlaying);
    UpdatePlaylist(state, nullptr);
    state.MainPlaylist->SaveToFile(LibraryFileName);
    SaveLibraryBuild(ConfigFileName, state.MainPlaylistBuild->titleTemplate,
                     state.MainPlaylistBuild->reader);
    FSOUND_Close();
    const bool found = state.MainPlaylist->Count() == files;
    state.CurItem = nullptr;
    state.MainPlaylist.reset();
    return found;
}

} // namespace zarnu::bench
