/*
 * Turns two kinds of raw tag block, an ID3v1 record and a Vorbis comment block, into lists of
 * TagField with UTF-8 texts. The ID3v1 parser reads fixed offsets and relies on its caller for the
 * size, while the Vorbis parser checks each stored length against the view it was given. Damage in
 * a Vorbis block ends the reading, and the fields found up to there are returned.
 */
#include "sound/Sound.h"
#include "sound/TagFields.h"
#include "sound/Text.h"

namespace zarnu::sound {

namespace {

// An ID3v1 text: up to its first zero byte, or without its trailing blanks when it has none.
std::string Id3v1Text(const std::uint8_t* bytes, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const auto zero = text.find('\0');
    if (zero != std::string_view::npos) {
        text = text.substr(0, zero);
    } else {
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
    }
    return Cp1252ToUtf8(text);
}

std::uint32_t LittleEndian32(std::string_view data, std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data() + at);
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           p[0];
}

} // namespace

// `b` must point at 128 readable bytes; the first three are not looked at.
std::vector<TagField> ParseId3v1(const std::uint8_t* b) {
    std::vector<TagField> fields;
    auto add = [&](const char* name, std::string value) {
        if (value.find_first_not_of(' ') != std::string::npos)
            fields.push_back({kTagId3v1, name, std::move(value)});
    };
    add("TITLE", Id3v1Text(b + 3, 30));
    add("ARTIST", Id3v1Text(b + 33, 30));
    add("ALBUM", Id3v1Text(b + 63, 30));
    add("YEAR", Id3v1Text(b + 93, 4));
    // ID3v1.1 keeps the track number behind a zero byte at the end of the comment.
    const bool hasTrack = b[125] == 0 && b[126] != 0;
    // With a track number the text stops before the zero byte at 125 (97 + 28), so the track byte
    // is not taken for text.
    add("COMMENT", Id3v1Text(b + 97, hasTrack ? 28 : 30));
    if (hasTrack)
        add("TRACK", std::to_string(b[126]));
    if (b[127] != 255)
        add("GENRE", std::to_string(b[127]));
    return fields;
}

std::vector<TagField> ParseVorbisComments(std::string_view data) {
    std::vector<TagField> fields;
    if (data.size() < 8)
        return fields;
    const std::uint64_t vendor = LittleEndian32(data, 0);
    // The 8 leaves room for both 32-bit numbers: in 20 bytes a vendor text of 12 still fits, with
    // the count at 16.
    if (vendor > data.size() - 8)
        return fields;
    std::size_t at = 4 + static_cast<std::size_t>(vendor);
    const std::uint32_t count = LittleEndian32(data, at);
    at += 4;
    // The count cannot be trusted; the data itself ends the loop.
    for (std::uint32_t i = 0; i < count && data.size() - at >= 4; ++i) {
        const std::uint64_t length = LittleEndian32(data, at);
        at += 4;
        if (length > data.size() - at)
            break;
        const std::string_view comment = data.substr(at, static_cast<std::size_t>(length));
        // The length was checked above, so `at` stays within the data and the unsigned
        // subtractions cannot wrap.
        at += static_cast<std::size_t>(length);
        const auto equals = comment.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string name = SanitizeUtf8(CutAtZero(comment.substr(0, equals)));
        for (char& c : name) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        // Only the first equals sign divides: "a=b=c" gives the name A and the value "b=c".
        fields.push_back(
            {kTagVorbis, std::move(name), SanitizeUtf8(CutAtZero(comment.substr(equals + 1)))});
    }
    return fields;
}

} // namespace zarnu::sound
