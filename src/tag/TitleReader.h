#pragma once

#include "tag/FileBytes.h"
#include "tag/TitleTags.h"

#include <string>

namespace zarnu::tag {

// Reads the length and the tag fields of an Ogg, FLAC, MP4, AIFF, WAV or ASF
// file, told by its first bytes, in one pass over its headers; `recognised`
// is false for any other file (MPEG audio), which other readers take.
TitleTags ReadTitleTags(FileBytes& file);
// The same for the regular file at `path`; nothing recognised when it cannot be opened.
TitleTags ReadTitleTags(const std::string& path);

} // namespace zarnu::tag
