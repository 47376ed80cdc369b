/*
 * Gathers the title fields and estimated length of an MPEG audio file from the tags at both ends.
 * ReadMpegTitle starts with the ID3v2 slots, lets non-blank ID3v1 values replace them, then lets
 * non-empty APE values replace both. The ID3v1 step must come before the APE step, because it also
 * settles where the APE footer would end. The length comes from a separate estimate over the file.
 */
#include "tag/MpegTitle.h"

#include "tag/FileReader.h"
#include "tag/MP3Tags.h"
#include "tag/MpegScan.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace zarnu::tag {

namespace {

// Must equal the position of GENRE in ApeSlot's kKeys, as both index the same slots.
constexpr std::size_t kGenreSlot = 5;
// An APE tag larger than this is taken as damage, not read.
constexpr std::uint32_t kLargestApeTag = 1024 * 1024;

// Each byte is widened before its shift, so a top byte of 0x80 or more cannot reach an int's sign
// bit. Bytes 20 01 00 00 (hex) give 0x120, or 288.
std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           p[0];
}

// The sizes are compared first because std::equal takes its length from `a` alone and would read
// past a shorter `b`.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

// The order of kKeys is the slot order, so a key's index is its slot: "Album" gives 2. Other keys
// give nothing and their items are skipped.
std::optional<std::size_t> ApeSlot(std::string_view key) {
    static constexpr std::array<std::string_view, 7> kKeys = {"ARTIST", "TITLE", "ALBUM",  "TRACK",
                                                              "YEAR",   "GENRE", "COMMENT"};
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (EqualIgnoringAsciiCase(key, kKeys[i]))
            return i;
    return std::nullopt;
}

// The ID3v1 values that are not blank replace the slots'; its genre code only
// when it names one (255 names none).
void MergeId3v1(const TID3v1Tag& tag, Id3v2Slots& slots) {
    const auto take = [](std::string& slot, const std::string& value) {
        if (value.find_first_not_of(' ') != std::string::npos)
            slot = value;
    };
    take(slots[0], tag.Artist);
    take(slots[1], tag.Title);
    take(slots[2], tag.Album);
    take(slots[4], tag.Year);
    take(slots[6], tag.Comment);
    if (tag.Genre != 255)
        slots[kGenreSlot] = std::to_string(tag.Genre);
}

} // namespace

// Finds a tag only if its footer ends exactly at `tailEnd`. Damage before the items gives empty
// slots; damage among them keeps those already read. A repeated key overwrites the earlier value.
Id3v2Slots ReadApeSlots(const FileReader& file, std::int64_t tailEnd) {
    Id3v2Slots slots;
    std::uint8_t footer[32];
    if (tailEnd < 32 || file.ReadAt(tailEnd - 32, footer, 32) != 32 ||
        std::memcmp(footer, "APETAGEX", 8) != 0)
        return slots;
    const std::uint32_t size = LittleEndian32(footer + 12); // items and footer
    const std::uint32_t count = LittleEndian32(footer + 16);
    if (size < 32 || size > kLargestApeTag || size > tailEnd)
        return slots;
    // With a size of 100, 68 bytes of items are read from `tailEnd` - 100, stopping where the
    // footer begins.
    std::vector<std::uint8_t> items(size - 32);
    if (file.ReadAt(tailEnd - size, items.data(), items.size()) != items.size())
        return slots;
    std::size_t at = 0;
    // Nine bytes are the least an item takes: length, flags and the key's zero byte. `at` never
    // passes the end, so the unsigned subtraction cannot wrap.
    for (std::uint32_t i = 0; i < count && items.size() - at >= 9; ++i) {
        const std::uint32_t length = LittleEndian32(items.data() + at);
        const std::uint32_t flags = LittleEndian32(items.data() + at + 4);
        at += 8;
        const auto* keyStart = reinterpret_cast<const char*>(items.data() + at);
        const std::size_t keyLength = strnlen(keyStart, items.size() - at);
        if (keyLength == items.size() - at)
            break; // the key runs to the end
        const std::string_view key(keyStart, keyLength);
        at += keyLength + 1;
        // Compared with what remains, since adding a huge length to `at` could overflow where
        // size_t has 32 bits.
        if (length > items.size() - at)
            break;
        const std::string_view value(reinterpret_cast<const char*>(items.data() + at), length);
        at += length;
        const std::optional<std::size_t> slot = ApeSlot(key);
        if (slot && ((flags >> 1) & 3) == 0) // UTF-8 text; several values end at a zero byte
            slots[*slot] = ReplaceInvalidUtf8(CutAtZero(value), InvalidUtf8Unit::Byte);
    }
    return slots;
}

MpegTitle ReadMpegTitle(const FileReader& file) {
    MpegTitle title;
    const ReadAtFunction read = [&file](std::int64_t offset, std::uint8_t* out, std::size_t size) {
        return file.ReadAt(offset, out, size);
    };
    const std::int64_t size = file.Size();
    const Id3v2Start start = ReadId3v2Start(read, size);
    title.slots = start.slots;

    TID3v1Tag id3v1;
    std::int64_t tailEnd = size;
    if (size > 128) { // a smaller file has no room for a tag behind any audio
        std::uint8_t block[128];
        if (file.ReadAt(size - 128, block, sizeof block) == sizeof block) {
            ParseID3v1(block, id3v1);
            if (id3v1.Present) {
                MergeId3v1(id3v1, title.slots);
                tailEnd -= 128;
            }
        }
    }
    const Id3v2Slots ape = ReadApeSlots(file, tailEnd);
    for (std::size_t i = 0; i < ape.size(); ++i)
        if (!ape[i].empty())
            title.slots[i] = ape[i];

    title.anySlot = std::any_of(title.slots.begin(), title.slots.end(),
                                [](const std::string& s) { return !s.empty(); });
    // Only code 255 gets here, as MergeId3v1 has stored any other. Coming after `anySlot` is set,
    // it cannot make an otherwise empty title count as filled.
    if (title.anySlot && title.slots[kGenreSlot].empty() && id3v1.Present)
        title.slots[kGenreSlot] = std::to_string(id3v1.Genre);
    title.lengthMs = EstimateMpegLengthMs(file);
    return title;
}

} // namespace zarnu::tag
