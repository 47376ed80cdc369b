#include "tag/MP3Tags.h"

#include "tag/MpegScan.h"
#include "tag/MpegTables.h"
#include "util/File.h"
#include "util/Id3v1Field.h"
#include "util/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {
namespace {

// The bit rate that stands for the forbidden index.
constexpr std::uint16_t kForbiddenBitrate = 65535;

// Rounds to the nearest integer, halves to the even neighbour, whatever the
// floating-point environment is set to.
long double RoundHalfEven(long double x) {
    const long double below = std::floor(x);
    const long double rest = x - below;
    if (rest > 0.5L)
        return below + 1;
    if (rest < 0.5L)
        return below;
    const bool even = std::floor(below / 2.0L) * 2.0L == below;
    return even ? below : below + 1;
}

// Reads up to `size` bytes at `offset`; a short count at the end of the file
// is not an error. Returns the count, or -1 on a read error.
ssize_t ReadAt(int fd, std::uint8_t* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

void DecodeMpegHeader(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                      TMpegInfo& info) {
    info.Valid = b0 == 255 && b1 >= 224;
    info.Version = (b1 >> 3) & 3;
    info.Layer = static_cast<std::uint8_t>(4 - ((b1 >> 1) & 3));
    info.Protected = (b1 & 1) == 0;
    const int group = (info.Version == 3 || info.Version == 1) ? 0 : 1;
    const int column =
        info.Layer == 4 ? 2 : info.Layer - 1; // the reserved layer reads as layer III
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    info.Bitrate =
        bitrateIndex == tag::kForbiddenBitrateIndex
            ? kForbiddenBitrate
            : static_cast<std::uint16_t>(tag::kMpegBitrates[group][column][bitrateIndex]);
    info.SampleRate =
        rateIndex == tag::kReservedSampleRateIndex
            ? 0
            : static_cast<std::uint16_t>(tag::kMpegSampleRates[info.Version][rateIndex]);
    info.PaddingBit = (b2 >> 1) & 1;
    info.Private = b2 & 1;
    info.ChannelMode = b3 >> 6;
    info.IntensityStereo = (b3 >> 4) & 1;
    info.MSStereo = (b3 >> 5) & 1;
    info.RightsBit = (b3 >> 3) & 1;
    info.OriginalBit = (b3 >> 2) & 1;
    info.Emphasis = b3 & 3;
    if (!info.Valid)
        return;

    // Neither a reserved sampling rate (0 Hz) nor the forbidden bit rate
    // describes real frames: no frame length and no duration from them.
    if (info.SampleRate == 0 || info.Bitrate == kForbiddenBitrate) {
        info.FrameLength = 0;
        info.HasDuration = false;
        return;
    }
    const std::uint32_t factor = group == 0 ? 144000 : 72000;
    const std::uint32_t samplesPerFrame = group == 0 ? 1152 : 576;
    info.FrameLength =
        static_cast<std::uint16_t>(info.Bitrate * factor / info.SampleRate + info.PaddingBit);

    // Left to right in extended precision; the divisor is the frame length plus one.
    long double duration = static_cast<long double>(info.FileSize) / (info.FrameLength + 1);
    duration = duration * samplesPerFrame / info.SampleRate * 1000;
    duration = RoundHalfEven(duration);
    if (duration < 0 || duration > std::numeric_limits<std::int32_t>::max()) {
        info.HasDuration = false;
        return;
    }
    info.Duration = static_cast<std::int32_t>(duration);
    info.HasDuration = true;
}

void ParseID3v1(const std::uint8_t* block, TID3v1Tag& tag) {
    tag.Present = block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
    tag.Title = Id3v1FieldText(block + 3, 30);
    tag.Artist = Id3v1FieldText(block + 33, 30);
    tag.Album = Id3v1FieldText(block + 63, 30);
    tag.Year = Id3v1FieldText(block + 93, 4);
    tag.Comment = Id3v1FieldText(block + 97, 29);
    tag.Track = block[126];
    tag.Genre = block[127];
}

namespace {

std::int32_t Saturated(std::int64_t size) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(size, 0, std::numeric_limits<std::int32_t>::max()));
}

// Reads the 128 bytes at the end as an ID3v1 tag; false on a read error.
bool ReadTail(int fd, off_t size, TID3v1Tag& tag) {
    // A file of 128 bytes or less has no room for a tag behind any audio.
    if (size <= 128)
        return true;
    std::uint8_t block[128];
    if (ReadAt(fd, block, sizeof block, size - 128) != static_cast<ssize_t>(sizeof block))
        return false;
    ParseID3v1(block, tag);
    return true;
}

// The length of a file that begins with ID3v2 tags, from the first frame
// behind them.
bool ReadBehindId3v2(int fd, off_t size, TMpegInfo& info, TID3v1Tag& tag, tag::Id3v2Start& id3v2) {
    const tag::ReadAtFunction read = [fd](std::int64_t offset, std::uint8_t* out,
                                          std::size_t count) -> std::size_t {
        const ssize_t got = ReadAt(fd, out, count, static_cast<off_t>(offset));
        return got < 0 ? 0 : static_cast<std::size_t>(got);
    };
    id3v2 = tag::ReadId3v2Start(read, size);
    if (!ReadTail(fd, size, tag))
        return false;
    const std::int64_t audioEnd = size - (tag.Present ? 128 : 0);
    // Longer than any frame of a valid header, enough for the info frame.
    std::uint8_t frame[2048] = {};
    const ssize_t got = ReadAt(fd, frame, sizeof frame, static_cast<off_t>(id3v2.audioStart));
    if (got < 0)
        return false;
    std::memcpy(info.Header, frame, sizeof info.Header);
    info.FileSize = Saturated(audioEnd - id3v2.audioStart);
    DecodeMpegHeader(frame[0], frame[1], frame[2], frame[3], info);
    const std::optional<tag::MpegHeader> header = tag::ParseMpegHeader(frame);
    if (!info.Valid || !header || header->frameBytes > got)
        return true;
    const std::optional<tag::MpegInfoFrame> infoFrame = tag::ParseInfoFrame(frame, *header);
    const std::int64_t samples = infoFrame ? infoFrame->Samples(*header) : -1;
    if (samples < 0)
        return true;
    const std::int64_t ms = samples * 1000 / header->sampleRate;
    info.HasDuration = ms <= std::numeric_limits<std::int32_t>::max();
    if (info.HasDuration)
        info.Duration = static_cast<std::int32_t>(ms);
    return true;
}

} // namespace

bool ReadMpegFile(const std::string& fileName, TMpegInfo& info, TID3v1Tag& tag,
                  tag::Id3v2Start* id3v2) {
    info.Valid = false;
    info.HasDuration = false;
    tag.Present = false;
    // Only a regular file: a folder is no file to read, a FIFO would block.
    std::error_code refused;
    const UniqueFd file = OpenRegularFile(fileName, FileAccess::ReadOnly, refused);
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0)
        return false;
    const off_t size = status.st_size;
    // Sizes beyond the 32-bit field count as its largest value.
    info.FileSize = Saturated(size);

    std::uint8_t head[10] = {};
    if (ReadAt(file.Get(), head, sizeof head, 0) < 0)
        return false;
    if (std::memcmp(head, "ID3", 3) == 0) {
        tag::Id3v2Start start;
        const bool read = ReadBehindId3v2(file.Get(), size, info, tag, id3v2 ? *id3v2 : start);
        if (!read) {
            info.Valid = false;
            info.HasDuration = false;
            tag.Present = false;
        }
        return read;
    }
    std::memcpy(info.Header, head, sizeof info.Header);
    DecodeMpegHeader(info.Header[0], info.Header[1], info.Header[2], info.Header[3], info);
    if (!ReadTail(file.Get(), size, tag)) {
        info.Valid = false;
        info.HasDuration = false;
        return false;
    }
    if (tag.Present)
        info.FileSize -= 128; // the duration stays as derived from the full size
    return true;
}

} // namespace zarnu
