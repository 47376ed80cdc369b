// Feeds arbitrary bytes to the own MPEG header and ID3v1 reader: as a header
// with any file size, as a tag block, and as a whole file.
#include "info/MP3Tags.h"
#include "util/TextCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

const std::string& ScratchFile() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("zarnu-fuzz-mpeg-" + std::to_string(::getpid()) + ".mp3"))
                                        .string();
    return path;
}

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarnu;
    if (size >= 8) {
        TMpegInfo info;
        std::int32_t fileSize = 0;
        std::memcpy(&fileSize, data + 4, sizeof fileSize);
        info.FileSize = fileSize;
        DecodeMpegHeader(data[0], data[1], data[2], data[3], info);
        if (info.Valid && info.HasDuration)
            Check(info.Duration >= 0);
    }
    if (size >= 128) {
        TID3v1Tag tag;
        ParseID3v1(data, tag);
        for (const std::string* text :
             {&tag.Title, &tag.Artist, &tag.Album, &tag.Year, &tag.Comment})
            Check(IsValidUtf8(*text));
    }
    {
        std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TMpegInfo info;
    TID3v1Tag tag;
    Check(ReadMpegFile(ScratchFile(), info, tag));
    Check(!tag.Present || size > 128);
    Check(info.FileSize == static_cast<std::int32_t>(size) - (tag.Present ? 128 : 0));
    return 0;
}
