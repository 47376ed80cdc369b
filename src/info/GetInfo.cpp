#include "info/GetInfo.h"

#include "common/TextFormat.h"
#include "info/TagDescription.h"
#include "info/TitleTemplate.h"
#include "tag/MP3Tags.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cstddef>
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

// ID3v1 values replace those of ID3v2, as in the fields the sound library
// reports: blank texts and the genre 255 (none) give no value there.
void MergeId3v1(const TID3v1Tag& tag, TemplateSlots& slots) {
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
        slots[5] = std::to_string(tag.Genre);
}

// The own reader's route: header (behind any ID3v2 tags) and ID3v1 tag, no
// sound library.
void ReadOwnRoute(TPlaylistItem& item) {
    TMpegInfo info;
    TID3v1Tag tag;
    tag::Id3v2Start id3v2;
    ReadMpegFile(item.FileName, info, tag, &id3v2);
    if (info.Valid && info.HasDuration) {
        item.Length = info.Duration;
        UpdateItemTexts(item);
    }
    TemplateSlots slots = id3v2.slots;
    slots[5] = slots[5].empty() ? slots[5] : Id3v2GenreName(slots[5]);
    if (tag.Present)
        MergeId3v1(tag, slots);
    if (!AnySlotFilled(slots))
        return; // the title stays the file name
    // The ID3v1 genre 255 names its lack of a genre when nothing else does.
    if (slots[5].empty() && tag.Present)
        slots[5] = std::to_string(tag.Genre);
    item.Title =
        ApplyTitleTemplate(slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6]);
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

TSoundStream ReadSoundRoute(TPlaylistItem& item, std::vector<std::string>* lines, std::uint8_t mode,
                            bool& opened, TemplateSlots* slotsRead) {
    const TSoundStream stream =
        FSOUND_Stream_Open(item.FileName.c_str(), kStreamAccurateLength, 0, 0);
    opened = stream != 0;
    if (stream == 0)
        return 0;
    item.Length = FSOUND_Stream_GetLengthMs(stream);
    UpdateItemTexts(item);
    if (lines != nullptr)
        lines->push_back(DurationLine(item.Length));

    const std::vector<TagField> fields = ReadTagFields(stream);
    const TemplateSlots slots = DescribeTagFields(fields, lines);
    if (slotsRead != nullptr)
        *slotsRead = slots;
    if (AnySlotFilled(slots))
        item.Title = ApplyTitleTemplate(slots[0], slots[1], slots[2], slots[3], slots[4], slots[5],
                                        slots[6]);
    if (mode == 2)
        return stream;
    FSOUND_Stream_Close(stream);
    return 0; // closed: hand out no handle that could be used again
}

} // namespace

TSoundStream ReadTitleInfo(TPlaylistItem* item, const std::string& ext,
                           std::vector<std::string>* lines, std::uint8_t mode,
                           TemplateSlots* slots) {
    if (slots != nullptr)
        *slots = {};
    if (item == nullptr)
        return 0;
    std::string before = item->Title;
    const std::string_view fileName = item->FileName;
    const std::size_t slash = fileName.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    item->Title = ReplaceInvalidUtf8(fileName.substr(nameStart), InvalidUtf8Unit::Sequence);
    if (lines != nullptr) {
        lines->clear();
        lines->push_back(
            ReplaceInvalidUtf8(fileName.substr(0, nameStart), InvalidUtf8Unit::Sequence));
        lines->push_back(item->Title);
        lines->push_back("Größe: " + FormatThousands(item->FileSize));
    }
    item->Title = DropLastChars(item->Title, CodePoints(ext));

    if (mode == 0 && (ext == ".mp3" || ext == ".mp2")) {
        ReadOwnRoute(*item);
        return 0;
    }
    bool opened = false;
    const TSoundStream stream = ReadSoundRoute(*item, lines, mode, opened, slots);
    // A title drawn or clicked while its file is out of reach (a drive
    // unplugged) keeps what the library knows of it, if anything.
    if (!opened && mode != 0 && !before.empty())
        item->Title = std::move(before);
    return stream;
}

} // namespace zarnu
