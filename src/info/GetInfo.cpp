#include "info/GetInfo.h"

#include "common/TextFormat.h"
#include "info/TagDescription.h"
#include "info/TitleTemplate.h"
#include "tag/FileBytes.h"
#include "tag/FileReader.h"
#include "tag/MpegTitle.h"
#include "tag/TitleReader.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace zarnu {
namespace {

std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// Drops `count` characters (UTF-8 code points) from the end of text.
std::string DropLastChars(const std::string& text, std::size_t count) {
    std::size_t end = text.size();
    while (count > 0 && end > 0) {
        --end;
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80)
            --count;
    }
    return text.substr(0, end);
}

// A text the sound layer reports, made valid UTF-8: tags may carry any bytes.
std::string ReportedText(const char* text) {
    return text == nullptr ? std::string() : ReplaceInvalidUtf8(text, InvalidUtf8Unit::Sequence);
}

bool AnySlotFilled(const TemplateSlots& slots) {
    return std::any_of(slots.begin(), slots.end(), [](const std::string& s) { return !s.empty(); });
}

// The tag layer's reading of a file, the same on every route: the slots and
// the length it gives are the title's, whatever the sound library reports.
struct OwnReading {
    bool read = false; // one of the readers knew the file
    std::optional<std::int64_t> lengthMs;
    TemplateSlots slots;
    bool anySlot = false;
};

OwnReading FromMpegTitle(const tag::MpegTitle& title) {
    OwnReading reading;
    reading.read = true;
    reading.lengthMs = title.lengthMs;
    reading.anySlot = title.anySlot;
    reading.slots = title.slots;
    std::string& genre = reading.slots[5];
    genre = genre.empty() ? genre : Id3v2GenreName(genre);
    return reading;
}

OwnReading FromTitleTags(const tag::TitleTags& tags) {
    OwnReading reading;
    reading.read = true;
    if (tags.lengthMs >= 0)
        reading.lengthMs = tags.lengthMs;
    std::vector<TagField> fields;
    fields.reserve(tags.fields.size());
    for (const tag::TagField& field : tags.fields)
        fields.push_back({field.kind, field.name, field.value});
    reading.slots = DescribeTagFields(fields, nullptr);
    reading.anySlot = AnySlotFilled(reading.slots);
    return reading;
}

// Reads the file with the tag layer's readers: the MPEG reader first for a
// file named as MPEG audio, the readers of the other containers (told by the
// file's first bytes) first for any other, then the other one where the first
// found nothing. `read` is false when neither knew the file; for a file named
// as MPEG audio only when it could not be opened.
OwnReading ReadOwn(const std::string& fileName, bool mpegName) {
    try {
        const std::unique_ptr<tag::FileReader> file = tag::FileReader::Open(fileName.c_str());
        std::optional<tag::MpegTitle> mpeg;
        if (mpegName) {
            mpeg = tag::ReadMpegTitle(*file);
            if (mpeg->lengthMs)
                return FromMpegTitle(*mpeg);
        }
        tag::FileBytes bytes(*file);
        const tag::TitleTags tags = tag::ReadTitleTags(bytes);
        if (tags.recognised)
            return FromTitleTags(tags);
        if (!mpeg)
            mpeg = tag::ReadMpegTitle(*file);
        if (mpegName || mpeg->lengthMs || mpeg->anySlot)
            return FromMpegTitle(*mpeg);
    } catch (const std::exception&) {
        // missing, unreadable or no regular file: nothing to read
    }
    return {};
}

// Takes the own reading into the item; the slots it was made of into `slotsRead`.
void TakeOwnReading(const OwnReading& own, const std::string& titleTemplate, TPlaylistItem& item,
                    TemplateSlots* slotsRead) {
    if (own.lengthMs && *own.lengthMs <= std::numeric_limits<std::int32_t>::max()) {
        item.Length = static_cast<std::int32_t>(*own.lengthMs);
        UpdateItemTexts(item);
    }
    if (!own.anySlot)
        return; // the title stays the file name
    if (slotsRead != nullptr)
        *slotsRead = own.slots;
    const TemplateSlots& s = own.slots;
    item.Title = ApplyTitleTemplate(titleTemplate, s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
}

std::vector<TagField> ReadTagFields(TSoundStream stream) {
    int count = 0;
    if (!FSOUND_Stream_GetNumTagFields(stream, &count) || count < 0)
        count = 0;
    std::vector<TagField> fields;
    fields.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int kind = -1;
        const char* name = nullptr;
        const char* value = nullptr;
        int length = 0; // the texts end at their zero byte; the length is not needed
        FSOUND_Stream_GetTagField(stream, i, &kind, &name, &value, &length);
        fields.push_back({kind, ReportedText(name), ReportedText(value)});
    }
    return fields;
}

TSoundStream ReadSoundRoute(TPlaylistItem& item, const std::string& titleTemplate,
                            std::vector<std::string>* lines, std::uint8_t mode, bool& opened,
                            TemplateSlots* slotsRead, const OwnReading* own) {
    const TSoundStream stream =
        FSOUND_Stream_Open(item.FileName.c_str(), kStreamAccurateLength, 0, 0);
    opened = stream != 0;
    if (own != nullptr)
        TakeOwnReading(*own, titleTemplate, item, slotsRead);
    if (stream == 0)
        return 0;
    // The stream's length where the own reader found none.
    if (own == nullptr || !own->lengthMs) {
        item.Length = FSOUND_Stream_GetLengthMs(stream);
        UpdateItemTexts(item);
    }
    if (lines != nullptr)
        lines->push_back(DurationLine(item.Length));

    const std::vector<TagField> fields = ReadTagFields(stream);
    const TemplateSlots slots = DescribeTagFields(fields, lines);
    if (own == nullptr) {
        if (slotsRead != nullptr)
            *slotsRead = slots;
        if (AnySlotFilled(slots))
            item.Title = ApplyTitleTemplate(titleTemplate, slots[0], slots[1], slots[2], slots[3],
                                            slots[4], slots[5], slots[6]);
    }
    if (mode == 2)
        return stream;
    FSOUND_Stream_Close(stream);
    return 0; // closed: hand out no handle that could be used again
}

// The file name's extension in lower case, "" when it has none.
std::string LowerExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

} // namespace

TSoundStream ReadTitleInfo(TPlaylistItem* item, const std::string& ext,
                           std::vector<std::string>* lines, std::uint8_t mode,
                           const std::string& titleTemplate, TemplateSlots* slots) {
    if (slots != nullptr)
        *slots = {};
    if (item == nullptr)
        return 0;
    std::string before = item->Title;
    const std::string_view fileName = item->FileName;
    const std::size_t slash = fileName.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    // A file name that is not UTF-8 comes from an old disk: code page 1252.
    item->Title = Utf8OrCp1252(fileName.substr(nameStart));
    if (lines != nullptr) {
        lines->clear();
        lines->push_back(Utf8OrCp1252(fileName.substr(0, nameStart)));
        lines->push_back(item->Title);
        lines->push_back("Größe: " + FormatThousands(item->FileSize));
    }
    // The scan names the extension it found; a click and a start take the file's own.
    const std::string extension =
        ext.empty() && mode != 0 ? LowerExtension(fileName.substr(nameStart)) : ext;
    item->Title = DropLastChars(item->Title, CodePoints(extension));

    const bool mpegName = extension == ".mp3" || extension == ".mp2";
    const OwnReading own = ReadOwn(item->FileName, mpegName);
    if (mode == 0 && own.read) {
        TakeOwnReading(own, titleTemplate, *item, slots);
        return 0;
    }
    bool opened = false;
    const TSoundStream stream =
        ReadSoundRoute(*item, titleTemplate, lines, mode, opened, slots, own.read ? &own : nullptr);
    // A title drawn or clicked while its file is out of reach (a drive
    // unplugged) keeps what the library knows of it, if anything.
    if (!opened && mode != 0 && !before.empty())
        item->Title = std::move(before);
    return stream;
}

} // namespace zarnu
