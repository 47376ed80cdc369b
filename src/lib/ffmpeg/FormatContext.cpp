#include "lib/ffmpeg/FormatContext.h"

#include "lib/ffmpeg/Error.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

namespace zarnu::ffmpeg {

namespace {

// Frees an option dictionary however the open ends.
struct Options {
    AVDictionary* dict = nullptr;
    ~Options() { av_dict_free(&dict); }
};

// A context reading through `io`, with probing bounded.
AVFormatContext* AllocateFor(const IoContext& io) {
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        throw Error(AVERROR(ENOMEM));
    context->pb = io.get();
    context->probesize = FormatContext::kProbeBytes;
    context->format_probesize = FormatContext::kProbeBytes;
    context->max_analyze_duration = std::int64_t{5} * AV_TIME_BASE;
    return context;
}

} // namespace

std::unique_ptr<FormatContext> FormatContext::Open(std::unique_ptr<IoContext> io,
                                                   const char* formats, const std::string& name) {
    Options options;
    av_dict_set(&options.dict, "format_whitelist", formats, 0);
    AVFormatContext* context = AllocateFor(*io);
    // On failure avformat_open_input frees the context, but not the I/O it was given.
    const int result = avformat_open_input(&context, name.c_str(), nullptr, &options.dict);
    // A file that probes as none of the listed formats is refused as an invalid
    // argument; for its reader that means its data is of no format it reads.
    Check(result == AVERROR(EINVAL) ? AVERROR_INVALIDDATA : result);
    std::unique_ptr<FormatContext> opened(new FormatContext(context));
    opened->io_ = std::move(io);
    return opened;
}

std::unique_ptr<FormatContext> FormatContext::OpenAs(std::unique_ptr<IoContext> io,
                                                     const char* format, const std::string& name) {
    // Finding a demuxer by name walks the list of all of them; a few names are asked for.
    static std::mutex mutex;
    static std::map<std::string, const AVInputFormat*, std::less<>> found;
    const AVInputFormat* demuxer = nullptr;
    {
        std::lock_guard lock(mutex);
        auto it = found.find(std::string_view(format));
        if (it == found.end())
            it = found.emplace(format, av_find_input_format(format)).first;
        demuxer = it->second;
    }
    if (!demuxer)
        throw Error(AVERROR_DEMUXER_NOT_FOUND);
    AVFormatContext* context = AllocateFor(*io);
    // On failure avformat_open_input frees the context, but not the I/O it was given.
    Check(avformat_open_input(&context, name.c_str(), demuxer, nullptr));
    std::unique_ptr<FormatContext> opened(new FormatContext(context));
    opened->io_ = std::move(io);
    return opened;
}

FormatContext::~FormatContext() {
    avformat_close_input(&context_);
}

void FormatContext::FindStreamInfo() {
    Check(avformat_find_stream_info(context_, nullptr));
}

int FormatContext::BestAudioStream() const {
    const int index = av_find_best_stream(context_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return index >= 0 ? index : -1;
}

const char* FormatContext::FormatName() const {
    return context_->iformat ? context_->iformat->name : "";
}

} // namespace zarnu::ffmpeg
