/*
 * Builds a filled record for tests, its cached texts already matching the given rating, plays and
 * length.
 */
#pragma once

#include "library/PlaylistItem.h"

#include <string>

namespace zarnu::test {

inline TPlaylistItem MakeItem(std::string fileName, std::string title = {},
                              std::int32_t rating = NotRated, std::int32_t plays = 0,
                              std::int32_t length = 0) {
    TPlaylistItem item;
    item.FileName = std::move(fileName);
    item.Title = std::move(title);
    item.Rating = rating;
    item.Plays = plays;
    item.Length = length;
    // Comes last because the texts derive from the fields above.
    UpdateItemTexts(item);
    return item;
}

} // namespace zarnu::test
