#include "tag/OggReader.h"

#include "tag/ByteOrder.h"
#include "tag/FlacReader.h"
#include "tag/TagFields.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zarnu::tag {

namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::uint8_t kFirstPage = 0x02;
constexpr std::uint64_t kNoGranule = ~std::uint64_t{0};
// The last page is looked for in the file's last bytes first, then in the
// largest span a page can take.
constexpr std::size_t kTailGuess = std::size_t{8} * 1024;
constexpr std::size_t kMaxPage = kPageHeader + 255 + std::size_t{255} * 255;
// Pages walked for the header packets before they count as missing.
constexpr int kMaxHeaderPages = 4096;

struct Page {
    std::int64_t at = 0;
    bool first = false;
    std::uint64_t granule = kNoGranule;
    std::uint32_t serial = 0;
    std::size_t segments = 0;
    std::int64_t size = 0; // header, lacing and data
};

std::optional<Page> PageAt(FileBytes& file, std::int64_t at) {
    const std::uint8_t* h = file.At(at, kPageHeader);
    if (h == nullptr || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0)
        return std::nullopt;
    Page page;
    page.at = at;
    page.first = (h[5] & kFirstPage) != 0;
    page.granule = Little64(h + 6);
    page.serial = Little32(h + 14);
    page.segments = h[26];
    const std::uint8_t* lacing =
        file.At(at + static_cast<std::int64_t>(kPageHeader), page.segments);
    if (lacing == nullptr)
        return std::nullopt;
    page.size = static_cast<std::int64_t>(kPageHeader + page.segments);
    for (std::size_t i = 0; i < page.segments; ++i)
        page.size += lacing[i];
    if (page.size > file.Size() - at)
        return std::nullopt;
    return page;
}

// The first two packets of the stream whose first page is at `at`: its
// codec header and its comments.
struct HeaderPackets {
    std::string id;
    std::string comments;
};

std::optional<HeaderPackets> ReadHeaderPackets(FileBytes& file, std::int64_t at) {
    HeaderPackets packets;
    std::optional<Page> page = PageAt(file, at);
    if (!page)
        return std::nullopt;
    const std::uint32_t serial = page->serial;
    std::string* packet = &packets.id;
    for (int pages = 0; page && pages < kMaxHeaderPages; ++pages) {
        if (page->serial == serial) {
            const std::uint8_t* lacing =
                file.At(page->at + static_cast<std::int64_t>(kPageHeader), page->segments);
            if (lacing == nullptr)
                return std::nullopt;
            const std::string sizes(reinterpret_cast<const char*>(lacing), page->segments);
            std::int64_t data = page->at + static_cast<std::int64_t>(kPageHeader + page->segments);
            for (const char c : sizes) {
                const auto size = static_cast<std::uint8_t>(c);
                const std::uint8_t* bytes = file.At(data, size);
                if (bytes == nullptr || packet->size() + size > FileBytes::kMaxSpan)
                    return std::nullopt;
                packet->append(reinterpret_cast<const char*>(bytes), size);
                data += size;
                if (size < 255) { // the packet ends here
                    if (packet == &packets.comments)
                        return packets;
                    packet = &packets.comments;
                }
            }
        }
        page = PageAt(file, page->at + page->size);
    }
    return std::nullopt;
}

struct Codec {
    std::int64_t rate = 0;
    std::int64_t preSkip = 0;
    std::size_t commentStart = 0; // behind the comment packet's signature
    bool known = false;
};

Codec CodecOf(const std::string& id, const std::string& comments) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(id.data());
    const std::string_view head(id);
    Codec codec;
    if (head.substr(0, 7) == std::string_view("\x01vorbis", 7) && id.size() >= 16 &&
        std::string_view(comments).substr(0, 7) == std::string_view("\x03vorbis", 7)) {
        codec = {Little32(p + 12), 0, 7, true};
    } else if (head.substr(0, 8) == "OpusHead" && id.size() >= 19 &&
               std::string_view(comments).substr(0, 8) == "OpusTags") {
        codec = {48000, Little16(p + 10), 8, true};
    } else if (head.substr(0, 5) == "\x7f"
                                    "FLAC" &&
               id.size() >= 13 + 4 + 34 && head.substr(9, 4) == "fLaC") {
        const std::optional<StreamInfo> info = ParseStreamInfo(p + 13 + 4);
        // The comment packet is a metadata block: its header is four bytes.
        if (info && !comments.empty() && (comments[0] & 0x7F) == 4)
            codec = {info->sampleRate, 0, 4, true};
    } else if (head.substr(0, 8) == "Speex   " && id.size() >= 40) {
        codec = {Little32(p + 36), 0, 0, true};
    }
    return codec;
}

// The last page of the file that carries a granule position (of the stream
// `serial` when given).
std::optional<Page> LastPage(FileBytes& file, std::optional<std::uint32_t> serial) {
    const std::int64_t from = 0;
    for (const std::size_t span : {kTailGuess, kMaxPage + kPageHeader}) {
        const std::int64_t start = std::max(from, file.Size() - static_cast<std::int64_t>(span));
        const std::size_t size = static_cast<std::size_t>(file.Size() - start);
        const std::uint8_t* tail = file.At(start, size);
        if (tail == nullptr)
            return std::nullopt;
        // Copied: PageAt moves the window the tail points into.
        const std::string bytes(reinterpret_cast<const char*>(tail), size);
        const std::string_view view(bytes);
        for (std::size_t i = view.size(); i > 0 && (i = view.rfind("OggS", i - 1)) != view.npos;) {
            const std::optional<Page> page = PageAt(file, start + static_cast<std::int64_t>(i));
            if (page && page->granule != kNoGranule && (!serial || page->serial == *serial))
                return page;
        }
        if (start == from)
            break;
    }
    return std::nullopt;
}

// The length of a stream of `codec` whose last page is `last`.
std::int64_t LinkLengthMs(const Codec& codec, const Page& last) {
    if (last.granule > static_cast<std::uint64_t>(INT64_MAX))
        return -1;
    return LengthMsOf(static_cast<std::int64_t>(last.granule) - codec.preSkip, codec.rate);
}

// The first pages of the streams one after another: a stream that begins
// after pages of audio begins a new link, whatever its serial number.
std::vector<Page> LinkStarts(FileBytes& file) {
    std::vector<Page> starts;
    bool audioSeen = false;
    for (std::optional<Page> page = PageAt(file, 0); page;
         page = PageAt(file, page->at + page->size)) {
        if (page->first && (starts.empty() || audioSeen)) {
            starts.push_back(*page);
            audioSeen = false;
        }
        audioSeen = audioSeen || !page->first;
    }
    return starts;
}

// The length of a chain: each link's from its own header and last page
// (the last before the next link's first); links that cannot be read add nothing.
std::int64_t ChainLengthMs(FileBytes& file, const std::vector<Page>& starts) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::int64_t end = i + 1 < starts.size() ? starts[i + 1].at : file.Size();
        const std::optional<HeaderPackets> packets = ReadHeaderPackets(file, starts[i].at);
        const Codec codec = packets ? CodecOf(packets->id, packets->comments) : Codec{};
        std::optional<Page> last;
        for (std::optional<Page> page = PageAt(file, starts[i].at); page && page->at < end;
             page = PageAt(file, page->at + page->size))
            if (page->granule != kNoGranule && page->serial == starts[i].serial)
                last = page;
        const std::int64_t ms = codec.known && last ? LinkLengthMs(codec, *last) : -1;
        if (ms > 0 && ms <= INT32_MAX - total)
            total += ms;
    }
    return total > 0 ? total : -1;
}

} // namespace

TitleTags ReadOgg(FileBytes& file) {
    TitleTags tags;
    const std::optional<Page> first = PageAt(file, 0);
    if (!first || !first->first)
        return tags;
    tags.recognised = true;
    const std::optional<HeaderPackets> packets = ReadHeaderPackets(file, 0);
    if (!packets)
        return tags;
    const Codec codec = CodecOf(packets->id, packets->comments);
    if (!codec.known)
        return tags;
    // A comment packet shorter than its own signature holds no comments.
    if (codec.commentStart <= packets->comments.size())
        tags.fields =
            ParseVorbisComments(std::string_view(packets->comments).substr(codec.commentStart));
    const std::optional<Page> last = LastPage(file, std::nullopt);
    if (!last)
        return tags;
    if (last->serial == first->serial) {
        tags.lengthMs = LinkLengthMs(codec, *last);
        return tags;
    }
    // Streams multiplexed side by side are no chain: the last one's length counts.
    const std::vector<Page> starts = LinkStarts(file);
    if (starts.size() >= 2) {
        tags.lengthMs = ChainLengthMs(file, starts);
    } else if (const std::optional<Page> own = LastPage(file, first->serial)) {
        tags.lengthMs = LinkLengthMs(codec, *own);
    }
    return tags;
}

} // namespace zarnu::tag
