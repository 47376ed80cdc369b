#include "tag/Id3v2Fields.h"

#include "tag/Id3v2Reader.h"
#include "tag/TitleTags.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zarnu::tag {

namespace {

// A picture frame's head (encoding, type, MIME type, description) is read up to this far.
constexpr std::size_t kPictureHead = 1024;

std::uint32_t FrameSize(const std::uint8_t* b, int version) {
    if (version == 2)
        return (std::uint32_t{b[0]} << 16) | (std::uint32_t{b[1]} << 8) | b[2];
    if (version == 4)
        return (std::uint32_t{b[0] & 0x7Fu} << 21) | (std::uint32_t{b[1] & 0x7Fu} << 14) |
               (std::uint32_t{b[2] & 0x7Fu} << 7) | (b[3] & 0x7Fu);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

// Where the text behind `at` ends, its terminator included (two zero bytes
// on a 16-bit boundary in UTF-16); npos when it does not end in `head`.
std::size_t TextEnd(const std::uint8_t* head, std::size_t size, std::size_t at, bool wide) {
    for (std::size_t i = at; wide ? i + 1 < size : i < size; i += wide ? 2 : 1)
        if (head[i] == 0 && (!wide || head[i + 1] == 0))
            return i + (wide ? 2 : 1);
    return std::string::npos;
}

// One line for each picture frame (APIC, PIC in 2.2) of the tag, naming its
// MIME type and its size; the frames are passed over by their sizes. A tag
// unsynchronised as a whole (2.2, 2.3) is not walked: its sizes count the
// stored bytes, not the picture's.
void AddPictures(FileBytes& file, std::int64_t start, std::int64_t size,
                 std::vector<TagField>& out) {
    const std::uint8_t* h = size >= 10 ? file.At(start, 10) : nullptr;
    if (h == nullptr || std::memcmp(h, "ID3", 3) != 0)
        return;
    const int version = h[3];
    const std::uint8_t flags = h[5];
    if (version < 2 || version > 4 || ((flags & 0x80) && version < 4) ||
        (version == 2 && (flags & 0x40)))
        return;
    const std::int64_t end = std::min<std::int64_t>(size, 10 + FrameSize(h + 6, 4));
    std::int64_t at = 10;
    if (version >= 3 && (flags & 0x40)) { // the extended header
        const std::uint8_t* e = file.At(start + at, 4);
        if (e == nullptr)
            return;
        at += version == 4 ? FrameSize(e, 4) : 4 + FrameSize(e, 3);
    }
    const std::int64_t headerSize = version == 2 ? 6 : 10;
    for (int frames = 0; end - at >= headerSize && frames < 4096; ++frames) {
        const std::uint8_t* f = file.At(start + at, static_cast<std::size_t>(headerSize));
        if (f == nullptr || f[0] == 0)
            return; // padding
        const std::uint32_t frameSize = FrameSize(f + (version == 2 ? 3 : 4), version);
        const bool picture =
            version == 2 ? std::memcmp(f, "PIC", 3) == 0 : std::memcmp(f, "APIC", 4) == 0;
        // Compressed or encrypted frames (2.3: 0xC0, 2.4: 0x0C) keep their secrets.
        const bool plain = version == 2 || (f[9] & (version == 3 ? 0xC0 : 0x0C)) == 0;
        at += headerSize;
        if (frameSize > end - at)
            return;
        if (picture && plain && frameSize > 0) {
            const std::size_t length = std::min<std::size_t>(frameSize, kPictureHead);
            const std::uint8_t* p = file.At(start + at, length);
            if (p == nullptr)
                return;
            const bool wide = p[0] == 1 || p[0] == 2;
            std::string mime;
            std::size_t typeAt = 0;
            if (version == 2) { // a three-letter image format
                if (length >= 4)
                    mime = std::string(reinterpret_cast<const char*>(p + 1), 3) == "PNG"
                               ? "image/png"
                               : "image/jpeg";
                typeAt = 4;
            } else if (const std::size_t mimeEnd = TextEnd(p, length, 1, false);
                       mimeEnd != std::string::npos) {
                for (std::size_t i = 1; i + 1 < mimeEnd;
                     ++i) // plain ASCII, else it would not print
                    if (p[i] >= 0x20 && p[i] < 0x7F)
                        mime += static_cast<char>(p[i]);
                typeAt = mimeEnd;
            }
            const std::size_t dataAt =
                typeAt != 0 && typeAt < length ? TextEnd(p, length, typeAt + 1, wide) : length;
            const std::int64_t bytes = dataAt == std::string::npos || dataAt > frameSize
                                           ? frameSize
                                           : frameSize - static_cast<std::int64_t>(dataAt);
            out.push_back({kTagId3v2, version == 2 ? "PIC" : "APIC", PictureText(mime, bytes)});
        }
        at += frameSize;
    }
}

} // namespace

void AddId3v2Fields(FileBytes& file, std::int64_t start, std::int64_t size,
                    std::vector<TagField>& out) {
    const ReadAtFunction read = [&file, start, size](std::int64_t offset, std::uint8_t* to,
                                                     std::size_t count) -> std::size_t {
        if (offset < 0 || offset >= size)
            return 0;
        count = static_cast<std::size_t>(std::min(static_cast<std::int64_t>(count), size - offset));
        const std::uint8_t* bytes = file.At(start + offset, count);
        if (bytes == nullptr)
            return 0;
        std::memcpy(to, bytes, count);
        return count;
    };
    const Id3v2Start tag = ReadId3v2Start(read, size);
    // Slots in the template's order: artist, title, album, track, year, genre, comment.
    static constexpr std::pair<std::size_t, const char*> kOrder[] = {
        {1, "TITLE"}, {0, "ARTIST"}, {2, "ALBUM"},   {3, "TRACK"},
        {4, "YEAR"},  {5, "GENRE"},  {6, "COMMENT"},
    };
    for (const auto& [slot, name] : kOrder)
        if (!tag.slots[slot].empty())
            out.push_back({kTagId3v2, name, tag.slots[slot]});
    AddPictures(file, start, size, out);
}

} // namespace zarnu::tag
