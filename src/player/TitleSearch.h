#pragma once

#include "player/TitleFolds.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zarnu {

class TPlaylist;
struct JukeboxState;

struct FindResult {
    enum class Kind {
        EmptyLibrary, // no titles: nothing happens, no message
        NotFound,     // tell the user that no title matched
        Found,        // select row, focus the list, show its information
    };
    Kind kind = Kind::EmptyLibrary;
    std::int32_t row = -1; // the matching row when found, else -1
};

// Searches the list rows after startRow (-1 for none, also for a row that does
// not exist) in display order, wrapping round to the row before startRow; the
// start row itself is not tested. A row matches when its title contains the
// search text, both case folded over the whole of Unicode ("über" finds
// "ÜBER"; "ß" stays apart from "ss"). An empty search text occurs nowhere.
FindResult FindFrom(const TPlaylist& list, std::span<const std::int32_t> viewOrder,
                    std::int32_t startRow, std::string_view searchText);

// The same over titles folded before.
FindResult FindFrom(const TitleFolds& folds, std::span<const std::int32_t> viewOrder,
                    std::int32_t startRow, std::string_view searchText);

// The same over MainPlaylist (folded once per version of its titles) and ViewOrder.
FindResult FindFrom(const JukeboxState& state, std::int32_t startRow, std::string_view searchText);

} // namespace zarnu
