#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zarnu::tag {

// Reads up to `size` bytes at `offset` into `out`; returns how many were read.
using ReadAtFunction =
    std::function<std::size_t(std::int64_t offset, std::uint8_t* out, std::size_t size)>;

// Artist, title, album, track, year, genre, comment: the order of the title template.
using Id3v2Slots = std::array<std::string, 7>;

// What the ID3v2 tags at the start of a file say about its seven slots.
struct Id3v2Start {
    bool present = false;        // the file begins with an ID3v2 tag
    std::int64_t audioStart = 0; // behind every tag in a row there, footers included
    // The first non-empty text of each slot's frames (TIT2, TPE1, TALB, TRCK,
    // TYER/TDRC, TCON, COMM and their 2.2 names), UTF-8, from the first tag
    // that has one: a later tag in the row fills what the ones before left
    // empty. The genre stays as stored, "(17)" included.
    Id3v2Slots slots;
};

// Reads the tags of versions 2.2, 2.3 and 2.4 frame by frame, from a file of
// `size` bytes: a frame of no slot (a picture, say) is passed over by its
// size, so it costs no read, unless the whole tag is unsynchronised (2.2,
// 2.3), where the bytes must be read to be counted. A slot frame is read up
// to its first 64 KiB; a zlib-compressed one is inflated up to that size.
// Encrypted frames are passed over. A damaged tag (a frame cut by the end of
// the tag or of the file) gives no values. A 2.4 frame size is read syncsafe
// unless that lands inside a frame where the plain reading lands on the
// next one, as in the tags of taggers that write 2.3 sizes into 2.4 tags.
Id3v2Start ReadId3v2Start(const ReadAtFunction& read, std::int64_t size);

// The text of a text frame's content (its encoding byte first), up to the
// first terminator: Latin-1, UTF-16 with byte order mark (little-endian
// without one), UTF-16BE or UTF-8.
std::string Id3v2FrameText(std::string_view content);
// The text of a comment frame's content (encoding, language, description, text).
std::string Id3v2CommentText(std::string_view content);
// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::string RemoveUnsynchronisation(std::string_view bytes);

} // namespace zarnu::tag
