#include "common/JukeboxState.h"

#include "library/DisplayOrder.h"

namespace zarnu {

void InitGlobals(JukeboxState& state) {
    // CurItem points into the library, so it goes before the library does.
    state.CurItem = nullptr;
    state.MainPlaylist.reset();
    state.MainPlaylistBuild.reset();
    state.IncludeDirs.clear();
    state.ExcludeDirs.clear();
    state.CurStream = 0;
    state.CurChannel = 0;
    state.CurLength = 0;
    state.VoteCount = 0;
    state.Paused = false;
    state.PausePos = 0;
}

void SetSortOrder(JukeboxState& state, std::uint8_t order) {
    state.SortOrder = order;
    if (state.MainPlaylist)
        state.ViewOrder = BuildDisplayOrder(*state.MainPlaylist, order);
    else
        state.ViewOrder.clear();
}

} // namespace zarnu
