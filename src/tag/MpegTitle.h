#pragma once

#include "tag/Id3v2Reader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zarnu::tag {

class FileReader;

// What an MPEG audio file says of its title and length, read the same way for
// the library's scan, a click on its row and its start.
struct MpegTitle {
    // Artist, title, album, track, year, genre, comment: the ID3v2 tags' values
    // (every tag at the start in a row), replaced by those of the ID3v1 tag
    // that are not blank, then by those of an APE tag. The genre stays as
    // stored ("(17)", or the ID3v1 code in decimal); when some slot is filled
    // and no tag names a genre, an ID3v1 tag's code (255: none) stands there.
    Id3v2Slots slots;
    bool anySlot = false;
    // EstimateMpegLengthMs's length; nothing without MPEG audio.
    std::optional<std::int64_t> lengthMs;
};

MpegTitle ReadMpegTitle(const FileReader& file);

// The first value of each slot key of an APE tag (version 1 or 2) that ends
// `tail`, the bytes before an ID3v1 tag or the end of the file: keys "Artist",
// "Title", "Album", "Track", "Year", "Genre", "Comment" in any letter case.
// Binary items are passed over; empty slots when there is no such tag.
Id3v2Slots ReadApeSlots(const FileReader& file, std::int64_t tailEnd);

} // namespace zarnu::tag
