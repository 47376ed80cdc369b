#pragma once

#include "tag/TagFields.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarnu::tag {
class FileReader;
struct MpegLayout;
} // namespace zarnu::tag

namespace zarnu::sound {

// One logical stream of a chained Ogg file, decoded on its own.
struct OggLink {
    std::shared_ptr<const tag::FileReader> file; // the stream's bytes alone
    int sampleRate = 0;
    std::int64_t startMs = 0; // where it begins in the title
    std::int64_t lengthMs = 0;
};

// What opening a file found out: how to decode it, its exact length and its tags.
// Nothing of the decoder is set up yet; playback does that when it first needs it.
struct Source {
    std::string path;
    std::shared_ptr<const tag::FileReader> file; // the opened file
    std::shared_ptr<const tag::MpegLayout> mpeg; // null: decoded through FFmpeg's demuxers
    const char* demuxer = nullptr; // the demuxer the file's first bytes call for; null: probe
    int sampleRate = 0;
    int channels = 0;
    std::int64_t lengthMs = 0;
    // The streams of a chained Ogg file, one after another, each at its own
    // rate and channel count; empty for any other file. The length is theirs together.
    std::vector<OggLink> links;
    std::vector<tag::TagField> tags;
    tag::Container container = tag::Container::Other; // where the tags were read from
};

// Opens the file at `path`. Throws, with the reason in the system's or FFmpeg's
// words: std::system_error for a file that is missing, unreadable or no
// regular file, ffmpeg::Error for one that holds no decodable audio.
std::unique_ptr<Source> OpenSource(const char* path);

} // namespace zarnu::sound
