#include "tag/TagFields.h"
#include "tag/TitleTags.h"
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

// The start of base64 text decoded, up to `bytes` bytes; an invalid
// character or padding ends it.
std::string DecodeBase64Start(std::string_view text, std::size_t bytes) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        if (v < 0 || out.size() >= bytes)
            break;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::uint32_t BigEndian32(std::string_view data, std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data() + at);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// A block's type, description and sizes are decoded up to this far.
constexpr std::size_t kPictureHead = 1024;

// A picture stored in a comment, as one text naming its kind and size: a
// FLAC picture block in base64 (METADATA_BLOCK_PICTURE), or an image in
// base64 (COVERART). Its bytes are neither decoded nor kept.
std::string PictureComment(bool block, std::string_view base64) {
    const std::int64_t decoded = static_cast<std::int64_t>(base64.size()) / 4 * 3 -
                                 (base64.size() >= 1 && base64.back() == '=' ? 1 : 0) -
                                 (base64.size() >= 2 && base64[base64.size() - 2] == '=' ? 1 : 0);
    if (!block)
        return PictureText("", decoded);
    const std::string head = DecodeBase64Start(base64, kPictureHead);
    std::string mime;
    std::int64_t bytes = decoded;
    if (head.size() >= 8) {
        const std::uint32_t mimeLength = BigEndian32(head, 4);
        if (mimeLength <= head.size() - 8) {
            for (const char c : head.substr(8, mimeLength)) // plain ASCII, else it would not print
                if (c >= 0x20 && c < 0x7F)
                    mime += c;
            const std::size_t descriptionAt = 8 + std::size_t{mimeLength};
            if (head.size() - descriptionAt >= 4) {
                const std::uint32_t description = BigEndian32(head, descriptionAt);
                const std::size_t sizeAt = descriptionAt + 4 + std::size_t{description} + 16;
                if (description <= head.size() && sizeAt + 4 <= head.size())
                    bytes = BigEndian32(head, sizeAt);
            }
        }
    }
    return PictureText(mime, bytes);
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
        const std::string_view value = comment.substr(equals + 1);
        const bool block = name == "METADATA_BLOCK_PICTURE";
        if (block || name == "COVERART")
            fields.push_back({kTagVorbis, std::move(name), PictureComment(block, value)});
        else
            fields.push_back({kTagVorbis, std::move(name), TagText(value)});
    }
    return fields;
}

} // namespace zarnu::tag
