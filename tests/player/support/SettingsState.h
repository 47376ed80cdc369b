// Known settings, folder lists and playback state for the settings dialog's
// tests, with a small library whose titles the tests can make current.
#pragma once

#include "common/Globals.h"
#include "library/Playlist.h"

#include <memory>
#include <string>

namespace zarnu::test {

inline void UseSettings() {
    InitGlobals();
    IncludeDirs = {"/music/a", "/music/b"};
    ExcludeDirs = {"/music/a/skip"};
    TitleTemplate = "$artist - $title";
    MaxVotings = 3;
    Fadeout = 1;
    SoundDevice = "stored device";
    SoundRate = 22050;
    SoundOutput = -1;
}

inline void UseTitles(int count) {
    auto list = std::make_unique<TPlaylist>();
    for (int i = 0; i < count; ++i) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = "/music/a/" + std::to_string(i) + ".mp3";
        item.Title = "Title " + std::to_string(i);
        UpdateItemTexts(item);
        list->AddItem(item);
    }
    CurItem = nullptr;
    MainPlaylist = std::move(list);
}

inline void DropTitles() {
    CurItem = nullptr;
    MainPlaylist.reset();
}

} // namespace zarnu::test
