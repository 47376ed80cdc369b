// The audio fixture generator itself: files decode, lengths and frame counts
// hold, tags land where they belong.
#include "fixtures/Fixtures.h"

#include "tag/MP3Tags.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <fileref.h>
#include <infotag.h>
#include <mpegfile.h>
#include <tag.h>
#include <wavfile.h>

#include <filesystem>

namespace zarnu {
namespace {

using fixtures::Format;
using fixtures::TagKind;
using fixtures::TempDir;
using fixtures::ToneSpec;
using fixtures::WriteTone;

// Duration in ms as FFmpeg's demuxer sees it, -1 when it cannot open the file.
double ProbeMs(const std::string& path) {
    av_log_set_level(AV_LOG_ERROR); // no notes about estimated durations
    AVFormatContext* context = nullptr;
    // On failure avformat_open_input frees the context itself, so this return has nothing to
    // close.
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    double ms = -1;
    // FFmpeg counts the duration in units of 1/AV_TIME_BASE second, so 500,000 becomes 500 ms. An
    // unknown duration is negative and fails the test for > 0, so it also ends as -1.
    if (avformat_find_stream_info(context, nullptr) >= 0 && context->duration > 0)
        ms = static_cast<double>(context->duration) * 1000.0 / AV_TIME_BASE;
    avformat_close_input(&context);
    return ms;
}

// The tag TagLib reads for the file; for WAV its RIFF INFO chunk when it has
// one, since the generic tag of a WAV file is its ID3v2 chunk alone.
struct ReadTag {
    std::string title, artist, album, genre;
    // TagLib gives 0 for a tag without a year, so 0 means "none" here.
    unsigned year = 0;
};

// A file that TagLib cannot open gives the same empty result as one without a tag, so expecting an
// empty title does not tell the two apart.
ReadTag TagOf(const std::string& path) {
    ReadTag result;
    // Copies the texts out as UTF-8. The tag belongs to the file object, which is gone at the end
    // of its block, so no reference to it may be kept.
    const auto take = [&](const TagLib::Tag& tag) {
        result = {tag.title().to8Bit(true), tag.artist().to8Bit(true), tag.album().to8Bit(true),
                  tag.genre().to8Bit(true), tag.year()};
    };
    if (path.ends_with(".wav")) {
        TagLib::RIFF::WAV::File file(path.c_str());
        if (file.isValid())
            take(file.hasInfoTag() ? static_cast<const TagLib::Tag&>(*file.InfoTag())
                                   : *file.tag());
    } else {
        TagLib::FileRef file(path.c_str());
        if (!file.isNull())
            take(*file.tag());
    }
    return result;
}

// Walks an MPEG stream frame by frame from offset 0 (no tags in front).
std::int64_t CountMpegFrames(const std::string& bytes) {
    std::int64_t frames = 0;
    std::size_t at = 0;
    // A frame header takes four bytes, so fewer than that at the end are not decoded.
    while (at + 4 <= bytes.size()) {
        TMpegInfo info;
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
        DecodeMpegHeader(b[0], b[1], b[2], b[3], info);
        // A frame length of 0 would leave the position where it is and the loop would never end.
        if (!info.Valid || info.FrameLength == 0)
            break;
        ++frames;
        at += info.FrameLength;
    }
    // Only a walk that ends exactly at the last byte counts. Foreign bytes after the frames stop
    // it early, and a last frame cut short carries it past the end; both give -1. Empty input
    // gives 0.
    return at == bytes.size() ? frames : -1;
}

TEST(Fixtures, EveryFormatWithItsTagKind) {
    TempDir dir;
    struct Case {
        Format format;
        TagKind kind;
        const char* name;
    };
    // Every format appears at least once, MP3 and WAV twice because their tags can be stored in
    // different ways or be absent.
    const Case cases[] = {
        {Format::Mp3, TagKind::Id3v2AndId3v1, "a.mp3"}, {Format::Mp2, TagKind::Id3v1, "a.mp2"},
        {Format::Ogg, TagKind::Vorbis, "a.ogg"},        {Format::Wma, TagKind::Asf, "a.wma"},
        {Format::Wav, TagKind::RiffInfo, "a.wav"},      {Format::Mp3, TagKind::Ape, "b.mp3"},
        {Format::Wav, TagKind::None, "b.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToneSpec spec;
        spec.format = c.format;
        spec.seconds = 0.5;
        spec.noise = c.format == Format::Wma;
        spec.tags = c.kind;
        // The umlaut and the ß make the comparison below fail if a tag was written or read in the
        // wrong encoding.
        spec.tag.title = "Grüße";
        spec.tag.artist = "Band";
        const std::string path = dir.file(c.name);
        const fixtures::ToneResult result = WriteTone(path, spec);
        ASSERT_TRUE(result);
        // 22,050 samples are the half second asked for at 44,100 Hz. More is allowed, as encoders
        // fill up their last frame.
        EXPECT_EQ(result.samplesPerChannel >= 22050, true);
        const double ms = ProbeMs(path);
        // The window reaches further above 500 ms than below it, since whole frames and padding
        // lengthen a file: half a second of MP3 needs at least 20 frames of 1152 samples, which is
        // already 522 ms.
        EXPECT_GT(ms, 450);
        EXPECT_LT(ms, 650);
        EXPECT_EQ(TagOf(path).title, c.kind == TagKind::None ? "" : "Grüße");
    }
}

TEST(Fixtures, MpegFrameCountsWithoutXingHeader) {
    TempDir dir;
    for (const Format format : {Format::Mp3, Format::Mp2}) {
        ToneSpec spec;
        spec.format = format;
        spec.seconds = 1.0;
        // A Xing header sits in an MPEG frame of its own that carries no sound. Without it, the
        // frames in the file and the audio frames reported by the generator must be equal.
        spec.xingHeader = false;
        const std::string path = dir.file(format == Format::Mp3 ? "a.mp3" : "a.mp2");
        const fixtures::ToneResult result = WriteTone(path, spec);
        ASSERT_TRUE(result);
        EXPECT_EQ(result.frameSamples, 1152);
        EXPECT_EQ(CountMpegFrames(fixtures::ReadBytes(path)), result.audioFrames);
        // The reported duration follows from whole frames and not from the seconds asked for: 39
        // frames, the fewest that hold one second, last 39 * 1152 / 44.1 = 1018.8 ms.
        EXPECT_DOUBLE_EQ(result.durationMs, result.audioFrames * 1152 * 1000.0 / 44100);
    }
    // With a Xing header the stream holds one frame more.
    ToneSpec spec;
    spec.format = Format::Mp3;
    const std::string path = dir.file("x.mp3");
    const fixtures::ToneResult result = WriteTone(path, spec);
    ASSERT_TRUE(result);
    // This count works only if the file starts directly with a frame and has nothing after the
    // last one, so the tone is written without asking for tags.
    EXPECT_EQ(CountMpegFrames(fixtures::ReadBytes(path)), result.audioFrames + 1);
}

TEST(Fixtures, DemoLibrary) {
    TempDir dir;
    const std::vector<std::string> paths = fixtures::MakeDemoLibrary(dir.file("demo"));
    ASSERT_EQ(paths.size(), 12u);
    // The files are read back through FFmpeg and TagLib and not through the project's own readers,
    // so an error there cannot hide one in the generator. An unreadable file fails at once, as its
    // duration is -1.
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const double ms = ProbeMs(path);
        EXPECT_GE(ms, 20'000);
        EXPECT_LE(ms, 40'000);
        const ReadTag tag = TagOf(path);
        EXPECT_FALSE(tag.artist.empty());
        EXPECT_FALSE(tag.title.empty());
        EXPECT_FALSE(tag.album.empty());
        EXPECT_NE(tag.year, 0u);
        EXPECT_FALSE(tag.genre.empty());
    }
}

} // namespace
} // namespace zarnu
