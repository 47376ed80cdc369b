#pragma once

#include "tag/Id3v2Reader.h"

#include <cstdint>
#include <string>

namespace zarnu {

struct TMpegInfo {
    std::uint8_t Header[4] = {0, 0, 0, 0};
    bool Valid = false;
    std::uint8_t Version = 0;
    std::uint8_t Layer = 0;
    bool Protected = false;
    std::uint16_t Bitrate = 0;
    std::uint16_t SampleRate = 0;
    std::uint8_t PaddingBit = 0;
    std::uint8_t Private = 0;
    std::uint8_t ChannelMode = 0;
    std::uint8_t IntensityStereo = 0;
    std::uint8_t MSStereo = 0;
    std::uint8_t RightsBit = 0;
    std::uint8_t OriginalBit = 0;
    std::uint8_t Emphasis = 0;
    std::uint16_t FrameLength = 0;
    std::int32_t FileSize = 0;
    std::int32_t Duration = 0;
    // Whether Duration holds an estimate from this header. A valid header
    // with sampling-rate index 3 (0 Hz) or the forbidden bit-rate index 15
    // gets FrameLength 0 and no duration; so does an estimate outside
    // 0 .. 2^31-1 ms (free format on a large file).
    bool HasDuration = false;
};

// Texts are UTF-8, converted from code page 1252 after cutting to the field size.
struct TID3v1Tag {
    bool Present = false;
    std::string Title, Artist, Album, Year, Comment;
    std::uint8_t Track = 0;
    std::uint8_t Genre = 0;
};

// Reads the first 4 and the last 128 bytes of a file (two reads, nothing
// else). True when the file was opened and read; false, with Valid and
// Present false and nothing else changed, for a file that cannot be opened,
// is no regular file (a folder), or fails to read. A file of 128 bytes or
// less has no tag. FileSize saturates at 2^31-1 for larger files.
//
// A file that begins with ID3v2 tags is read further: their slot frames go
// into id3v2 (when given), and the header is the one right behind the tags.
// When that frame is an info frame with a frame count, Duration is the
// title's exact length from it and FileSize the bytes from the frame on;
// otherwise Duration is the estimate over those bytes, less an ID3v1 tag.
bool ReadMpegFile(const std::string& fileName, TMpegInfo& info, TID3v1Tag& tag,
                  tag::Id3v2Start* id3v2 = nullptr);
// Decodes the header bytes; the duration is derived from info.FileSize, which
// must be set first. With an invalid sync only the header fields change.
void DecodeMpegHeader(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                      TMpegInfo& info);
// Decodes one ID3v1(.1) block of 128 bytes; every field is filled, whether or
// not the block begins with "TAG".
void ParseID3v1(const std::uint8_t* block128, TID3v1Tag& tag);

} // namespace zarnu
