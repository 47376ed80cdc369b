#pragma once

#include "library/Playlist.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zarnu {

// Title comparison, character by character: by code page 1252 value with a-z
// folded to A-Z, characters the code page lacks after all others by code
// point; then by length in characters. Negative, 0 or positive.
std::int32_t CompareTitles(std::string_view s, std::string_view t);
// Weight descending, then Plays descending, then title ascending.
std::int32_t CompareByRating(const TPlaylistItem& a, const TPlaylistItem& b);

// The display order for order 0 (by title) or any other value (by rating):
// exactly the order the exchange procedure over positions 0 .. Count-1 gives.
std::vector<std::int32_t> BuildDisplayOrder(const TPlaylist& list, std::uint8_t order);

} // namespace zarnu
