#include "tag/FlacReader.h"

#include "tag/ByteOrder.h"
#include "tag/TagFields.h"

#include <cstring>
#include <string>
#include <string_view>

namespace zarnu::tag {

namespace {

constexpr int kStreamInfoBlock = 0;
constexpr int kCommentBlock = 4;
constexpr int kPictureBlock = 6;
// More blocks than any encoder writes; padding and seek tables come singly.
constexpr int kMaxBlocks = 1024;
// A picture block's type and description are read up to this far.
constexpr std::size_t kPictureHead = 1024;

// "PICTURE: Bild image/png, 1'234 Bytes": the block's type, description and
// sizes, then the picture's bytes, which are not read.
TagField PictureField(FileBytes& file, std::int64_t at, std::uint32_t length) {
    const std::size_t head =
        static_cast<std::size_t>(std::min<std::uint32_t>(length, kPictureHead));
    const std::uint8_t* p = file.At(at, head);
    std::string mime;
    std::int64_t bytes = length;
    if (p != nullptr && head >= 8) {
        const std::uint32_t mimeLength = Big32(p + 4);
        if (mimeLength <= head - 8) {
            mime.assign(reinterpret_cast<const char*>(p + 8), mimeLength);
            const std::size_t descriptionAt = 8 + mimeLength;
            if (head - descriptionAt >= 4) {
                const std::uint32_t description = Big32(p + descriptionAt);
                const std::size_t sizeAt = descriptionAt + 4 + std::size_t{description} + 16;
                if (description <= head && sizeAt + 4 <= head &&
                    Big32(p + sizeAt) <= length - (sizeAt + 4))
                    bytes = Big32(p + sizeAt);
            }
        }
    }
    std::string text;
    for (char c : mime) // a type is plain ASCII; anything else would not print
        if (c >= 0x20 && c < 0x7F)
            text += c;
    return {kTagVorbis, "PICTURE", PictureText(text, bytes)};
}

} // namespace

std::optional<StreamInfo> ParseStreamInfo(const std::uint8_t* b) {
    StreamInfo info;
    info.sampleRate = static_cast<int>((std::uint32_t{b[10]} << 12) | (std::uint32_t{b[11]} << 4) |
                                       (std::uint32_t{b[12]} >> 4));
    info.samples = static_cast<std::int64_t>((std::uint64_t{b[13]} & 0x0F) << 32 | Big32(b + 14));
    if (info.sampleRate == 0)
        return std::nullopt;
    return info;
}

void ReadFlacBlocks(FileBytes& file, std::int64_t at, TitleTags& tags) {
    std::optional<StreamInfo> info;
    bool complete = false; // the last block was reached: audio may follow
    for (int block = 0; block < kMaxBlocks; ++block) {
        const std::uint8_t* h = file.At(at, 4);
        if (h == nullptr)
            break;
        const bool last = (h[0] & 0x80) != 0;
        const int type = h[0] & 0x7F;
        const std::uint32_t length = Big24(h + 1);
        at += 4;
        if (length > file.Size() - at)
            break; // cut short: what came before still counts
        if (type == kStreamInfoBlock && length >= 34 && !info) {
            if (const std::uint8_t* p = file.At(at, 34))
                info = ParseStreamInfo(p);
        } else if (type == kCommentBlock) {
            if (const std::uint8_t* p = file.At(at, length)) {
                std::vector<TagField> comments =
                    ParseVorbisComments(std::string_view(reinterpret_cast<const char*>(p), length));
                tags.fields.insert(tags.fields.end(), comments.begin(), comments.end());
            }
        } else if (type == kPictureBlock) {
            tags.fields.push_back(PictureField(file, at, length));
        }
        at += length;
        if (last) {
            complete = true;
            break;
        }
    }
    // Cut short in its metadata, a file holds no audio that the length could name.
    if (info && complete)
        tags.lengthMs = LengthMsOf(info->samples, info->sampleRate);
}

std::int64_t SkipId3v2Tags(FileBytes& file) {
    std::int64_t at = 0;
    for (;;) {
        const std::uint8_t* h = file.At(at, 10);
        if (h == nullptr || std::memcmp(h, "ID3", 3) != 0 || ((h[6] | h[7] | h[8] | h[9]) & 0x80))
            return at;
        const std::int64_t size = (std::int64_t{h[6]} << 21) | (std::int64_t{h[7]} << 14) |
                                  (std::int64_t{h[8]} << 7) | std::int64_t{h[9]};
        const bool footer = h[3] == 4 && (h[5] & 0x10) != 0;
        at += 10 + size + (footer ? 10 : 0);
        if (at >= file.Size())
            return file.Size();
    }
}

TitleTags ReadFlac(FileBytes& file) {
    TitleTags tags;
    const std::int64_t start = SkipId3v2Tags(file);
    const std::uint8_t* magic = file.At(start, 4);
    if (magic == nullptr || std::memcmp(magic, "fLaC", 4) != 0)
        return tags;
    tags.recognised = true;
    ReadFlacBlocks(file, start + 4, tags);
    return tags;
}

} // namespace zarnu::tag
