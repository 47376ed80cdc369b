#include "tag/MpegScan.h"

#include "tag/FileReader.h"
#include "tag/MpegTables.h"
#include "tag/SampleTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarnu::tag {

namespace {

// How far behind the tags at the start the first frame may begin, and how far
// behind lost sync the next: a file of gigabytes of zeros is not read whole.
constexpr std::int64_t kFrameSearch = std::int64_t{512} * 1024;
// Frames in a row that make the start of the file count as MPEG audio.
constexpr int kFramesToTrust = 3;
// How far from a sampling point the length estimate looks for a frame.
constexpr std::int64_t kProbeSearch = std::int64_t{8} * 1024;
// Audio up to this size is counted frame by frame for the length estimate.
constexpr std::int64_t kCountWhole = std::int64_t{256} * 1024;

bool SameStream(const MpegHeader& a, const MpegHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           p[0];
}

std::int64_t SkipId3v2(WindowReader& reader, std::int64_t size) {
    std::int64_t pos = 0;
    while (pos + 10 <= size) {
        const std::uint8_t* b = reader.At(pos, 10);
        if (!b || std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF ||
            ((b[6] | b[7] | b[8] | b[9]) & 0x80) != 0)
            break;
        const std::int64_t length = (std::int64_t{b[6]} << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
        pos += 10 + length + ((b[5] & 0x10) ? 10 : 0);
    }
    return std::min(pos, size);
}

std::int64_t AudioEnd(WindowReader& reader, std::int64_t start, std::int64_t size) {
    std::int64_t end = size;
    const std::uint8_t* b = nullptr;
    if (end - start >= 128 && (b = reader.At(end - 128, 3)) && std::memcmp(b, "TAG", 3) == 0)
        end -= 128;
    for (bool changed = true; changed;) {
        changed = false;
        if (end - start >= 32 && (b = reader.At(end - 32, 32)) &&
            std::memcmp(b, "APETAGEX", 8) == 0) {
            const std::int64_t tagSize = LittleEndian32(b + 12);
            const std::int64_t total = tagSize + ((LittleEndian32(b + 20) & 0x80000000u) ? 32 : 0);
            if (tagSize >= 32 && total <= end - start) {
                end -= total;
                changed = true;
            }
        }
        if (end - start >= 15 && (b = reader.At(end - 15, 15)) &&
            std::memcmp(b + 6, "LYRICS200", 9) == 0) {
            std::int64_t length = 0;
            bool digits = true;
            for (int i = 0; i < 6; ++i) {
                digits = digits && b[i] >= '0' && b[i] <= '9';
                length = length * 10 + (b[i] - '0');
            }
            if (digits && length + 15 <= end - start) {
                end -= length + 15;
                changed = true;
            }
        }
    }
    return end;
}

// The first offset in [from, limit) where `need` frames of one stream follow each
// other (or fewer that end exactly at `end`); -1 when there is none.
std::int64_t FindRun(WindowReader& reader, std::int64_t from, std::int64_t limit, std::int64_t end,
                     const MpegHeader* like, int need) {
    for (std::int64_t p = from; p < limit && p + 4 <= end; ++p) {
        const std::uint8_t* b = reader.At(p, 4);
        if (!b)
            return -1;
        if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
            continue;
        const auto first = ParseMpegHeader(b);
        if (!first || (like && !SameStream(*first, *like)))
            continue;
        std::int64_t q = p;
        int found = 0;
        bool reachedEnd = false;
        while (found < need) {
            const std::uint8_t* h = reader.At(q, 4);
            const auto header = h ? ParseMpegHeader(h) : std::nullopt;
            if (!header || !SameStream(*header, *first) || q + header->frameBytes > end)
                break;
            q += header->frameBytes;
            ++found;
            if (q == end || q + 4 > end) {
                reachedEnd = q == end;
                break;
            }
        }
        if (found >= need || (reachedEnd && found > 0))
            return p;
    }
    return -1;
}

// Calls `frame(offset, bytes)` for every frame of the stream of `format` in
// [pos, end), as playback decodes them.
template <typename OnFrame>
void WalkFrames(WindowReader& reader, std::int64_t pos, std::int64_t end, const MpegHeader& format,
                OnFrame frame) {
    while (pos + 4 <= end) {
        const std::uint8_t* b = reader.At(pos, 4);
        const auto header = b ? ParseMpegHeader(b) : std::nullopt;
        if (header && SameStream(*header, format) && pos + header->frameBytes <= end) {
            frame(pos, header->frameBytes);
            pos += header->frameBytes;
            continue;
        }
        // Lost sync: damaged data, or a truncated last frame. Go on at the next
        // frame that another frame (or the end of the audio) follows; the
        // audio ends where none comes within the search.
        pos = FindRun(reader, pos + 1, std::min(end, pos + 1 + kFrameSearch), end, &format, 2);
        if (pos < 0)
            break;
    }
}

// The mean size of the audio frames in [pos, end), from runs of frames at
// points spread evenly over the stretch: a few reads, however long the file
// is. Each run stands for its share of the bytes, so the stretch holds its
// share over its run's mean of frames: the mean over the stretch is the
// harmonic mean of the runs' means. A stream whose sampled frames all share
// the first frame's bit rate is taken as of constant bit rate, whose mean the
// bit rate gives exactly; that shows in the first points already, so only a
// stream of variable bit rate is read at all of them.
double MeanFrameBytes(WindowReader& reader, std::int64_t pos, std::int64_t end,
                      const MpegHeader& format, int bitrateIndex) {
    constexpr int kProbes = 48;
    constexpr int kFirstProbes = 8; // every sixth point, spread over the stretch too
    constexpr int kFramesPerProbe = 8;
    double framesPerByte = 0; // summed over the runs
    int runs = 0;
    bool constant = true;
    const auto probe = [&](int i) {
        const std::int64_t at = pos + (end - pos) * i / kProbes;
        std::int64_t q = FindRun(reader, at, std::min(end, at + kProbeSearch), end, &format, 2);
        std::int64_t bytes = 0;
        int frames = 0;
        for (; q >= 0 && frames < kFramesPerProbe && q + 4 <= end; ++frames) {
            const std::uint8_t* b = reader.At(q, 4);
            const auto header = b ? ParseMpegHeader(b) : std::nullopt;
            if (!header || !SameStream(*header, format) || q + header->frameBytes > end)
                break;
            constant = constant && (b[2] >> 4) == bitrateIndex;
            bytes += header->frameBytes;
            q += header->frameBytes;
        }
        if (frames > 0) {
            framesPerByte += frames / static_cast<double>(bytes);
            ++runs;
        }
    };
    const double bitrate =
        kMpegBitrates[format.version == 3 ? 0 : 1][format.layer - 1][bitrateIndex] * 1000.0;
    const double exact = format.samplesPerFrame * bitrate / 8.0 / format.sampleRate;
    // An encoder pads frames to keep the header's mean; one that did not is taken as it is.
    const auto constantRate = [&] {
        return constant && runs > 0 && std::abs(runs / framesPerByte - exact) < 0.5;
    };
    constexpr int kStride = kProbes / kFirstProbes;
    for (int i = 0; i < kProbes; i += kStride)
        probe(i);
    if (constantRate())
        return exact;
    for (int i = 0; i < kProbes; ++i)
        if (i % kStride != 0)
            probe(i);
    if (runs == 0)
        return exact;
    return constantRate() ? exact : runs / framesPerByte;
}

// The size of the stream's frames at its lowest bit rate, without padding.
double SmallestFrameBytes(const MpegHeader& format) {
    const double bitrate = kMpegBitrates[format.version == 3 ? 0 : 1][format.layer - 1][1] * 1000.0;
    const double bytes = format.samplesPerFrame * bitrate / 8.0 / format.sampleRate;
    return format.layer == 1 ? std::floor(bytes / 4) * 4 : std::floor(bytes);
}

} // namespace

std::int64_t MpegInfoFrame::EndTrim(std::size_t framesFound) const {
    if (!delays || (frames != 0 && frames != framesFound))
        return 0;
    return std::max(0, padding - 529);
}

std::int64_t MpegInfoFrame::Samples(const MpegHeader& format) const {
    if (frames == 0)
        return -1;
    const std::int64_t all = std::int64_t{frames} * format.samplesPerFrame;
    return std::max<std::int64_t>(0, all - StartSkip() - EndTrim(frames));
}

std::optional<MpegInfoFrame> ParseInfoFrame(const std::uint8_t* f, const MpegHeader& h) {
    if (h.layer != 3)
        return std::nullopt;
    const int side = h.version == 3 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    for (const int offset : {4 + side, 4 + side + 2}) {
        if (offset + 8 > h.frameBytes)
            continue;
        const std::uint8_t* x = f + offset;
        if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0)
            continue;
        MpegInfoFrame info;
        const std::uint32_t flags = BigEndian32(x + 4);
        int p = offset + 8;
        if (flags & 1) {
            if (p + 4 <= h.frameBytes)
                info.frames = BigEndian32(f + p);
            p += 4;
        }
        if (flags & 2) {
            if (p + 4 <= h.frameBytes)
                info.bytes = BigEndian32(f + p);
            p += 4;
        }
        p += (flags & 4) ? 100 : 0;
        p += (flags & 8) ? 4 : 0;
        if (p + 24 <= h.frameBytes) {
            const std::uint8_t* v = f + p;
            if (std::memcmp(v, "LAME", 4) == 0 || std::memcmp(v, "Lavf", 4) == 0 ||
                std::memcmp(v, "Lavc", 4) == 0) {
                const std::uint32_t packed = (std::uint32_t{v[21]} << 16) | (v[22] << 8) | v[23];
                info.delays = true;
                info.delay = static_cast<int>(packed >> 12);
                info.padding = static_cast<int>(packed & 0xFFF);
            }
        }
        return info;
    }
    if (36 + 18 <= h.frameBytes && std::memcmp(f + 36, "VBRI", 4) == 0) {
        MpegInfoFrame info;
        info.bytes = BigEndian32(f + 36 + 10);
        info.frames = BigEndian32(f + 36 + 14);
        return info;
    }
    return std::nullopt;
}

std::optional<MpegHeader> ParseMpegHeader(const std::uint8_t* b) {
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (b[1] >> 3) & 3;
    const int layerCode = (b[1] >> 1) & 3;
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    if (version == 1 || layerCode == 0 || bitrateIndex == 0 ||
        bitrateIndex == kForbiddenBitrateIndex || rateIndex == kReservedSampleRateIndex)
        return std::nullopt;
    MpegHeader h;
    h.version = version;
    h.layer = 4 - layerCode;
    h.crc = (b[1] & 1) == 0;
    h.channels = (b[3] >> 6) == 3 ? 1 : 2;
    h.sampleRate = kMpegSampleRates[version][rateIndex];
    const int bitrate = kMpegBitrates[version == 3 ? 0 : 1][h.layer - 1][bitrateIndex] * 1000;
    const int padding = (b[2] >> 1) & 1;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        h.frameBytes = (12 * bitrate / h.sampleRate + padding) * 4;
    } else if (h.layer == 2 || version == 3) {
        h.samplesPerFrame = 1152;
        h.frameBytes = 144 * bitrate / h.sampleRate + padding;
    } else {
        h.samplesPerFrame = 576;
        h.frameBytes = 72 * bitrate / h.sampleRate + padding;
    }
    if (h.frameBytes < 8)
        return std::nullopt;
    return h;
}

std::int64_t MpegLayout::Samples() const {
    const std::int64_t all = static_cast<std::int64_t>(frames.size()) * format.samplesPerFrame;
    return std::max<std::int64_t>(0, all - startSkip - endTrim);
}

std::int64_t MpegLayout::LengthMs() const {
    return SamplesToMs(Samples(), format.sampleRate).value_or(0);
}

std::unique_ptr<MpegLayout> ScanMpeg(const FileReader& file) {
    const std::int64_t size = file.Size();
    // Frame offsets are kept in 32 bits.
    if (size < 4 || size > std::int64_t{0xFFFFFFFF})
        return nullptr;
    WindowReader reader(file);
    const std::int64_t start = SkipId3v2(reader, size);
    const std::int64_t end = AudioEnd(reader, start, size);
    std::int64_t pos =
        FindRun(reader, start, std::min(end, start + kFrameSearch), end, nullptr, kFramesToTrust);
    if (pos < 0)
        return nullptr;

    auto layout = std::make_unique<MpegLayout>();
    layout->format = *ParseMpegHeader(reader.At(pos, 4));
    std::optional<MpegInfoFrame> info;
    if (const std::uint8_t* first =
            reader.At(pos, static_cast<std::size_t>(layout->format.frameBytes)))
        info = ParseInfoFrame(first, layout->format);
    if (info)
        pos += layout->format.frameBytes;

    layout->frames.reserve(static_cast<std::size_t>((end - pos) / layout->format.frameBytes + 16));
    WalkFrames(reader, pos, end, layout->format, [&](std::int64_t frame, int) {
        layout->frames.push_back(static_cast<std::uint32_t>(frame));
    });
    if (layout->frames.empty())
        return nullptr;
    if (info) {
        layout->startSkip = info->StartSkip();
        layout->endTrim = info->EndTrim(layout->frames.size());
    }
    return layout;
}

std::optional<std::int64_t> EstimateMpegLengthMs(const FileReader& file) {
    const std::int64_t size = file.Size();
    if (size < 4 || size > std::int64_t{0xFFFFFFFF})
        return std::nullopt;
    WindowReader reader(file, std::size_t{16} * 1024);
    const std::int64_t start = SkipId3v2(reader, size);
    const std::int64_t end = AudioEnd(reader, start, size);
    std::int64_t pos =
        FindRun(reader, start, std::min(end, start + kFrameSearch), end, nullptr, kFramesToTrust);
    if (pos < 0)
        return std::nullopt;
    const MpegHeader format = *ParseMpegHeader(reader.At(pos, 4));
    const int bitrateIndex = reader.At(pos, 4)[2] >> 4;
    std::optional<MpegInfoFrame> info;
    if (const std::uint8_t* first = reader.At(pos, static_cast<std::size_t>(format.frameBytes)))
        info = ParseInfoFrame(first, format);
    if (info)
        pos += format.frameBytes;

    const std::int64_t skip = info ? info->StartSkip() : 0;
    std::int64_t held = 0;
    std::int64_t samples = 0;
    if (end - pos <= kCountWhole) {
        // Few frames: counted as playback counts them.
        WalkFrames(reader, pos, end, format, [&](std::int64_t, int) { ++held; });
        const std::int64_t trim = info ? info->EndTrim(static_cast<std::size_t>(held)) : 0;
        samples = held * format.samplesPerFrame - skip - trim;
    } else {
        const bool declared = info && info->frames > 0;
        // The declared bytes give the mean unless no frames of the stream could
        // be that small: then they are damage, and the frames are sampled.
        const double declaredMean =
            declared && info->bytes > static_cast<std::uint32_t>(format.frameBytes)
                ? (info->bytes - format.frameBytes) / double(info->frames)
                : 0;
        const bool sampled = declaredMean < SmallestFrameBytes(format);
        const double mean =
            sampled ? MeanFrameBytes(reader, pos, end, format, bitrateIndex) : declaredMean;
        held = static_cast<std::int64_t>(std::floor(static_cast<double>(end - pos) / mean + 0.5));
        // The count, unless the file's size cannot hold it (a download cut
        // short); an estimate a frame or two short still finds the file whole,
        // and one from sampled frames, which may miss by a few percent, one
        // within 5 % of the count.
        const std::int64_t slack = 2 + (sampled ? held / 20 : 0);
        samples = declared && held + slack >= info->frames ? info->Samples(format)
                                                           : held * format.samplesPerFrame - skip;
    }
    if (held == 0)
        return std::nullopt;
    samples = std::max<std::int64_t>(0, samples);
    return SamplesToMs(samples, format.sampleRate);
}

} // namespace zarnu::tag
