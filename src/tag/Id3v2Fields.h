#pragma once

#include "tag/FileBytes.h"
#include "tag/TagFields.h"

#include <cstdint>
#include <vector>

namespace zarnu::tag {

// Appends the slot fields of the ID3v2 tag at `start` of `file` (`size`
// bytes, as a chunk holds it), kind kTagId3v2, in the order TITLE, ARTIST,
// ALBUM, TRACK, YEAR, GENRE (as stored), COMMENT; empty slots give none.
// Then one field for each picture frame (APIC), naming its type and size.
void AddId3v2Fields(FileBytes& file, std::int64_t start, std::int64_t size,
                    std::vector<TagField>& out);

} // namespace zarnu::tag
