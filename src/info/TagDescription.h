#pragma once

// How the tag fields a stream reports become the seven template slots and
// the lines of a file's description.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zarnu {

struct TagField {
    int kind = 0; // kTagVorbis, kTagId3v1, kTagId3v2, kTagAsf or another kind
    std::string name;
    std::string value;
};

// Artist, title, album, track, year, genre, comment: ApplyTitleTemplate's order.
using TemplateSlots = std::array<std::string, 7>;

// Fills the slots from the fields named exactly "ARTIST", "TITLE", ... in
// field order: an ID3v2 value only fills an empty slot, a value of any other
// kind replaces it. APE keys fill the slot of their name in any letter case,
// and RIFF INFO fields theirs (INAM title, IART artist, IPRD album, ICRD
// year, IGNR genre, ICMT comment, ITRK and IPRT track); ID3v2 genres that
// refer to the genre table fill theirs with the genre's name. When lines is given, appends for each
// field its caption line, preceded by an empty line and the kind's heading (if it has one) whenever
// the kind differs from the field before.
TemplateSlots DescribeTagFields(const std::vector<TagField>& fields,
                                std::vector<std::string>* lines);

// "Spieldauer: " + FormatDuration(length) + "." + the three millisecond digits.
std::string DurationLine(std::int32_t length);

} // namespace zarnu
