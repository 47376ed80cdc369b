#pragma once

// The library file a window benchmark starts from, made in the working
// folder as `zarnu-tool rebuild` makes it: load, rebuild, save, record.

#include "common/Globals.h"
#include "common/LoadSave.h"
#include "sound/Sound.h"
#include "update/Update.h"

#include <cstdint>
#include <memory>

namespace zarnu::bench {

// Whether the rebuild found `files` titles.
inline bool WriteStoredLibrary(std::int32_t files) {
    InitGlobals(ProgramState());
    LoadSettings(ProgramState());
    ProgramState().MainPlaylist = std::make_unique<TPlaylist>();
    ProgramState().MainPlaylist->LoadFromFile(LibraryFileName);
    FSOUND_SetOutput(kOutputSilent);
    FSOUND_Init(44100, 1, kInitKeepPlaying);
    UpdatePlaylist(ProgramState(), nullptr);
    ProgramState().MainPlaylist->SaveToFile(LibraryFileName);
    SaveLibraryBuild(ConfigFileName, ProgramState().MainPlaylistBuild->titleTemplate,
                     ProgramState().MainPlaylistBuild->reader);
    FSOUND_Close();
    const bool found = ProgramState().MainPlaylist->Count() == files;
    ProgramState().CurItem = nullptr;
    ProgramState().MainPlaylist.reset();
    return found;
}

} // namespace zarnu::bench
