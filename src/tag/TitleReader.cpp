#include "tag/TitleReader.h"

#include "tag/AsfReader.h"
#include "tag/ChunkReader.h"
#include "tag/FileReader.h"
#include "tag/FlacReader.h"
#include "tag/Mp4Reader.h"
#include "tag/OggReader.h"

#include <cstring>
#include <system_error>

namespace zarnu::tag {

TitleTags ReadTitleTags(FileBytes& file) {
    const std::uint8_t* h = file.At(0, 12);
    if (h == nullptr)
        return {};
    if (std::memcmp(h, "OggS", 4) == 0)
        return ReadOgg(file);
    if (std::memcmp(h, "fLaC", 4) == 0 || std::memcmp(h, "ID3", 3) == 0)
        return ReadFlac(file); // behind ID3v2 tags MPEG audio is the rule: not recognised then
    if (std::memcmp(h + 4, "ftyp", 4) == 0)
        return ReadMp4(file);
    if (std::memcmp(h, "FORM", 4) == 0)
        return ReadAiff(file);
    if (std::memcmp(h, "RIFF", 4) == 0)
        return ReadWav(file);
    if (std::memcmp(h, "\x30\x26\xB2\x75", 4) == 0)
        return ReadAsf(file); // which checks the header object's whole GUID
    return {};
}

TitleTags ReadTitleTags(const std::string& path) {
    std::unique_ptr<FileReader> file;
    try {
        file = FileReader::Open(path.c_str());
    } catch (const std::system_error&) {
        return {}; // missing, unreadable or no regular file
    }
    FileBytes bytes(*file);
    return ReadTitleTags(bytes);
}

} // namespace zarnu::tag
