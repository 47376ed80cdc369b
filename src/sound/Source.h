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
struct Source {
    std::string path;
    std::shared_ptr<const FileReader> file;
    std::shared_ptr<const MpegLayout> mpeg; // null: decoded through FFmpeg's demuxers
    int sampleRate = 0;
    int channels = 0;
    std::int64_t lengthMs = 0;
    std::vector<TagField> tags;
};

// nullptr for a file that is missing, unreadable, no regular file, or holds no decodable audio.
std::unique_ptr<Source> OpenSource(const char* path);

} // namespace zarnu::sound
