// Files of gigabytes that hold only zeros, or audio and then zeros (a
// preallocated download, a sparse file): opening them reads a bounded part.
#include "fixtures/Fixtures.h"
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zarnu;

constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;
// Far more than the searches need, far less than the files hold.
constexpr std::int64_t kReadBound = 8 << 20;

// Bytes this process has read so far, as the kernel counts them.
std::int64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// Grows the file to `size` bytes of zeros without writing them.
void Extend(const std::string& path, std::uintmax_t size) {
    std::filesystem::resize_file(path, size);
}

struct Opened {
    TSoundStream stream = 0;
    std::int64_t bytesRead = 0;
};

Opened Open(const std::string& path) {
    const std::int64_t before = BytesRead();
    Opened opened;
    opened.stream = FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
    opened.bytesRead = BytesRead() - before;
    return opened;
}

TEST(LargeFileTest, ZerosOfEveryAudioTypeAreRefusedAfterAFewHundredKilobytes) {
    fixtures::TempDir dir;
    struct Case {
        const char* name;
        std::uintmax_t size;
    };
    // 4 GiB is beyond what the frame walk lays out; 3 GiB is walked.
    const Case cases[] = {
        {"zeros.mp3", 4 * kGiB}, {"zeros.ogg", 4 * kGiB}, {"zeros.wav", 4 * kGiB},
        {"zeros.wma", 4 * kGiB}, {"small.mp3", 3 * kGiB},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        std::ofstream(path).close();
        Extend(path, c.size);
        const Opened opened = Open(path);
        EXPECT_EQ(opened.stream, 0u) << c.name;
        EXPECT_EQ(FSOUND_GetError(), kSoundErrorFormat) << c.name;
        EXPECT_LT(opened.bytesRead, kReadBound) << c.name;
    }
}

TEST(LargeFileTest, AudioFollowedByZerosEndsWhereTheZerosBegin) {
    fixtures::TempDir dir;
    fixtures::ToneSpec spec;
    spec.format = fixtures::Format::Mp3;
    spec.seconds = 2.0;
    for (const char* name : {"half.mp3", "whole.mp3"})
        ASSERT_TRUE(fixtures::WriteTone(dir.file(name), spec));
    const std::string half = dir.file("half.mp3");
    Extend(half, 3 * kGiB);

    const TSoundStream whole = FSOUND_Stream_Open(dir.file("whole.mp3").c_str(), 0, 0, 0);
    ASSERT_NE(whole, 0u);
    const Opened opened = Open(half);
    ASSERT_NE(opened.stream, 0u);
    EXPECT_EQ(FSOUND_Stream_GetLengthMs(opened.stream), FSOUND_Stream_GetLengthMs(whole));
    EXPECT_LT(opened.bytesRead, kReadBound);
    FSOUND_Stream_Close(opened.stream);
    FSOUND_Stream_Close(whole);
}

} // namespace
