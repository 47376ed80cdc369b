// Known settings, folder lists and playback state for the settings dialog's
// tests, with a small library whose titles the tests can make current.
#pragma once

#include "common/JukeboxState.h"
#include "library/Playlist.h"

#include <memory>
#include <string>

namespace zarnu::test {

inline void UseSettings(JukeboxState& state) {
    InitGlobals(state);
    state.IncludeDirs = {"/music/a", "/music/b"};
    state.ExcludeDirs = {"/music/a/skip"};
    state.TitleTemplate = "$artist - $title";
    state.MaxVotings = 3;
    state.Fadeout = 1;
    state.SoundDevice = "stored device";
    state.SoundRate = 22050;
    state.SoundOutput = -1;
}

inline void UseTitles(JukeboxState& state, int count) {
    auto list = std::make_unique<TPlaylist>();
    for (int i = 0; i < count; ++i) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = "/music/a/" + std::to_string(i) + ".mp3";
        item.Title = "Title " + std::to_string(i);
        UpdateItemTexts(item);
        list->AddItem(item);
    }
    state.CurItem = nullptr;
    state.MainPlaylist = std::move(list);
}

inline void DropTitles(JukeboxState& state) {
    state.CurItem = nullptr;
    state.MainPlaylist.reset();
}

} // namespace zarnu::test
