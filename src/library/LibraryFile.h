#pragma once

#include "library/PlaylistItem.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu {

// The library file: little-endian 32-bit words, the number of titles, then
// one entry per title (Left, Right, FileName, FileTime, FileSize, Title,
// Length, Rating, Plays). A string takes its bytes and at least one zero byte,
// padded to whole words.

// The whole file for the titles of all ranges, one after the other. A string
// is cut at a zero byte inside it, so that the reader stays in step.
std::string AssembleLibraryFile(std::initializer_list<std::span<const TPlaylistItem>> ranges);

struct EntryLinks {
    std::int32_t Left = -1;
    std::int32_t Right = -1;
};

// The same, with the Left/Right of entry k (counted over all ranges) taken
// from links[k] instead of the record, where links has an element k.
std::string AssembleLibraryFile(std::initializer_list<std::span<const TPlaylistItem>> ranges,
                                std::span<const EntryLinks> links);

struct ParsedLibrary {
    std::vector<TPlaylistItem> records; // Index -1, texts updated
    // The count word does not match the entries, or the data ends inside an entry.
    bool damaged = false;
};

// Reads the complete entries, never past the data. The count is a hint only:
// a damaged count word must not cost the entries after it, so the reading
// goes on while whole entries follow and ends at the first one cut short.
// The links are taken as they stand.
ParsedLibrary ParseLibraryFile(std::string_view data);

} // namespace zarnu
