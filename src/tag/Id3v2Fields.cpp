#include "tag/Id3v2Fields.h"

#include "tag/Id3v2Reader.h"

#include <algorithm>
#include <cstring>

namespace zarnu::tag {

void AddId3v2Fields(FileBytes& file, std::int64_t start, std::int64_t size,
                    std::vector<TagField>& out) {
    const ReadAtFunction read = [&file, start, size](std::int64_t offset, std::uint8_t* to,
                                                     std::size_t count) -> std::size_t {
        if (offset < 0 || offset >= size)
            return 0;
        count = static_cast<std::size_t>(std::min<std::int64_t>(count, size - offset));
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
}

} // namespace zarnu::tag
