/*
 * Turns a list of tag fields into the seven title values and, when asked, into German description
 * lines. DescribeTagFields walks the fields once: SlotFilledBy picks a slot, SlotValue gives the
 * text stored there, and FieldLine words the line. A slot number indexes both kSlots and
 * TemplateSlots, so the two must keep the same order.
 */
#include "info/TagDescription.h"

#include "common/TextFormat.h"
#include "info/TitleTemplate.h"
#include "library/PlaylistItem.h"
#include "sound/Sound.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace zarnu {
namespace {

struct SlotName {
    std::string_view field;
    std::string_view caption;
};

// In the order of TemplateSlots.
constexpr std::array<SlotName, 7> kSlots = {{
    {"ARTIST", "Interpret"},
    {"TITLE", "Titel"},
    {"ALBUM", "Album"},
    {"TRACK", "Album-Titelnummer"},
    {"YEAR", "Jahr"},
    {"GENRE", "Genre"},
    {"COMMENT", "Kommentar"},
}};
// Must stay the index of the GENRE row in kSlots; SlotValue and FieldLine recognise genres by it.
constexpr std::size_t kGenreSlot = 5;

std::optional<std::size_t> SlotOf(std::string_view name) {
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        if (kSlots[i].field == name)
            return i;
    return std::nullopt;
}

// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

// The slot a field fills: its name, or for an APE or RIFF INFO field (which
// name the slots in their own way) the slot its key stands for.
std::optional<std::size_t> SlotFilledBy(const TagField& field) {
    // An exact slot name counts for every kind. Only kTagOther goes on to the looser matches
    // below, so an ID3v2 field named "artist" fills nothing.
    if (const std::optional<std::size_t> slot = SlotOf(field.name); slot || field.kind != kTagOther)
        return slot;
    static constexpr std::pair<std::string_view, std::string_view> kRiffInfo[] = {
        {"INAM", "TITLE"},
        {"IART", "ARTIST"},
        {"IPRD", "ALBUM"},
        {"ICRD", "YEAR"},
        {"IGNR", "GENRE"},
        {"ICMT", "COMMENT"},
        {"ITRK", "TRACK"},
        {"IPRT", "TRACK"},
        // AIFF's text chunks.
        {"NAME", "TITLE"},
        {"AUTH", "ARTIST"},
        {"ANNO", "COMMENT"},
    };
    for (const auto& [id, slot] : kRiffInfo)
        if (field.name == id)
            return SlotOf(slot);
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        if (EqualIgnoringAsciiCase(field.name, kSlots[i].field))
            return i;
    return std::nullopt;
}

// ID3v2 genres may be stored as references to the genre table.
std::string SlotValue(const TagField& field, std::size_t slot) {
    // An ID3v2 genre "(17)" becomes the name of code 17; the same text from another kind is stored
    // as it is.
    return slot == kGenreSlot && field.kind == kTagId3v2 ? Id3v2GenreName(field.value)
                                                         : field.value;
}

std::string_view HeadingOf(int kind) {
    switch (kind) {
    case kTagVorbis:
        return "Vorbis-Kommentare:";
    case kTagId3v1:
        return "ID3v1-Tag:";
    case kTagId3v2:
        return "ID3v2-Tag:";
    case kTagAsf:
        return "ASF-Header:";
    case kTagMp4:
        return "MP4-Metadaten:";
    default:
        return {};
    }
}

constexpr std::size_t kLongestValue = 300; // characters shown of a value

// The value cut after its first 300 characters, with "…".
std::string Shown(const std::string& value) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) are not counted, so the cut falls before the first
        // byte of character 301 and never inside a character. A value of exactly 300 characters is
        // returned whole.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && characters++ == kLongestValue)
            return value.substr(0, i) + "\u2026";
    }
    return value;
}

std::string FieldLine(const TagField& field) {
    // Looks up the exact name only, unlike SlotFilledBy: an INAM field fills the title slot, yet
    // its line begins with "INAM: ".
    const std::optional<std::size_t> slot = SlotOf(field.name);
    if (!slot)
        return field.name + ": " + Shown(field.value);
    // GenreName also resolves plain numbers, so a Vorbis genre "17" is shown by name here while
    // its slot keeps "17".
    if (*slot == kGenreSlot)
        return "Genre: " + Shown(GenreName(SlotValue(field, *slot)));
    return std::string(kSlots[*slot].caption) + ": " + Shown(field.value);
}

} // namespace

TemplateSlots DescribeTagFields(const std::vector<TagField>& fields,
                                std::vector<std::string>* lines) {
    TemplateSlots slots;
    std::optional<int> previousKind; // none yet: the first field always starts a kind
    for (const TagField& field : fields) {
        // With an ID3v2 title "A" and an ID3v1 title "B", the slot ends as "B" in either order.
        if (const std::optional<std::size_t> slot = SlotFilledBy(field);
            slot && (slots[*slot].empty() || field.kind != kTagId3v2))
            slots[*slot] = SlotValue(field, *slot);
        if (lines == nullptr)
            continue;
        if (field.kind != previousKind) {
            previousKind = field.kind;
            lines->emplace_back();
            if (const std::string_view heading = HeadingOf(field.kind); !heading.empty())
                lines->emplace_back(heading);
        }
        lines->push_back(FieldLine(field));
    }
    return slots;
}

std::string DurationLine(std::int32_t length) {
    // Widened to 64 bits before the sign is dropped, since the lowest 32-bit value has no positive
    // counterpart. For 65432 the digits below are 4, 3 and 2.
    const std::int64_t ms = length < 0 ? -static_cast<std::int64_t>(length) : length;
    std::string line = "Spieldauer: " + FormatDuration(length) + ".";
    line += static_cast<char>('0' + ms / 100 % 10);
    line += static_cast<char>('0' + ms / 10 % 10);
    line += static_cast<char>('0' + ms % 10);
    return line;
}

} // namespace zarnu
