#include "tag/ChunkReader.h"

#include "tag/ByteOrder.h"
#include "tag/Id3v2Fields.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace zarnu::tag {

namespace {

constexpr int kMaxChunks = 4096;
constexpr std::uint32_t kMaxInfo = 1024 * 1024;

struct Chunk {
    char id[5] = {};
    std::int64_t body = 0;
    std::uint32_t size = 0; // as stored; may run past the file
};

// Walks the chunks behind a 12-byte RIFF or FORM header; stops at the end of
// the file or at a chunk whose header does not fit.
template <typename Visit> void Chunks(FileBytes& file, bool bigEndian, Visit visit) {
    std::int64_t at = 12;
    for (int count = 0; count < kMaxChunks; ++count) {
        const std::uint8_t* h = file.At(at, 8);
        if (h == nullptr)
            return;
        Chunk chunk;
        std::memcpy(chunk.id, h, 4);
        chunk.size = bigEndian ? Big32(h + 4) : Little32(h + 4);
        chunk.body = at + 8;
        if (!visit(chunk))
            return;
        at = chunk.body + chunk.size + (chunk.size & 1);
    }
}

bool Fits(const FileBytes& file, const Chunk& chunk) {
    return chunk.size <= file.Size() - chunk.body;
}

bool Is(const Chunk& chunk, const char* id) {
    return std::memcmp(chunk.id, id, 4) == 0;
}

void AddId3v2Chunk(FileBytes& file, const Chunk& chunk, std::vector<TagField>& out) {
    if (Fits(file, chunk))
        AddId3v2Fields(file, chunk.body, chunk.size, out);
}

// Text of a chunk: UTF-8 where it is valid, else code page 1252.
std::string ChunkText(std::string_view bytes) {
    bytes = CutAtZero(bytes);
    return Utf8OrCp1252(bytes);
}

// LIST INFO's fields, in the order of their names, as the sound library gives them.
void AddInfoChunk(FileBytes& file, const Chunk& chunk, std::vector<TagField>& out) {
    if (!Fits(file, chunk) || chunk.size < 4 || chunk.size > kMaxInfo)
        return;
    const std::uint8_t* p = file.At(chunk.body, chunk.size);
    if (p == nullptr || std::memcmp(p, "INFO", 4) != 0)
        return;
    const std::string list(reinterpret_cast<const char*>(p), chunk.size);
    std::map<std::string, std::string> fields;
    for (std::size_t at = 4; list.size() - at >= 8;) {
        const std::string id = list.substr(at, 4);
        const std::uint32_t size =
            Little32(reinterpret_cast<const std::uint8_t*>(list.data()) + at + 4);
        at += 8;
        if (size > list.size() - at)
            break;
        // UTF-8 where it is valid, else code page 1252, as WAV writers store them.
        std::string value = ChunkText(std::string_view(list).substr(at, size));
        at += size + (size & 1);
        if (!value.empty() && id.find('\0') == std::string::npos)
            fields[id] = std::move(value);
        if (at > list.size())
            break;
    }
    for (auto& [id, value] : fields)
        out.push_back({kTagOther, ReplaceInvalidUtf8(id, InvalidUtf8Unit::Byte), std::move(value)});
}

// An AIFF text chunk (NAME, AUTH, ANNO), under its own name; the first of
// each kind counts.
void AddAiffText(FileBytes& file, const Chunk& chunk, std::vector<TagField>& out) {
    if (!Fits(file, chunk) || chunk.size == 0 || chunk.size > kMaxInfo)
        return;
    const std::string name(chunk.id, 4);
    for (const TagField& known : out)
        if (known.name == name)
            return;
    const std::uint8_t* p = file.At(chunk.body, chunk.size);
    if (p == nullptr)
        return;
    std::string value = ChunkText(std::string_view(reinterpret_cast<const char*>(p), chunk.size));
    if (!value.empty())
        out.push_back({kTagOther, name, std::move(value)});
}

// An 80-bit extended-precision number, as COMM stores the rate.
double Extended(const std::uint8_t* p) {
    const int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383 - 63;
    const std::uint64_t mantissa = Big64(p + 2);
    if (mantissa == 0 || exponent > 64 || exponent < -128)
        return 0;
    const double value = std::ldexp(static_cast<double>(mantissa), exponent);
    return (p[0] & 0x80) ? -value : value;
}

} // namespace

TitleTags ReadWav(FileBytes& file) {
    TitleTags tags;
    const std::uint8_t* h = file.At(0, 12);
    if (h == nullptr || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)
        return tags;
    tags.recognised = true;
    std::optional<std::int64_t> bitsPerFrame;
    bool pcm = false;
    std::int64_t rate = 0;
    std::int64_t samples = -1;
    std::vector<TagField> id3v2;
    std::vector<TagField> info;
    Chunks(file, false, [&](const Chunk& chunk) {
        if (Is(chunk, "fmt ") && chunk.size >= 16) {
            if (const std::uint8_t* f = file.At(chunk.body, 16)) {
                const std::uint16_t format = Little16(f);
                const std::uint16_t channels = Little16(f + 2);
                rate = Little32(f + 4);
                const std::uint16_t bits = Little16(f + 14);
                // Integer and float PCM; an extensible header names its own.
                pcm = format == 1 || format == 3 || format == 0xFFFE;
                if (channels > 0 && bits > 0)
                    bitsPerFrame = std::int64_t{channels} * bits;
            }
        } else if (Is(chunk, "data")) {
            // A recording written as a stream, or cut short, names more
            // bytes than the file holds: the audio ends with the file.
            const std::int64_t bytes = std::min<std::int64_t>(chunk.size, file.Size() - chunk.body);
            if (pcm && bitsPerFrame && bytes >= 0)
                samples = bytes * 8 / *bitsPerFrame;
        } else if (Is(chunk, "id3 ") || Is(chunk, "ID3 ")) {
            if (id3v2.empty())
                AddId3v2Chunk(file, chunk, id3v2);
        } else if (Is(chunk, "LIST")) {
            AddInfoChunk(file, chunk, info);
        }
        return true;
    });
    tags.lengthMs = LengthMsOf(samples, rate);
    tags.fields = std::move(id3v2);
    tags.fields.insert(tags.fields.end(), info.begin(), info.end());
    return tags;
}

TitleTags ReadAiff(FileBytes& file) {
    TitleTags tags;
    const std::uint8_t* h = file.At(0, 12);
    if (h == nullptr || std::memcmp(h, "FORM", 4) != 0 ||
        (std::memcmp(h + 8, "AIFF", 4) != 0 && std::memcmp(h + 8, "AIFC", 4) != 0))
        return tags;
    tags.recognised = true;
    std::int64_t frames = -1;
    double rate = 0;
    std::vector<TagField> id3v2;
    std::vector<TagField> text;
    Chunks(file, true, [&](const Chunk& chunk) {
        if (Is(chunk, "COMM") && chunk.size >= 18) {
            if (const std::uint8_t* c = file.At(chunk.body, 18)) {
                frames = Big32(c + 2);
                rate = Extended(c + 8);
            }
        } else if ((Is(chunk, "ID3 ") || Is(chunk, "id3 ")) && id3v2.empty()) {
            AddId3v2Chunk(file, chunk, id3v2);
        } else if (Is(chunk, "NAME") || Is(chunk, "AUTH") || Is(chunk, "ANNO")) {
            AddAiffText(file, chunk, text);
        }
        return true;
    });
    // The ID3 chunk's fields first, as a WAV file's ID3v2 before its INFO.
    tags.fields = std::move(id3v2);
    tags.fields.insert(tags.fields.end(), text.begin(), text.end());
    // Rates are whole numbers of hertz; anything else is no rate.
    if (rate >= 1 && rate <= 1e7 && rate == std::floor(rate))
        tags.lengthMs = LengthMsOf(frames, static_cast<std::int64_t>(rate));
    return tags;
}

} // namespace zarnu::tag
