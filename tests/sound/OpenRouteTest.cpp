// Opening a file of a known container straight with its demuxer, read through
// the sound layer's own file handle, gives what probing and FFmpeg's own file
// access give; tags read through the own stream match TagLib's file stream;
// and a file whose decoder cannot start plays as a damaged file, to its end.

#include "fixtures/Fixtures.h"
#include "lib/ffmpeg/Error.h"
#include "sound/FormatReader.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"
#include "tag/FileReader.h"
#include "tag/TagStream.h"

#include <gtest/gtest.h>

#include <taglib/tfilestream.h>

#include <cstring>

namespace zarnu::sound {
namespace {

using fixtures::Format;

// Little-endian 64-bit value written into `bytes` at `at`.
void PutLe64(std::string& bytes, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offset of the ASF object with this GUID (as stored), npos when missing.
std::size_t FindObject(const std::string& bytes, const std::uint8_t (&guid)[16]) {
    return bytes.find(std::string(reinterpret_cast<const char*>(guid), 16));
}

constexpr std::uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::uint8_t kStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                                0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

class OpenRouteTest : public ::testing::Test {
  protected:
    std::string Tone(Format format, fixtures::TagKind tags, const char* name) {
        fixtures::ToneSpec spec;
        spec.format = format;
        spec.seconds = 0.7;
        spec.tags = tags;
        spec.tag.title = "Titel";
        spec.tag.artist = "Band";
        const std::string path = dir_.file(name);
        EXPECT_TRUE(fixtures::WriteTone(path, spec)) << name;
        return path;
    }

    fixtures::TempDir dir_;
};

std::unique_ptr<FormatReader> TryOpen(const std::string& path,
                                      const std::shared_ptr<const tag::FileReader>& file,
                                      const char* demuxer, bool withDecoder) {
    try {
        return FormatReader::Open(path, file, demuxer, withDecoder);
    } catch (const ffmpeg::Error&) {
        return nullptr;
    }
}

TEST_F(OpenRouteTest, KnownContainersOpenAsProbingOpensThem) {
    std::string wma = fixtures::ReadBytes(Tone(Format::Wma, fixtures::TagKind::Asf, "t.wma"));
    // A header object that claims to reach far beyond any file: seeking there
    // fails on a file handle, and the demuxer reads on where it was.
    const std::size_t properties = FindObject(wma, kFileProperties);
    ASSERT_NE(properties, std::string::npos);
    PutLe64(wma, properties + 16, 0x0080'0000'0000'0000ull);
    ASSERT_TRUE(fixtures::WriteBytes(dir_.file("huge.wma"), wma));

    const std::pair<std::string, const char*> cases[] = {
        {Tone(Format::Ogg, fixtures::TagKind::Vorbis, "t.ogg"), "ogg"},
        {dir_.file("t.wma"), "asf"},
        {Tone(Format::Wav, fixtures::TagKind::RiffInfo, "t.wav"), "wav"},
        {dir_.file("huge.wma"), "asf"},
    };
    for (const auto& [path, demuxer] : cases) {
        const std::shared_ptr<const tag::FileReader> file = tag::FileReader::Open(path.c_str());
        ASSERT_TRUE(file) << path;
        const auto probed = TryOpen(path, file, nullptr, true);
        const auto direct = TryOpen(path, file, demuxer, false);
        ASSERT_EQ(probed != nullptr, direct != nullptr) << path;
        if (!probed)
            continue;
        EXPECT_STREQ(probed->FormatName(), direct->FormatName()) << path;
        EXPECT_EQ(probed->ContainerSamples(), direct->ContainerSamples()) << path;
        EXPECT_EQ(probed->SampleRate(), direct->SampleRate()) << path;
        EXPECT_EQ(probed->Channels(), direct->Channels()) << path;
        EXPECT_TRUE(direct->HasDecoder()) << path;
        EXPECT_TRUE(direct->HasPacket()) << path;
    }
}

TEST_F(OpenRouteTest, TagStreamReadsAndSeeksAsTagLibsFileStream) {
    std::string bytes(5000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    const std::string path = dir_.file("bytes.bin");
    ASSERT_TRUE(fixtures::WriteBytes(path, bytes));
    const auto file = tag::FileReader::Open(path.c_str());
    ASSERT_TRUE(file);
    tag::TagStream own(*file, path);
    TagLib::FileStream reference(path.c_str(), true);
    ASSERT_TRUE(reference.isOpen());
    EXPECT_EQ(own.length(), reference.length());

    using P = TagLib::IOStream::Position;
    struct Step {
        long offset;
        P from;
        unsigned long read;
    };
    // Reads inside, across and behind the end, long reads that TagLib cuts to
    // the file's length, seeks before the start and far behind the end.
    const Step steps[] = {
        {0, P::Beginning, 10},
        {100, P::Current, 3000},
        {-50, P::End, 200},
        {0, P::Current, 10},
        {4990, P::Beginning, 1},
        {-6000, P::Current, 4},
        {-10, P::Beginning, 4},
        {20000, P::Beginning, 8},
        {0, P::Beginning, 6000},
        {0x7FFF'FFFF'FFFF'0000, P::Beginning, 4},
        {3, P::Beginning, 1024},
        {1, P::Beginning, 100000},
        {17000, P::Beginning, 2000},
        {2, P::End, 3},
        {-1, P::End, 0},
    };
    for (const Step& step : steps) {
        own.seek(step.offset, step.from);
        reference.seek(step.offset, step.from);
        ASSERT_EQ(own.tell(), reference.tell()) << step.offset;
        const TagLib::ByteVector a = own.readBlock(step.read);
        const TagLib::ByteVector b = reference.readBlock(step.read);
        EXPECT_EQ(a, b) << step.offset << " " << step.read;
        EXPECT_EQ(own.tell(), reference.tell()) << step.offset << " " << step.read;
    }
}

TEST_F(OpenRouteTest, FileWhoseDecoderCannotStartPlaysToItsEnd) {
    // The decoder refuses a stream without a block size; the container's own
    // header is intact and gives the length and the tags.
    std::string wma = fixtures::ReadBytes(Tone(Format::Wma, fixtures::TagKind::Asf, "t.wma"));
    const std::size_t stream = FindObject(wma, kStreamProperties);
    ASSERT_NE(stream, std::string::npos);
    wma[stream + 90] = 0; // WAVEFORMATEX.nBlockAlign
    wma[stream + 91] = 0;
    const std::string path = dir_.file("noblock.wma");
    ASSERT_TRUE(fixtures::WriteBytes(path, wma));

    testing::UseDiskOutput(dir_.file("capture.raw"));
    ASSERT_TRUE(FSOUND_SetOutput(kOutputAuto));
    ASSERT_TRUE(FSOUND_Init(44100, 1, kInitKeepPlaying));
    const TSoundStream handle = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
    ASSERT_NE(handle, 0u);
    const int length = FSOUND_Stream_GetLengthMs(handle);
    EXPECT_NEAR(length, 700, 60);
    int count = 0;
    ASSERT_TRUE(FSOUND_Stream_GetNumTagFields(handle, &count));
    EXPECT_GE(count, 2);
    EXPECT_NE(FSOUND_Stream_Play(kAnyFreeChannel, handle), 0);
    // Nothing decodes, so the end is reached long before the title's length has passed.
    EXPECT_TRUE(test::WaitForTime(handle, length, 400));
    EXPECT_TRUE(FSOUND_Stream_Close(handle));
    FSOUND_Close();
    testing::UseDiskOutput("");
}

TEST_F(OpenRouteTest, AHeaderClaimingAnEndlessPlayTimeGivesTheCountedLength) {
    // The play time (100 ns units) of 1.5e16 samples at 44100 Hz: its length
    // in milliseconds no longer fits the arithmetic of a plain product. The
    // same file without a play time has its samples counted.
    std::string wma = fixtures::ReadBytes(Tone(Format::Wma, fixtures::TagKind::Asf, "t.wma"));
    const std::size_t properties = FindObject(wma, kFileProperties);
    ASSERT_NE(properties, std::string::npos);
    const std::uint64_t endless = 15'000'000'000'000'000ull / 44100 * 10'000'000ull;
    for (const std::uint64_t playTime : {std::uint64_t{0}, endless}) {
        PutLe64(wma, properties + 64, playTime);
        ASSERT_TRUE(fixtures::WriteBytes(dir_.file(std::to_string(playTime) + ".wma"), wma));
    }

    ASSERT_TRUE(FSOUND_SetOutput(kOutputSilent));
    ASSERT_TRUE(FSOUND_Init(44100, 1, kInitKeepPlaying));
    int lengths[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string path = dir_.file((i == 0 ? "0" : std::to_string(endless)) + ".wma");
        const TSoundStream handle = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
        ASSERT_NE(handle, 0u) << path;
        lengths[i] = FSOUND_Stream_GetLengthMs(handle);
        EXPECT_TRUE(FSOUND_Stream_Close(handle));
    }
    FSOUND_Close();
    EXPECT_NEAR(lengths[0], 700, 120);
    EXPECT_EQ(lengths[1], lengths[0]);
}

} // namespace
} // namespace zarnu::sound
