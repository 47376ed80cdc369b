/*
 * Holds what is read from an MPEG audio file in two plain records, one for frame header values and
 * one for an ID3v1 tag, which the functions fill through reference parameters.
 */
#pragma once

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
    // Signed 32 bits, so the largest size that fits is 2147483647 bytes.
    std::int32_t FileSize = 0;
    std::int32_t Duration = 0;
    bool HasDuration = false; // false when no duration could be derived
};

// Texts are UTF-8, converted from code page 1252 after cutting to the field size.
struct TID3v1Tag {
    bool Present = false;
    std::string Title, Artist, Album, Year, Comment;
    std::uint8_t Track = 0;
    // 0 is itself a genre code in ID3v1 (Blues), so it does not mark a missing genre.
    std::uint8_t Genre = 0;
};

bool ReadMpegFile(const std::string& fileName, TMpegInfo& info, TID3v1Tag& tag);
void DecodeMpegHeader(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                      TMpegInfo& info);
void ParseID3v1(const std::uint8_t* block128, TID3v1Tag& tag);

} // namespace zarnu
