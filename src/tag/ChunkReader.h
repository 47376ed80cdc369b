#pragma once

#include "tag/FileBytes.h"
#include "tag/TitleTags.h"

namespace zarnu::tag {

// A WAV file (RIFF WAVE): the length from "fmt " and the data chunk's size
// (PCM, whole in the file), the fields from its ID3v2 chunk ("id3 " or
// "ID3 ") and its LIST INFO chunk, walking the chunk list only.
TitleTags ReadWav(FileBytes& file);

// An AIFF or AIFF-C file: the length from COMM's sample frames and rate, the
// fields from its ID3v2 chunk ("ID3 ").
TitleTags ReadAiff(FileBytes& file);

} // namespace zarnu::tag
