#pragma once

#include <cstdint>
#include <vector>

namespace zarnu::tag {

class FileReader;

// The bytes of one logical stream of an Ogg file that holds several one
// after another (a chained file, as stream recorders and some encoders write).
struct OggLinkBytes {
    std::int64_t start = 0; // offset of its first page
    std::int64_t size = 0;
};

// The logical streams of a chained Ogg file, in file order; empty for a file
// of one stream (or of several multiplexed side by side). Walks the headers of
// all pages: a stream that begins after pages of audio begins a new link,
// whatever its serial number (concatenated files often share theirs).
std::vector<OggLinkBytes> FindOggChain(const FileReader& file);

} // namespace zarnu::tag
