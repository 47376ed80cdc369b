#include "sound/Source.h"

#include "lib/ffmpeg/Error.h"
#include "sound/FormatReader.h"
#include "sound/Sound.h"
#include "tag/FileBytes.h"
#include "tag/FileReader.h"
#include "tag/MpegScan.h"
#include "tag/OggChain.h"
#include "tag/OggReader.h"
#include "tag/SampleTime.h"
#include "tag/TitleReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace zarnu::sound {

namespace {

constexpr std::uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// The first bytes of a file, zero-filled behind its end.
struct Head {
    std::uint8_t bytes[512] = {};
    std::size_t size = 0;

    explicit Head(const tag::FileReader& file) : size(file.ReadAt(0, bytes, sizeof bytes)) {}
};

// Files that begin like another container are never taken for MPEG audio, even
// when some of their bytes look like frame headers.
bool IsOtherContainer(const Head& head) {
    if (head.size < 4)
        return false;
    const std::uint8_t* b = head.bytes;
    return std::memcmp(b, "RIFF", 4) == 0 || std::memcmp(b, "OggS", 4) == 0 ||
           std::memcmp(b, "fLaC", 4) == 0 || std::memcmp(b, kAsfHeader, 4) == 0 ||
           std::memcmp(b, "FORM", 4) == 0 || (head.size >= 8 && std::memcmp(b + 4, "ftyp", 4) == 0);
}

// Voice recorders write a WAV header in front of data that only a demuxer of
// their own reads; probing hands such files to it, and so must we.
bool MayBeVoiceRecording(const Head& head) {
    const std::uint8_t* b = head.bytes;
    return head.size >= 512 && b[16] == 16 && b[17] == 0 && b[18] == 0 && b[19] == 0 &&
           b[256] == 0x84;
}

// The demuxer for a file whose first bytes identify its container beyond doubt,
// by the same signature tests that FFmpeg's probing makes: it would choose that
// demuxer too, after trying every other. nullptr leaves the choice to probing.
const char* DemuxerFor(const Head& head) {
    const std::uint8_t* b = head.bytes;
    // Stream structure version 0 and no header flags beyond the three defined.
    if (std::memcmp(b, "OggS", 4) == 0 && b[4] == 0 && b[5] <= 7)
        return "ogg";
    if (std::memcmp(b, kAsfHeader, sizeof kAsfHeader) == 0)
        return "asf";
    if (std::memcmp(b, "fLaC", 4) == 0)
        return "flac";
    if (std::memcmp(b + 4, "ftyp", 4) == 0)
        return "mov";
    if (std::memcmp(b, "FORM", 4) == 0 &&
        (std::memcmp(b + 8, "AIFF", 4) == 0 || std::memcmp(b + 8, "AIFC", 4) == 0))
        return "aiff";
    if (head.size > 32 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0 &&
        !MayBeVoiceRecording(head))
        return "wav";
    return nullptr;
}

tag::Container ContainerOf(const char* formatName) {
    const std::string name = formatName;
    if (name == "mp3")
        return tag::Container::Mpeg;
    if (name == "ogg")
        return tag::Container::Ogg;
    if (name == "asf")
        return tag::Container::Asf;
    if (name == "wav")
        return tag::Container::Wav;
    if (name == "flac")
        return tag::Container::Flac;
    if (name.rfind("mov,", 0) == 0)
        return tag::Container::Mp4;
    if (name == "aiff")
        return tag::Container::Aiff;
    return tag::Container::Other;
}

// Whether the file holds decodable audio, decided without its decoder: the
// container is sure of its type and its length, FFmpeg has a decoder for the
// stream, and the stream holds packets. Should these fail to decode later, the
// title plays as a damaged file does, skipping them to its end.
bool DecodableByHeader(FormatReader& reader) {
    return reader.HasDecoder() && (reader.IsPcm() || reader.HasPacket());
}

// Why DecodableByHeader said no, in FFmpeg's words.
[[noreturn]] void ThrowUndecodable(const FormatReader& reader) {
    throw ffmpeg::Error(reader.HasDecoder() ? AVERROR_EOF : AVERROR_DECODER_NOT_FOUND);
}

// Decodes the first frame, and all of them when the container gives no length.
bool DecodableByDecoding(FormatReader& reader, std::int64_t& samples) {
    // A file counts as decodable once one frame of it decodes; plain PCM always does.
    if (samples > 0 && reader.IsPcm())
        return true;
    AVFrame* frame = nullptr;
    std::int64_t position = 0;
    if (!reader.Next(frame, position))
        return false;
    if (samples < 0) {
        samples = position + frame->nb_samples;
        while (reader.Next(frame, position))
            samples = std::max(samples, position + frame->nb_samples);
    }
    return true;
}

// Opens the file through FFmpeg's demuxers; the length comes from the container,
// or, when it has none, from counting the decoded samples. Throws ffmpeg::Error
// when the file holds no audio that decodes.
void OpenWithDemuxer(Source& source, const std::shared_ptr<const tag::FileReader>& file,
                     tag::Container& container, const char* demuxer) {
    // Only a file of a known container gets by without its decoder.
    auto reader = FormatReader::Open(source.path, file, demuxer, !demuxer);
    std::int64_t samples = reader->ContainerSamples();
    // A length beyond what a title can have is no length: the samples are counted.
    if (!tag::SamplesToMs(samples, reader->SampleRate()))
        samples = -1;
    if (demuxer && samples > 0) {
        if (!DecodableByHeader(*reader))
            ThrowUndecodable(*reader);
    } else {
        if (demuxer)
            reader = FormatReader::Open(source.path, file, demuxer, true);
        if (!DecodableByDecoding(*reader, samples))
            throw ffmpeg::Error(AVERROR_INVALIDDATA); // not one frame decodes
    }
    const std::optional<std::int64_t> lengthMs = tag::SamplesToMs(samples, reader->SampleRate());
    if (!lengthMs)
        throw ffmpeg::Error(AVERROR_INVALIDDATA);
    source.demuxer = demuxer;
    source.file = file;
    source.sampleRate = reader->SampleRate();
    source.channels = reader->Channels();
    source.lengthMs = *lengthMs;
    container = ContainerOf(reader->FormatName());
}

// A chained Ogg file plays every stream to its end: the length is theirs
// together. Streams that FFmpeg cannot read are left out.
void AddOggChain(Source& source, const std::shared_ptr<const tag::FileReader>& file) {
    std::vector<OggLink> links;
    std::int64_t startMs = 0;
    for (const tag::OggLinkBytes& bytes : tag::FindOggChain(*file)) {
        OggLink link;
        link.file = tag::FileReader::Slice(file, bytes.start, bytes.size);
        std::unique_ptr<FormatReader> reader;
        try {
            if (link.file)
                reader = FormatReader::Open(source.path, link.file, "ogg", false);
        } catch (const ffmpeg::Error&) {
            continue;
        }
        // The length as the scan reads it (Opus less its pre-skip), else the container's.
        const std::int64_t samples = reader ? reader->ContainerSamples() : -1;
        std::optional<std::int64_t> lengthMs =
            reader ? tag::SamplesToMs(samples, reader->SampleRate()) : std::nullopt;
        if (lengthMs) {
            tag::FileBytes linkBytes(*link.file);
            if (const std::int64_t read = tag::ReadOgg(linkBytes).lengthMs; read > 0)
                lengthMs = read;
        }
        // Damaged headers must not add up past what a length can hold.
        if (!lengthMs || *lengthMs > INT32_MAX - startMs || !DecodableByHeader(*reader))
            continue;
        link.sampleRate = reader->SampleRate();
        link.startMs = startMs;
        link.lengthMs = *lengthMs;
        startMs += link.lengthMs;
        links.push_back(std::move(link));
    }
    if (links.size() < 2)
        return;
    source.lengthMs = startMs;
    source.links = std::move(links);
}

// Ogg, FLAC, MP4, AIFF and ASF files give their tags and length as the library
// scan reads them: every route gives the same title and length. A chained Ogg
// file keeps the sum of its streams' lengths, each read so too.
static_assert(kTagVorbis == tag::kTagVorbis && kTagId3v1 == tag::kTagId3v1 &&
              kTagId3v2 == tag::kTagId3v2 && kTagOther == tag::kTagOther &&
              kTagAsf == tag::kTagAsf && kTagMp4 == tag::kTagMp4);

bool TakeTitleReader(Source& source, const tag::FileReader& file, tag::Container container) {
    if (container != tag::Container::Ogg && container != tag::Container::Flac &&
        container != tag::Container::Mp4 && container != tag::Container::Aiff &&
        container != tag::Container::Asf)
        return false;
    tag::FileBytes bytes(file);
    tag::TitleTags read = tag::ReadTitleTags(bytes);
    source.tags = std::move(read.fields);
    if (read.lengthMs > 0 && source.links.empty())
        source.lengthMs = read.lengthMs;
    return true;
}

} // namespace

std::unique_ptr<Source> OpenSource(const char* path) {
    std::shared_ptr<const tag::FileReader> file = tag::FileReader::Open(path);
    auto source = std::make_unique<Source>();
    source->path = path;
    tag::Container container = tag::Container::Mpeg;
    const Head head(*file);
    std::unique_ptr<tag::MpegLayout> mpeg = IsOtherContainer(head) ? nullptr : tag::ScanMpeg(*file);
    if (mpeg && mpeg->Samples() > 0) {
        source->sampleRate = mpeg->format.sampleRate;
        source->channels = mpeg->format.channels;
        source->lengthMs = mpeg->LengthMs();
        source->mpeg = std::move(mpeg);
        source->file = file;
    } else {
        OpenWithDemuxer(*source, file, container, DemuxerFor(head));
        if (container == tag::Container::Ogg)
            AddOggChain(*source, file);
    }
    if (!TakeTitleReader(*source, *file, container))
        source->tags = tag::ReadTagFields(*file, path, container);
    source->container = container;
    return source;
}

} // namespace zarnu::sound
