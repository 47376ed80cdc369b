#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zarnu {

class TPlaylist;

// Lower case for the search: only the letters A to Z change; every other byte,
// umlauts and all UTF-8 sequences included, stays as it is.
std::string LowerAsciiAZ(std::string_view text);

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

// The same over MainPlaylist and ViewOrder.
FindResult FindFrom(std::int32_t startRow, std::string_view searchText);

} // namespace zarnu
