#include "sound/Source.h"

#include "sound/FileReader.h"
#include "sound/FormatReader.h"
#include "sound/MpegScan.h"

#include <cstring>

namespace zarnu::sound {

namespace {

// Files that begin like another container are never taken for MPEG audio, even
// when some of their bytes look like frame headers.
bool IsOtherContainer(const FileReader& file)
{
    static constexpr std::uint8_t kAsf[4] = {0x30, 0x26, 0xB2, 0x75};
    std::uint8_t head[4] = {};
    if (file.ReadAt(0, head, sizeof head) < sizeof head)
        return false;
    return std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "OggS", 4) == 0 ||
           std::memcmp(head, "fLaC", 4) == 0 || std::memcmp(head, kAsf, 4) == 0;
}

Container ContainerOf(const char* formatName)
{
    const std::string name = formatName;
    if (name == "mp3")
        return Container::Mpeg;
    if (name == "ogg")
        return Container::Ogg;
    if (name == "asf")
        return Container::Asf;
    if (name == "wav")
        return Container::Wav;
    return Container::Other;
}

// Opens the file through FFmpeg's demuxers; the length comes from the container,
// or, when it has none, from counting the decoded samples.
bool OpenWithDemuxer(Source& source, Container& container)
{
    auto reader = FormatReader::Open(source.path);
    if (!reader)
        return false;
    std::int64_t samples = reader->ContainerSamples();
    // A file counts as decodable once one frame of it decodes; plain PCM always does.
    if (samples <= 0 || !reader->IsPcm()) {
        AVFrame* frame = nullptr;
        std::int64_t position = 0;
        if (!reader->Next(frame, position))
            return false;
        if (samples < 0) {
            samples = position + frame->nb_samples;
            while (reader->Next(frame, position))
                samples = std::max(samples, position + frame->nb_samples);
        }
    }
    if (samples <= 0)
        return false;
    source.sampleRate = reader->SampleRate();
    source.channels = reader->Channels();
    source.lengthMs = samples * 1000 / source.sampleRate;
    container = ContainerOf(reader->FormatName());
    return true;
}

} // namespace

std::unique_ptr<Source> OpenSource(const char* path)
{
    std::shared_ptr<const FileReader> file = FileReader::Open(path);
    if (!file)
        return nullptr;
    auto source = std::make_unique<Source>();
    source->path = path;
    Container container = Container::Mpeg;
    std::unique_ptr<MpegLayout> mpeg = IsOtherContainer(*file) ? nullptr : ScanMpeg(*file);
    if (mpeg && mpeg->Samples() > 0) {
        source->sampleRate = mpeg->format.sampleRate;
        source->channels = mpeg->format.channels;
        source->lengthMs = mpeg->LengthMs();
        source->mpeg = std::move(mpeg);
        source->file = std::move(file);
    } else if (!OpenWithDemuxer(*source, container)) {
        return nullptr;
    }
    source->tags = ReadTagFields(path, container);
    return source;
}

} // namespace zarnu::sound
