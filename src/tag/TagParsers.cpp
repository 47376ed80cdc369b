#include "tag/TagFields.h"
#include "util/Id3v1Field.h"
#include "util/TextCodec.h"

namespace zarnu::tag {

namespace {

// A stored text up to its first zero byte, each byte of an invalid sequence
// replaced on its own.
std::string TagText(std::string_view text) {
    return ReplaceInvalidUtf8(CutAtZero(text), InvalidUtf8Unit::Byte);
}

std::uint32_t LittleEndian32(std::string_view data, std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data() + at);
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           p[0];
}

} // namespace

std::vector<TagField> ParseId3v1(const std::uint8_t* b) {
    std::vector<TagField> fields;
    auto add = [&](const char* name, std::string value) {
        if (value.find_first_not_of(' ') != std::string::npos)
            fields.push_back({kTagId3v1, name, std::move(value)});
    };
    add("TITLE", Id3v1FieldText(b + 3, 30));
    add("ARTIST", Id3v1FieldText(b + 33, 30));
    add("ALBUM", Id3v1FieldText(b + 63, 30));
    add("YEAR", Id3v1FieldText(b + 93, 4));
    // ID3v1.1 keeps the track number behind a zero byte at the end of the comment.
    const bool hasTrack = b[125] == 0 && b[126] != 0;
    add("COMMENT", Id3v1FieldText(b + 97, hasTrack ? 28 : 30));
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
        at += static_cast<std::size_t>(length);
        const auto equals = comment.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string name = TagText(comment.substr(0, equals));
        for (char& c : name) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        fields.push_back({kTagVorbis, std::move(name), TagText(comment.substr(equals + 1))});
    }
    return fields;
}

} // namespace zarnu::tag
