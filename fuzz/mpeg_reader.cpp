// Feeds arbitrary bytes to the own MPEG header, ID3v2 and ID3v1 reader: as a
// header with any file size, as a tag block, as ID3v2 tags in memory and as a
// whole file, read as the library scan reads it.
#include "support/FuzzInput.h"
#include "tag/FileReader.h"
#include "tag/Id3v2Reader.h"
#include "tag/MP3Tags.h"
#include "tag/MpegTitle.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarnu;
    using fuzz::Check;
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
        const zarnu::tag::ReadAtFunction read = [&](std::int64_t offset, std::uint8_t* out,
                                                    std::size_t count) -> std::size_t {
            if (offset < 0 || static_cast<std::uint64_t>(offset) >= size)
                return 0;
            const std::size_t n = std::min(count, size - static_cast<std::size_t>(offset));
            std::memcpy(out, data + offset, n);
            return n;
        };
        const tag::Id3v2Start start = tag::ReadId3v2Start(read, static_cast<std::int64_t>(size));
        Check(start.audioStart >= 0 && start.audioStart <= static_cast<std::int64_t>(size));
        for (const std::string& slot : start.slots)
            Check(IsValidUtf8(slot));
    }
    const std::string& path = fuzz::WriteInputFile("mpeg.mp3", data, size);
    TMpegInfo info;
    TID3v1Tag tag;
    tag::Id3v2Start start;
    Check(ReadMpegFile(path, info, tag, &start));
    Check(!tag.Present || size > 128);
    const auto audio = static_cast<std::int64_t>(size) - start.audioStart - (tag.Present ? 128 : 0);
    Check(info.FileSize == std::max<std::int64_t>(audio, 0));
    Check(!info.HasDuration || info.Duration >= 0);

    // The scan's reading: valid texts, and no length the bytes cannot hold
    // (an MPEG frame holds at most a millisecond of sound per byte; an info
    // frame's count is believed up to two frames beyond what the bytes hold).
    const tag::MpegTitle title = tag::ReadMpegTitle(*tag::FileReader::Open(path.c_str()));
    for (const std::string& slot : title.slots)
        Check(IsValidUtf8(slot));
    Check(title.anySlot == std::any_of(title.slots.begin(), title.slots.end(),
                                       [](const std::string& slot) { return !slot.empty(); }));
    if (title.lengthMs)
        Check(*title.lengthMs >= 0 && *title.lengthMs <= static_cast<std::int64_t>(size) + 300);
    return 0;
}
