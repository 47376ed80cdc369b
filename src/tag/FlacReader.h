#pragma once

#include "tag/FileBytes.h"
#include "tag/TitleTags.h"

#include <cstdint>
#include <optional>

namespace zarnu::tag {

// The sample rate and sample count of a FLAC STREAMINFO block's 34 bytes;
// nothing when the rate is 0.
struct StreamInfo {
    int sampleRate = 0;
    std::int64_t samples = 0; // 0: not known
};
std::optional<StreamInfo> ParseStreamInfo(const std::uint8_t* block34);

// Reads the metadata blocks of a FLAC file behind its "fLaC" at `start`:
// STREAMINFO's rate and sample count, the Vorbis comment block's fields, and
// each picture as one field naming its type and size (passed over by its size).
void ReadFlacBlocks(FileBytes& file, std::int64_t start, TitleTags& tags);

// A native FLAC file, which may begin with ID3v2 tags (skipped by their sizes).
TitleTags ReadFlac(FileBytes& file);

// The offset behind the ID3v2 tags a file begins with (0 when none), each
// footer included; stops at the end of the file.
std::int64_t SkipId3v2Tags(FileBytes& file);

} // namespace zarnu::tag
