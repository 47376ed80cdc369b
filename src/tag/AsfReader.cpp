/*
 * Reads the length and the tags of an ASF file from its header. ReadAsf checks the first bytes and
 * lets Objects step through the header's objects, handing each body to the reader for its GUID;
 * the header extension holds objects of its own and goes through Objects again. The readers take
 * their numbers and texts through a Cursor bounded by the object, so a wrong size cannot lead them
 * into the next one. Two counters run down across the whole walk and limit the work. Texts and
 * attributes are gathered first, and AddTexts turns them into fields at the end, whatever order
 * the objects came in.
 */
#include "tag/AsfReader.h"

#include "tag/ByteOrder.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu::tag {

namespace {

using Guid = std::uint8_t[16];

// The GUIDs are written in the byte order of the file, so that Is can compare them without
// conversion. Some differ in their first byte only.
constexpr Guid kHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamProperties = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                    0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContent = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                   0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kMetadata = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                            0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
constexpr Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                   0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};

constexpr Guid kData = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

constexpr std::size_t kObjectHeader = 24; // GUID and 64-bit size
// 24 bytes of object header, 16 of file ID, 8 of packet count and 2 reserved make 50.
constexpr std::size_t kDataHeader = 50;   // and file ID, packet count, reserved
// Objects and attributes walked before a header counts as hostile; real
// files have a dozen objects and a few dozen attributes.
constexpr int kMaxObjects = 1024;
// ReadAsf hands one counter to all attribute lists, so this limits the file and not each list.
// Reaching it ends the reading but keeps what was found.
constexpr int kMaxAttributes = 4096;
// Texts are read up to this size; longer values are passed over.
constexpr std::uint64_t kMaxText = std::uint64_t{64} * 1024;

// Forward reads inside [at, end) of the file; once a read does not fit,
// every later one fails too.
class Cursor {
  public:
    // `at` must not lie behind `end`: the remaining size is computed as an unsigned number and
    // would come out huge.
    Cursor(FileBytes& file, std::int64_t at, std::int64_t end) : file_(file), at_(at), end_(end) {}

    bool Ok() const { return ok_; }
    std::int64_t At() const { return at_; }

    // Null means failure only when Ok() is false as well: a size of 0 also returns null, but
    // leaves the cursor good.
    const std::uint8_t* Take(std::uint64_t size) {
        if (!ok_ || size > static_cast<std::uint64_t>(end_ - at_)) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* p = size == 0 ? nullptr : file_.At(at_, static_cast<std::size_t>(size));
        if (size != 0 && p == nullptr) {
            ok_ = false;
            return nullptr;
        }
        at_ += static_cast<std::int64_t>(size);
        return p;
    }
    void Skip(std::uint64_t size) {
        if (!ok_ || size > static_cast<std::uint64_t>(end_ - at_))
            ok_ = false;
        else
            at_ += static_cast<std::int64_t>(size);
    }
    // A failed read gives 0, the same as a stored 0; callers ask Ok() where the difference
    // matters.
    std::uint16_t Word() {
        const std::uint8_t* p = Take(2);
        return p ? Little16(p) : 0;
    }
    std::uint32_t Dword() {
        const std::uint8_t* p = Take(4);
        return p ? Little32(p) : 0;
    }
    // A UTF-16LE text of `size` bytes, up to its first zero character.
    std::string Text(std::uint64_t size) {
        // The cursor still moves past a long text, so the next record can be read. Sizes stored in
        // 16 bits end at 65535 and stay below the limit; only the 32-bit sizes of the metadata
        // records can exceed it.
        if (size > kMaxText) {
            Skip(size);
            return {};
        }
        const std::uint8_t* p = Take(size);
        if (p == nullptr)
            return {};
        return std::string(CutAtZero(Utf16ToUtf8(
            std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(size)),
            ByteOrder::LittleEndian)));
    }

  private:
    FileBytes& file_;
    std::int64_t at_;
    std::int64_t end_;
    bool ok_ = true;
};

// `expected` is a reference to the array, so sizeof gives all 16 bytes; for a pointer it would
// give the pointer's size.
bool Is(const std::uint8_t* guid, const Guid& expected) {
    return std::memcmp(guid, expected, sizeof expected) == 0;
}

// The objects of [begin, end), each visited with its GUID copied.
template <typename Visit>
void Objects(FileBytes& file, std::int64_t begin, std::int64_t end, std::uint32_t count,
             int& budget, Visit visit) {
    std::int64_t at = begin;
    // The budget can drop below zero: when a nested walk uses it up to 0, the outer loop still
    // takes one off for the object around it. Hence the test for more than 0.
    for (std::uint32_t i = 0; i < count && budget > 0; ++i, --budget) {
        if (end - at < static_cast<std::int64_t>(kObjectHeader))
            return;
        const std::uint8_t* h = file.At(at, kObjectHeader);
        if (h == nullptr)
            return;
        const std::uint64_t size = Little64(h + 16);
        // The stored size includes the 24-byte header. A smaller one would let the walk stand
        // still or go over the same bytes again, a larger one would leave the enclosing range.
        if (size < kObjectHeader || size > static_cast<std::uint64_t>(end - at))
            return;
        Guid guid;
        // The copy keeps the GUID independent of `h` while the visitor makes further reads from
        // the same file.
        std::memcpy(guid, h, sizeof guid);
        // An object at 30 with size 104 is visited with its body from 54 to 134, and the next one
        // starts at 134.
        visit(guid, at + static_cast<std::int64_t>(kObjectHeader),
              at + static_cast<std::int64_t>(size));
        at += static_cast<std::int64_t>(size);
    }
}

enum : std::uint16_t { kUnicode = 0, kBytes = 1, kBool = 2, kDword = 3, kQword = 4, kWord = 5 };

// Attribute values under their stored names; the map keeps TagLib's order.
using Attributes = std::map<std::string, std::vector<std::string>>;

// One attribute's value as text; nothing for binary values and damage.
// `wideBool`: the extended content description stores booleans in four bytes.
bool ReadValue(Cursor& in, std::uint16_t type, std::uint64_t size, bool wideBool,
               std::string& value) {
    // Reads a little-endian number from the first `width` bytes of a value that takes up `size`
    // bytes. The whole value is consumed even when it is longer or too short, so the cursor ends
    // at the next record.
    const auto number = [&](std::uint64_t width) -> bool {
        if (size < width) {
            in.Skip(size);
            return false;
        }
        const std::uint8_t* p = in.Take(size);
        if (p == nullptr)
            return false;
        // Starts from the highest byte: 2C 01 gives 0x01, then 0x012C, which is 300.
        std::uint64_t n = 0;
        for (std::uint64_t i = width; i-- > 0;)
            n = (n << 8) | p[i];
        value = type == kBool ? (n != 0 ? "1" : "0") : std::to_string(n);
        return true;
    };
    switch (type) {
    case kUnicode:
        value = in.Text(size);
        // An empty text is a value too, so success is judged by the cursor and not by the text.
        return in.Ok();
    case kBool:
        return number(wideBool ? 4 : 2);
    case kDword:
        return number(4);
    case kQword:
        return number(8);
    case kWord:
        return number(2);
    default: // bytes (pictures among them), GUIDs
        in.Skip(size);
        return false;
    }
}

void ReadExtendedContent(FileBytes& file, std::int64_t body, std::int64_t end, int& budget,
                         Attributes& out) {
    Cursor in(file, body, end);
    const std::uint16_t count = in.Word();
    for (std::uint16_t i = 0; i < count && in.Ok() && budget > 0; ++i, --budget) {
        const std::uint16_t nameSize = in.Word();
        std::string name = in.Text(nameSize);
        // If the data ends inside a record, type and size both read as 0, which looks like an
        // empty text. ReadValue then finds the cursor failed, and the record is not added.
        const std::uint16_t type = in.Word();
        const std::uint16_t size = in.Word();
        std::string value;
        if (ReadValue(in, type, size, true, value))
            out[std::move(name)].push_back(std::move(value));
    }
}

// The metadata object and the metadata library object: the same records.
void ReadMetadata(FileBytes& file, std::int64_t body, std::int64_t end, int& budget,
                  Attributes& out) {
    Cursor in(file, body, end);
    const std::uint16_t count = in.Word();
    for (std::uint16_t i = 0; i < count && in.Ok() && budget > 0; ++i, --budget) {
        in.Skip(4); // language list index (reserved in the metadata object), stream number
        const std::uint16_t nameSize = in.Word();
        const std::uint16_t type = in.Word();
        // The value's size has 32 bits here, against 16 in the extended content description, and
        // the name follows all the sizes instead of coming first.
        const std::uint32_t size = in.Dword();
        std::string name = in.Text(nameSize);
        std::string value;
        if (ReadValue(in, type, size, false, value))
            out[std::move(name)].push_back(std::move(value));
    }
}

void ReadHeaderExtension(FileBytes& file, std::int64_t body, std::int64_t end, int& objects,
                         int& records, Attributes& out) {
    Cursor in(file, body, end);
    in.Skip(16 + 2); // reserved GUID and number
    const std::uint32_t size = in.Dword();
    // The nested objects must fit into this one, otherwise none of them is read.
    if (!in.Ok() || size > static_cast<std::uint64_t>(end - in.At()))
        return;
    // No object count is stored here, so the largest number is passed and the walk ends by size or
    // budget.
    Objects(file, in.At(), in.At() + size, ~std::uint32_t{0}, objects,
            [&](const Guid& guid, std::int64_t objectBody, std::int64_t objectEnd) {
                if (Is(guid, kMetadata) || Is(guid, kMetadataLibrary))
                    ReadMetadata(file, objectBody, objectEnd, records, out);
            });
}

struct ContentDescription {
    std::string title, author, copyright, description, rating;
};

// All five sizes come first, then the texts in the same order. When one does not fit, it and those
// behind it stay empty.
ContentDescription ReadContentDescription(FileBytes& file, std::int64_t body, std::int64_t end) {
    Cursor in(file, body, end);
    std::uint16_t sizes[5] = {};
    for (std::uint16_t& size : sizes)
        size = in.Word();
    ContentDescription texts;
    std::string* fields[5] = {&texts.title, &texts.author, &texts.copyright, &texts.description,
                              &texts.rating};
    for (int i = 0; i < 5 && in.Ok(); ++i)
        *fields[i] = in.Text(sizes[i]);
    return texts;
}

// Play duration (100 ns) less preroll (ms), when the file is no live stream.
// The header's file size is not asked: taggers leave it stale. A file cut
// short (a broken download) holds fewer data packets than the data object
// names; its length is cut in proportion.
std::int64_t LengthMs(FileBytes& file, std::int64_t body, std::int64_t end,
                      std::int64_t headerSize) {
    if (end - body < 80)
        return -1;
    const std::uint8_t* p = file.At(body, 80);
    if (p == nullptr)
        return -1;
    const std::uint64_t playTime = Little64(p + 40);
    const std::uint64_t preroll = Little64(p + 56);
    const std::uint32_t flags = Little32(p + 64);
    const std::uint32_t packetSize = Little32(p + 68);
    // Packets can be counted by division only if the smallest and largest size agree; the test for
    // 0 keeps the divisor valid.
    const bool fixedPackets = packetSize != 0 && packetSize == Little32(p + 72);
    // 10000 units of 100 ns make a millisecond: 1830000000 gives 183000 ms, and a preroll of 3000
    // leaves 180000.
    const std::uint64_t ms = playTime / 10000;
    // The comparison with the preroll comes before the subtraction, which would otherwise wrap
    // around.
    if ((flags & 1) != 0 || ms <= preroll || ms - preroll > static_cast<std::uint64_t>(INT32_MAX))
        return -1;
    auto length = static_cast<std::int64_t>(ms - preroll);
    // The data object is looked for directly behind the header. Without it, or with varying packet
    // sizes, the length stays as the header states it.
    const std::uint8_t* data = fixedPackets ? file.At(headerSize, kDataHeader) : nullptr;
    if (data != nullptr && Is(data, kData)) {
        const std::uint64_t packets = Little64(data + 40);
        const auto present =
            static_cast<std::uint64_t>(file.Size() - headerSize - kDataHeader) / packetSize;
        // Passing this test also means that `packets` is not 0, so the division is valid. With 500
        // of 1000 packets present, 180000 ms become 90000.
        if (present < packets)
            length =
                static_cast<std::int64_t>(static_cast<std::uint64_t>(length) * present / packets);
    }
    return length > 0 ? length : -1;
}

void AddTexts(const ContentDescription& texts, const Attributes& attributes,
              std::vector<TagField>& out) {
    const auto add = [&](const char* name, const std::string& value) {
        if (!value.empty())
            out.push_back({kTagAsf, name, value});
    };
    add("TITLE", texts.title);
    add("ARTIST", texts.author);
    add("Copyright", texts.copyright);
    add("COMMENT", texts.description);
    add("Rating", texts.rating);
    // Attributes with a common meaning get the shared field names; others keep their own. A
    // "Title" attribute thus adds a second TITLE behind the one from the content description.
    static const std::map<std::string, std::string> kSlots = {
        {"WM/AlbumTitle", "ALBUM"}, {"WM/TrackNumber", "TRACK"}, {"WM/Year", "YEAR"},
        {"WM/Genre", "GENRE"},      {"Title", "TITLE"},          {"Author", "ARTIST"},
        {"Description", "COMMENT"},
    };
    for (const auto& [key, values] : attributes) {
        const auto slot = kSlots.find(key);
        const std::string name =
            slot != kSlots.end() ? slot->second : ReplaceInvalidUtf8(key, InvalidUtf8Unit::Byte);
        // An attribute stored several times gives one field per value, in the order they were
        // read.
        for (const std::string& value : values)
            out.push_back({kTagAsf, name, value});
    }
}

} // namespace

TitleTags ReadAsf(FileBytes& file) {
    TitleTags tags;
    // The object header's 24 bytes, the 32-bit object count and two more bytes; the first object
    // follows at 30.
    const std::uint8_t* h = file.At(0, 30);
    if (h == nullptr || !Is(h, kHeader))
        return tags;
    // Set before the sizes are checked, so a damaged file still counts as ASF, only without
    // fields.
    tags.recognised = true;
    const std::uint64_t headerSize = Little64(h + 16);
    const std::uint32_t count = Little32(h + 24);
    if (headerSize < 30 || headerSize > static_cast<std::uint64_t>(file.Size()))
        return tags;
    bool fileProperties = false;
    bool streamProperties = false;
    ContentDescription texts;
    Attributes attributes;
    int objects = kMaxObjects;
    int records = kMaxAttributes;
    Objects(file, 30, static_cast<std::int64_t>(headerSize), count, objects,
            [&](const Guid& guid, std::int64_t body, std::int64_t end) {
                // The first file properties object decides the length; a repeated one matches no
                // branch and is ignored.
                if (Is(guid, kFileProperties) && !fileProperties) {
                    fileProperties = true;
                    tags.lengthMs =
                        LengthMs(file, body, end, static_cast<std::int64_t>(headerSize));
                } else if (Is(guid, kStreamProperties)) {
                    streamProperties = true;
                } else if (Is(guid, kContentDescription)) {
                    // A later content description replaces an earlier one, whereas attributes from
                    // several objects add up.
                    texts = ReadContentDescription(file, body, end);
                } else if (Is(guid, kExtendedContent)) {
                    ReadExtendedContent(file, body, end, records, attributes);
                } else if (Is(guid, kHeaderExtension)) {
                    ReadHeaderExtension(file, body, end, objects, records, attributes);
                }
            });
    // Without these two there is no playable stream to describe.
    if (!fileProperties || !streamProperties) {
        // LengthMs may already have set a length, so it is taken back; no fields have been added
        // yet.
        tags.lengthMs = -1;
        return tags;
    }
    AddTexts(texts, attributes, tags.fields);
    return tags;
}

} // namespace zarnu::tag
