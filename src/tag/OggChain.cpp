/*
 * Walks an Ogg file from offset 0, reading page headers and lacing tables but not the data. PageAt
 * checks a page and works out its full size, which FindOggChain adds to its offset to reach the
 * next. A link's size stays 0 until the next link or the end of the walk closes it.
 */
#include "tag/OggChain.h"

#include "tag/FileReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace zarnu::tag {

namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::uint8_t kFirstPage = 0x02; // beginning of a logical stream

struct Page {
    bool first = false;
    std::int64_t size = 0;
};

// The page at `at`, when a whole one begins there.
std::optional<Page> PageAt(WindowReader& reader, std::int64_t at, std::int64_t fileSize) {
    const std::uint8_t* h = reader.At(at, kPageHeader);
    if (!h || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0)
        return std::nullopt;
    Page page;
    page.first = (h[5] & kFirstPage) != 0;
    const std::size_t segments = h[26];
    const std::uint8_t* lacing = reader.At(at + static_cast<std::int64_t>(kPageHeader), segments);
    if (!lacing)
        return std::nullopt;
    page.size = static_cast<std::int64_t>(kPageHeader + segments);
    // Lacing values 255 and 10 give 27 + 2 + 265 = 294 bytes.
    for (std::size_t i = 0; i < segments; ++i)
        page.size += lacing[i];
    // Refusing a page cut short keeps the walk from passing the file's end.
    if (page.size > fileSize - at)
        return std::nullopt;
    return page;
}

} // namespace

std::vector<OggLinkBytes> FindOggChain(const FileReader& file) {
    WindowReader reader(file, std::size_t{64} * 1024);
    const std::optional<Page> head = PageAt(reader, 0, file.Size());
    if (!head || !head->first)
        return {};

    std::vector<OggLinkBytes> links{{0, 0}};
    bool audioSeen = false; // a page after the first pages of the current link
    std::int64_t at = 0;
    while (at < file.Size()) {
        const std::optional<Page> page = PageAt(reader, at, file.Size());
        if (!page)
            break; // damaged or cut: the last link ends here
        // First pages in a row stay in one link: first, first, data, first gives links at pages 0
        // and 3.
        if (page->first && audioSeen) {
            links.back().size = at - links.back().start;
            links.push_back({at, 0});
            audioSeen = false;
        }
        audioSeen = audioSeen || !page->first;
        at += page->size;
    }
    // After a break, `at` is still the unreadable page's offset, so its bytes are left out.
    links.back().size = at - links.back().start;
    if (links.size() < 2)
        return {};
    return links;
}

} // namespace zarnu::tag
