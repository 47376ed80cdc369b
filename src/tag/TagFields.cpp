#include "tag/TagFields.h"

#include "lib/taglib/TagText.h"
#include "tag/FileReader.h"
#include "tag/Id3v2Reader.h"
#include "tag/TagStream.h"
#include "util/TextCodec.h"

#include <taglib/apetag.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include <map>
#include <optional>

namespace zarnu::tag {

namespace {

using taglib::ToUtf8;

std::string Name(const TagLib::ByteVector& id) {
    return ReplaceInvalidUtf8(CutAtZero(std::string_view(id.data(), id.size())),
                              InvalidUtf8Unit::Byte);
}

// Adds the frames of the tag; returns the position in `out` of a genre that
// TagLib emptied although the frame holds a text (it drops "(255)").
std::optional<std::size_t> AddId3v2(const TagLib::ID3v2::Tag& tag, std::vector<TagField>& out) {
    std::optional<std::size_t> emptiedGenre;
    static const std::map<std::string, std::string> kSlots = {
        {"TIT2", "TITLE"}, {"TPE1", "ARTIST"}, {"TALB", "ALBUM"}, {"TRCK", "TRACK"},
        {"TYER", "YEAR"},  {"TDRC", "YEAR"},   {"TCON", "GENRE"},
    };
    for (const TagLib::ID3v2::Frame* frame : tag.frameList()) {
        if (const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(frame)) {
            out.push_back({kTagId3v2, "COMMENT", ToUtf8(comment->text())});
            continue;
        }
        const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frame);
        if (!text)
            continue; // pictures, private data, URLs: no text frames
        std::string id = Name(frame->frameID());
        std::string value;
        if (dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
            value = ToUtf8(text->toString()); // "[description] value"
        } else {
            // TagLib splits the stored text at its zero bytes; the value ends at the first.
            const TagLib::StringList values = text->fieldList();
            value = values.isEmpty() ? std::string() : ToUtf8(values.front());
        }
        const auto slot = kSlots.find(id);
        if (id == "TCON" && value.empty() && frame->size() > 1 && !emptiedGenre)
            emptiedGenre = out.size();
        if (slot != kSlots.end())
            id = slot->second;
        out.push_back({kTagId3v2, std::move(id), std::move(value)});
    }
    return emptiedGenre;
}

// The genre as the file stores it, read by the own frame reader.
std::string StoredGenre(const FileReader& file) {
    const ReadAtFunction read = [&file](std::int64_t offset, std::uint8_t* out, std::size_t size) {
        return file.ReadAt(offset, out, size);
    };
    return ReadId3v2Start(read, file.Size()).slots[5];
}

void AddApe(const TagLib::APE::Tag& tag, std::vector<TagField>& out) {
    for (const auto& [key, item] : tag.itemListMap()) {
        if (item.type() == TagLib::APE::Item::Binary)
            continue;
        const TagLib::StringList values = item.values();
        out.push_back({kTagOther, ToUtf8(item.key()),
                       values.isEmpty() ? std::string() : ToUtf8(values.front())});
    }
}

// RIFF INFO texts as the writers of WAV files store them: UTF-8 where it is
// valid, else code page 1252 (TagLib's default would garble those).
class InfoTextHandler : public TagLib::RIFF::Info::StringHandler {
  public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        const std::string_view bytes = CutAtZero(std::string_view(data.data(), data.size()));
        return TagLib::String(Utf8OrCp1252(bytes), TagLib::String::UTF8);
    }
};

void UseInfoTextHandler() {
    // Installed once, before the first WAV file is read on any thread.
    static const bool installed = [] {
        static const InfoTextHandler handler;
        TagLib::RIFF::Info::Tag::setStringHandler(&handler);
        return true;
    }();
    (void)installed;
}

void AddInfo(const TagLib::RIFF::Info::Tag& tag, std::vector<TagField>& out) {
    for (const auto& [id, value] : tag.fieldListMap())
        out.push_back({kTagOther, Name(id), ToUtf8(value)});
}

void AddId3v1(TagLib::MPEG::File& file, std::vector<TagField>& out) {
    if (!file.hasID3v1Tag())
        return;
    // Read the block itself: TagLib would take its texts as Latin-1, they are code page 1252.
    file.seek(-128, TagLib::File::End);
    const TagLib::ByteVector block = file.readBlock(128);
    if (block.size() == 128 && block.startsWith("TAG")) {
        auto fields = ParseId3v1(reinterpret_cast<const std::uint8_t*>(block.data()));
        out.insert(out.end(), fields.begin(), fields.end());
    }
}

} // namespace

std::vector<TagField> ReadTagFields(const FileReader& reader, const char* path,
                                    Container container) {
    std::vector<TagField> fields;
    TagStream stream(reader, path);
    switch (container) {
    case Container::Mpeg: {
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isOpen())
            break;
        if (const auto* tag = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr)
            if (const std::optional<std::size_t> genre = AddId3v2(*tag, fields))
                fields[*genre].value = StoredGenre(reader);
        AddId3v1(file, fields);
        if (const auto* tag = file.hasAPETag() ? file.APETag() : nullptr)
            AddApe(*tag, fields);
        break;
    }
    case Container::Wav: {
        UseInfoTextHandler();
        TagLib::RIFF::WAV::File file(&stream, false);
        if (!file.isValid())
            break;
        if (file.hasID3v2Tag())
            AddId3v2(*file.ID3v2Tag(), fields);
        if (file.hasInfoTag())
            AddInfo(*file.InfoTag(), fields);
        break;
    }
    case Container::Asf:
    case Container::Ogg:
    case Container::Flac:
    case Container::Mp4:
    case Container::Aiff: // the title readers of the tag layer read these (OpenSource)
    case Container::Other:
        break;
    }
    return fields;
}

} // namespace zarnu::tag
