// A small MainPlaylist for the title list's tests, with ViewOrder in library order.
#pragma once

#include "common/JukeboxState.h"
#include "library/Playlist.h"

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace zarnu::test {

// One row for UseLibrary. The length is in milliseconds, so the default of 225'000 is 3:45; a test
// names only the fields it cares about.
struct Title {
    std::string title;
    std::int32_t rating = NotRated;
    std::int32_t plays = 0;
    std::int32_t length = 225'000;
};

inline void UseLibrary(JukeboxState& state, const std::vector<Title>& titles) {
    auto list = std::make_unique<TPlaylist>();
    // The position in titles becomes the library index and the file name, so titles[2] is
    // "/music/2.mp3".
    for (std::size_t i = 0; i < titles.size(); ++i) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = "/music/" + std::to_string(i) + ".mp3";
        item.Title = titles[i].title;
        item.Rating = titles[i].rating;
        item.Plays = titles[i].plays;
        item.Length = titles[i].length;
        UpdateItemTexts(item);
        list->AddItem(item);
    }
    // Cleared before the old list is destroyed by the assignment below, so that it cannot be left
    // pointing into it.
    state.CurItem = nullptr;
    state.MainPlaylist = std::move(list);
    state.ViewOrder.resize(titles.size());
    // Three titles give 0, 1, 2: row and library index are the same until a test reorders them.
    std::iota(state.ViewOrder.begin(), state.ViewOrder.end(), 0);
}

inline void DropLibrary(JukeboxState& state) {
    state.CurItem = nullptr;
    state.MainPlaylist.reset();
    state.ViewOrder.clear();
}

} // namespace zarnu::test
