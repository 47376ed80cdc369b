#include "tag/Id3v2Reader.h"

#include "tag/Inflate.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace zarnu::tag {

namespace {

constexpr std::size_t kBlock = 4096;
constexpr std::size_t kMaxSlotFrame = std::size_t{64} * 1024;
constexpr std::size_t kCommentSlot = 6;

// Reads through a small cache, so that the header and the text frames of a
// tag usually cost one read of the file.
class CachedBytes {
  public:
    CachedBytes(const ReadAtFunction& read, std::int64_t size) : read_(read), size_(size) {}

    // Copies `size` bytes at `offset`; false when the file ends before.
    bool Get(std::int64_t offset, std::uint8_t* out, std::size_t size) {
        if (offset < 0 || offset > size_ || static_cast<std::int64_t>(size) > size_ - offset)
            return false;
        if (offset < start_ || offset + static_cast<std::int64_t>(size) > start_ + filled_) {
            if (size > kBlock) // a large text frame: straight into place
                return read_(offset, out, size) == size;
            start_ = offset;
            filled_ = static_cast<std::int64_t>(read_(offset, cache_, kBlock));
            if (static_cast<std::int64_t>(size) > filled_)
                return false;
        }
        std::memcpy(out, cache_ + (offset - start_), size);
        return true;
    }

  private:
    const ReadAtFunction& read_;
    std::int64_t size_;
    std::uint8_t cache_[kBlock];
    std::int64_t start_ = 0;
    std::int64_t filled_ = 0;
};

// The body of one tag as its frames see it: with whole-tag
// unsynchronisation, every 0xFF 0x00 in the file stands for 0xFF.
class TagBody {
  public:
    TagBody(CachedBytes& bytes, std::int64_t begin, std::int64_t end, bool unsync)
        : bytes_(bytes), pos_(begin), end_(end), unsync_(unsync) {}

    bool Read(std::uint8_t* out, std::size_t size) {
        if (!unsync_) {
            if (static_cast<std::int64_t>(size) > end_ - pos_ || !bytes_.Get(pos_, out, size))
                return false;
            pos_ += static_cast<std::int64_t>(size);
            return true;
        }
        for (std::size_t i = 0; i < size; ++i)
            if (!NextUnsynchronised(out[i]))
                return false;
        return true;
    }

    bool Skip(std::uint64_t size) {
        if (!unsync_) {
            if (size > static_cast<std::uint64_t>(end_ - pos_))
                return false;
            pos_ += static_cast<std::int64_t>(size);
            return true;
        }
        std::uint8_t ignored = 0;
        for (std::uint64_t i = 0; i < size; ++i)
            if (!NextUnsynchronised(ignored))
                return false;
        return true;
    }

    // An upper bound of the bytes left (exact without unsynchronisation).
    std::uint64_t Left() const { return static_cast<std::uint64_t>(end_ - pos_); }

    // Copies `size` bytes `ahead` bytes behind the position, which stays; only
    // without whole-tag unsynchronisation. False beyond the tag's end.
    bool Peek(std::uint64_t ahead, std::uint8_t* out, std::size_t size) const {
        if (unsync_ || ahead > Left() || size > Left() - ahead)
            return false;
        return bytes_.Get(pos_ + static_cast<std::int64_t>(ahead), out, size);
    }

  private:
    bool NextUnsynchronised(std::uint8_t& out) {
        for (;;) {
            if (pos_ >= end_ || !bytes_.Get(pos_, &out, 1))
                return false;
            ++pos_;
            const bool dropped = afterFF_ && out == 0;
            afterFF_ = out == 0xFF;
            if (!dropped)
                return true;
        }
    }

    CachedBytes& bytes_;
    std::int64_t pos_;
    std::int64_t end_;
    bool unsync_;
    bool afterFF_ = false;
};

std::uint32_t BigEndian(const std::uint8_t* b, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | b[i];
    return value;
}

std::uint32_t SyncSafe(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 21) | (std::uint32_t{b[1]} << 14) | (std::uint32_t{b[2]} << 7) |
           b[3];
}

bool IsSyncSafe(const std::uint8_t* b) {
    return ((b[0] | b[1] | b[2] | b[3]) & 0x80) == 0;
}

struct TagHeader {
    int version = 0;
    std::uint8_t flags = 0;
    std::int64_t total = 0; // header, body and footer
};

std::optional<TagHeader> ParseTagHeader(const std::uint8_t* b) {
    if (std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF || !IsSyncSafe(b + 6))
        return std::nullopt;
    TagHeader header;
    header.version = b[3];
    header.flags = b[5];
    const bool footer = header.version >= 4 && (header.flags & 0x10) != 0;
    header.total = 10 + std::int64_t{SyncSafe(b + 6)} + (footer ? 10 : 0);
    return header;
}

std::optional<std::size_t> SlotOf(std::string_view id) {
    static constexpr std::pair<std::string_view, std::size_t> kFrames[] = {
        {"TPE1", 0}, {"TP1", 0},  {"TIT2", 1}, {"TT2", 1},  {"TALB", 2},
        {"TAL", 2},  {"TRCK", 3}, {"TRK", 3},  {"TYER", 4}, {"TDRC", 4},
        {"TYE", 4},  {"TCON", 5}, {"TCO", 5},  {"COMM", 6}, {"COM", 6},
    };
    for (const auto& [frame, slot] : kFrames)
        if (frame == id)
            return slot;
    return std::nullopt;
}

bool IsFrameIdByte(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One frame header of the tag's version.
struct FrameHeader {
    std::string id;
    std::uint32_t size = 0;
    std::uint32_t plainSize = 0; // the size bytes read without syncsafe coding (2.4)
    bool readable = true;        // not encrypted
    bool compressed = false;     // zlib, behind the prefix
    bool unsync = false;         // this frame's content is unsynchronised (2.4)
    int prefix = 0;              // bytes ahead of the content: size, method, group
};

// nullopt at padding or at bytes that are no frame header.
std::optional<FrameHeader> ParseFrameHeader(const std::uint8_t* b, int version) {
    const int idSize = version == 2 ? 3 : 4;
    for (int i = 0; i < idSize; ++i)
        if (!IsFrameIdByte(b[i]))
            return std::nullopt;
    FrameHeader header;
    header.id.assign(reinterpret_cast<const char*>(b), static_cast<std::size_t>(idSize));
    if (version == 2) {
        header.size = BigEndian(b + 3, 3);
        return header;
    }
    header.plainSize = BigEndian(b + 4, 4);
    // Some taggers write plain sizes into 2.4 tags; those may have high bits set.
    header.size = version >= 4 && IsSyncSafe(b + 4) ? SyncSafe(b + 4) : header.plainSize;
    const std::uint8_t format = b[9];
    if (version == 3) {
        header.compressed = (format & 0x80) != 0;
        header.readable = (format & 0x40) == 0;
        header.prefix = (header.compressed ? 4 : 0) + ((format & 0x20) ? 1 : 0);
    } else {
        header.compressed = (format & 0x08) != 0;
        header.readable = (format & 0x04) == 0;
        header.unsync = (format & 0x02) != 0;
        header.prefix = ((format & 0x40) ? 1 : 0) + ((format & 0x01) ? 4 : 0);
    }
    return header;
}

// Whether `b` (the 4 bytes where the next frame would begin) starts a frame
// or the padding behind the frames.
bool StartsFrameOrPadding(const std::uint8_t* b) {
    if (b[0] == 0)
        return true;
    for (int i = 0; i < 4; ++i)
        if (!IsFrameIdByte(b[i]))
            return false;
    return true;
}

// The size of a 2.4 frame whose header was just read: the syncsafe size, unless
// it lands inside a frame where the plain size lands on the next one, as in the
// tags of taggers that write 2.3 sizes into 2.4 tags.
std::uint32_t Version4FrameSize(const TagBody& body, const FrameHeader& frame) {
    if (frame.plainSize == frame.size)
        return frame.size;
    const auto lands = [&](std::uint32_t size) {
        std::uint8_t next[4];
        return size == body.Left() || (body.Peek(size, next, 4) && StartsFrameOrPadding(next));
    };
    return !lands(frame.size) && lands(frame.plainSize) ? frame.plainSize : frame.size;
}

// Skips the extended header of a 2.3 or 2.4 tag.
bool SkipExtendedHeader(TagBody& body, int version) {
    std::uint8_t b[4];
    if (!body.Read(b, 4))
        return false;
    if (version == 3)
        return body.Skip(BigEndian(b, 4));
    const std::uint32_t size = SyncSafe(b);
    return size >= 4 && body.Skip(size - 4);
}

// False when a frame runs past the end of the tag or of the file: such a tag
// is damaged, and none of its values can be trusted.
bool ReadFrames(CachedBytes& bytes, std::int64_t at, const TagHeader& tag, Id3v2Slots& slots) {
    // A compressed 2.2 tag has no scheme anyone agreed on.
    if (tag.version < 2 || tag.version > 4 || (tag.version == 2 && (tag.flags & 0x40)))
        return true;
    const bool tagUnsync = (tag.flags & 0x80) != 0;
    const std::int64_t bodyEnd = tag.total - (tag.version >= 4 && (tag.flags & 0x10) ? 10 : 0);
    TagBody body(bytes, at + 10, at + bodyEnd, tagUnsync && tag.version < 4);
    if ((tag.flags & 0x40) && tag.version >= 3 && !SkipExtendedHeader(body, tag.version))
        return false;
    const std::size_t headerSize = tag.version == 2 ? 6 : 10;
    std::uint8_t raw[10];
    std::vector<std::uint8_t> content;
    while (body.Left() >= headerSize) {
        if (!body.Read(raw, headerSize))
            return false;
        std::optional<FrameHeader> frame = ParseFrameHeader(raw, tag.version);
        if (!frame)
            return true; // padding, or bytes no tagger wrote as a frame
        if (tag.version >= 4)
            frame->size = Version4FrameSize(body, *frame);
        const std::optional<std::size_t> slot = SlotOf(frame->id);
        if (!slot || !frame->readable || !slots[*slot].empty() ||
            frame->size <= static_cast<std::uint32_t>(frame->prefix)) {
            if (!body.Skip(frame->size))
                return false;
            continue;
        }
        const std::size_t wanted = std::min<std::size_t>(frame->size, kMaxSlotFrame);
        content.resize(wanted);
        if (!body.Read(content.data(), wanted) || !body.Skip(frame->size - wanted))
            return false;
        std::string_view data(reinterpret_cast<const char*>(content.data()), content.size());
        data.remove_prefix(static_cast<std::size_t>(frame->prefix));
        std::string decoded;
        if (frame->unsync || (tagUnsync && tag.version >= 4)) {
            decoded = RemoveUnsynchronisation(data);
            data = decoded;
        }
        std::string inflated;
        if (frame->compressed) {
            inflated = InflateStart(data, kMaxSlotFrame);
            data = inflated;
        }
        slots[*slot] = *slot == kCommentSlot ? Id3v2CommentText(data) : Id3v2FrameText(data);
    }
    return true;
}

void AppendUtf16(std::string& out, std::string_view bytes, bool bigEndian) {
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (char32_t{a} << 8) | b : (char32_t{b} << 8) | a;
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t first = unit(i);
        if (first >= 0xD800 && first < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t second = unit(i + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, first >= 0xD800 && first < 0xE000 ? char32_t{0xFFFD} : first);
    }
}

// Where the first string of the encoding ends in `text`, and where the next begins.
std::pair<std::size_t, std::size_t> FirstString(std::string_view text, bool wide) {
    if (!wide) {
        const std::size_t zero = text.find('\0');
        return zero == std::string_view::npos ? std::pair{text.size(), text.size()}
                                              : std::pair{zero, zero + 1};
    }
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        if (text[i] == '\0' && text[i + 1] == '\0')
            return {i, i + 2};
    return {text.size() & ~std::size_t{1}, text.size()};
}

std::string DecodeString(std::uint8_t encoding, std::string_view text) {
    std::string out;
    switch (encoding) {
    case 0: // Latin-1
        for (const char c : text)
            AppendUtf8(out, static_cast<unsigned char>(c));
        return out;
    case 1: { // UTF-16 with a byte order mark
        if (text.size() < 2)
            return out;
        const auto a = static_cast<unsigned char>(text[0]);
        const auto b = static_cast<unsigned char>(text[1]);
        if (a == 0xFE && b == 0xFF)
            AppendUtf16(out, text.substr(2), true);
        else if (a == 0xFF && b == 0xFE)
            AppendUtf16(out, text.substr(2), false);
        else // no byte order mark: little-endian, as the taggers that omit it write
            AppendUtf16(out, text, false);
        return out;
    }
    case 2:
        AppendUtf16(out, text, true);
        return out;
    case 3:
        return ReplaceInvalidUtf8(text, InvalidUtf8Unit::Byte);
    default:
        return out;
    }
}

bool IsWide(std::uint8_t encoding) {
    return encoding == 1 || encoding == 2;
}

} // namespace

std::string RemoveUnsynchronisation(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (bytes[i] == '\xFF' && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

std::string Id3v2FrameText(std::string_view content) {
    if (content.empty())
        return {};
    const auto encoding = static_cast<std::uint8_t>(content[0]);
    const std::string_view text = content.substr(1);
    return DecodeString(encoding, text.substr(0, FirstString(text, IsWide(encoding)).first));
}

std::string Id3v2CommentText(std::string_view content) {
    if (content.size() < 4)
        return {};
    const auto encoding = static_cast<std::uint8_t>(content[0]);
    const bool wide = IsWide(encoding);
    const std::string_view rest = content.substr(4); // behind the language
    const std::size_t textStart = FirstString(rest, wide).second;
    const std::string_view text = rest.substr(std::min(textStart, rest.size()));
    return DecodeString(encoding, text.substr(0, FirstString(text, wide).first));
}

Id3v2Start ReadId3v2Start(const ReadAtFunction& read, std::int64_t size) {
    Id3v2Start start;
    CachedBytes bytes(read, size);
    std::uint8_t raw[10];
    while (start.audioStart <= size - 10 && bytes.Get(start.audioStart, raw, sizeof raw)) {
        const std::optional<TagHeader> tag = ParseTagHeader(raw);
        if (!tag)
            break;
        start.present = true;
        // A later tag fills what the ones before left empty; a damaged one gives nothing.
        Id3v2Slots slots;
        if (ReadFrames(bytes, start.audioStart, *tag, slots))
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (start.slots[i].empty())
                    start.slots[i] = std::move(slots[i]);
        start.audioStart += tag->total;
    }
    start.audioStart = std::min(start.audioStart, size);
    return start;
}

} // namespace zarnu::tag
