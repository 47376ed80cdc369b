// Why a file gives no stream: the error code and the reason in the words of
// the library that found it, for damaged and unsupported files and for paths
// that are no readable file.

#include "fixtures/Fixtures.h"
#include "lib/ffmpeg/Error.h"
#include "sound/Sound.h"
#include "util/File.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace zarnu::sound {
namespace {

using fixtures::Format;

class OpenErrorTest : public ::testing::Test {
  protected:
    // The bytes of a generated tone of `format`, with `edit` applied, as `name`.
    template <class Edit> std::string Damaged(Format format, const char* name, Edit edit) {
        fixtures::ToneSpec spec;
        spec.format = format;
        spec.seconds = 0.5;
        const std::string path = dir_.file(name);
        EXPECT_TRUE(fixtures::WriteTone(path, spec)) << name;
        std::string bytes = fixtures::ReadBytes(path);
        edit(bytes);
        EXPECT_TRUE(fixtures::WriteBytes(path, bytes)) << name;
        return path;
    }

    fixtures::TempDir dir_;
};

std::string FfmpegWords(int code) {
    return ffmpeg::Error(code).what();
}

std::string SystemWords(std::error_code error) {
    return error.message();
}

TEST_F(OpenErrorTest, EachFileThatGivesNoStreamSaysWhyInTheLibrarysWords) {
    std::filesystem::create_directory(dir_.file("folder.ogg"));
    ASSERT_EQ(::mkfifo(dir_.file("pipe.mp3").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {dir_.file("missing.ogg"), kSoundErrorFileNotFound,
         SystemWords(std::make_error_code(std::errc::no_such_file_or_directory))},
        {dir_.file("folder.ogg"), kSoundErrorNotAFile,
         SystemWords(std::make_error_code(std::errc::is_a_directory))},
        {dir_.file("pipe.mp3"), kSoundErrorNotAFile,
         SystemWords(make_error_code(FileErrc::NotRegularFile))},
        // The file ends inside its first page.
        {Damaged(Format::Ogg, "cut.ogg", [](std::string& b) { b.resize(40); }), kSoundErrorFormat,
         FfmpegWords(AVERROR_EOF)},
        // Every byte of the audio and its headers turned to text.
        {Damaged(Format::Mp3, "text.mp3", [](std::string& b) { b.assign(b.size(), 'x'); }),
         kSoundErrorFormat, FfmpegWords(AVERROR_INVALIDDATA)},
        // A WAV header naming a codec (format tag 0x7777) that FFmpeg cannot decode.
        {Damaged(Format::Wav, "codec.wav",
                 [](std::string& b) {
                     b[20] = '\x77';
                     b[21] = '\x77';
                 }),
         kSoundErrorFormat, FfmpegWords(AVERROR_DECODER_NOT_FOUND)},
        // The header of a WMA file without its data object.
        {Damaged(Format::Wma, "header.wma",
                 [](std::string& b) {
                     const std::size_t headerSize =
                         static_cast<unsigned char>(b[16]) | static_cast<unsigned char>(b[17]) << 8;
                     b.resize(headerSize + 50);
                 }),
         kSoundErrorFormat, FfmpegWords(AVERROR_INVALIDDATA)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FSOUND_Stream_Open(c.path.c_str(), kStreamAccurateLength, 0, 0), 0u) << c.path;
        EXPECT_EQ(FSOUND_GetError(), c.error) << c.path;
        EXPECT_FALSE(c.reason.empty()) << c.path;
        EXPECT_EQ(FSOUND_GetErrorReason(), c.reason) << c.path;
    }

    // A stream opened: nothing is wrong any more.
    fixtures::ToneSpec spec;
    ASSERT_TRUE(fixtures::WriteTone(dir_.file("good.wav"), spec));
    const TSoundStream good = FSOUND_Stream_Open(dir_.file("good.wav").c_str(), 0, 0, 0);
    ASSERT_NE(good, 0u);
    EXPECT_EQ(FSOUND_GetError(), kSoundErrorNone);
    EXPECT_STREQ(FSOUND_GetErrorReason(), "");
    FSOUND_Stream_Close(good);
}

} // namespace
} // namespace zarnu::sound
