#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu::tag {

class FileReader;

// Where a field was read; the sound library reports these codes as its tag kinds.
inline constexpr int kTagVorbis = 0;
inline constexpr int kTagId3v1 = 1;
inline constexpr int kTagId3v2 = 2;
inline constexpr int kTagOther = 4; // APE, RIFF INFO, ...
inline constexpr int kTagAsf = 5;
inline constexpr int kTagMp4 = 6; // the items of an MP4 file's ilst

// One tag field as the stream reports it; name and value are UTF-8 without zero bytes.
struct TagField {
    int kind = 0; // kTagVorbis, kTagId3v1, kTagId3v2, kTagOther, kTagAsf, kTagMp4
    std::string name;
    std::string value;
};

enum class Container { Mpeg, Ogg, Asf, Wav, Flac, Mp4, Aiff, Other };

// The tag fields of an MPEG or WAV file, read with TagLib (the title
// readers, TitleReader.h, read the others). Order: the container's own tag
// first (ID3v2 frames), in the order TagLib gives them;
// then the ID3v1 tag; then the APE tag, then RIFF INFO. `file` is the opened
// file at `path`.
std::vector<TagField> ReadTagFields(const FileReader& file, const char* path, Container container);

// An ID3v1 block (128 bytes, beginning "TAG"): TITLE, ARTIST, ALBUM, YEAR,
// COMMENT, TRACK (ID3v1.1 only) and GENRE (the code in decimal). Fields that are
// empty or blank, and a genre of 255 (none), are left out so that they do not blank the
// values of other tags.
std::vector<TagField> ParseId3v1(const std::uint8_t* block);

// The comments of a Vorbis comment block (behind the packet's signature), in
// their stored order, names in capitals. A picture (METADATA_BLOCK_PICTURE,
// COVERART) gives its kind and size as PictureText does instead of its bytes.
std::vector<TagField> ParseVorbisComments(std::string_view block);

} // namespace zarnu::tag
