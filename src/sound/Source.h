#pragma once

#include "sound/TagFields.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarnu::sound {

class FileReader;
struct MpegLayout;

// What opening a file found out: how to decode it, its exact length and its tags.
// Nothing of the decoder is set up yet; playback does that when it first needs it.
struct Source {
    std::string path;
    std::shared_ptr<const FileReader>
        file; // the opened file, unless FFmpeg probes and opens it itself
    std::shared_ptr<const MpegLayout> mpeg; // null: decoded through FFmpeg's demuxers
    const char* demuxer = nullptr; // the demuxer the file's first bytes call for; null: probe
    int sampleRate = 0;
    int channels = 0;
    std::int64_t lengthMs = 0;
    std::vector<TagField> tags;
};

// nullptr for a file that is missing, unreadable, no regular file, or holds no decodable audio.
std::unique_ptr<Source> OpenSource(const char* path);

} // namespace zarnu::sound
