// Opening streams: exact lengths of every format, files that cannot be
// opened, damaged files decoded to their end, and opening from many threads.

#include "fixtures/Fixtures.h"
#include "sound/Decoder.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"
#include "sound/Source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

namespace zarnu::sound {
namespace {

using fixtures::Format;

// Decodes the whole file as playback would; the count of stereo frames at the file's rate.
std::int64_t DecodedFrames(const std::string& path) {
    // Decodes at the source's own rate, so no resampling alters the count. The result is -1 when
    // the file cannot be opened or has no decoder, which callers can tell from a file that decodes
    // to 0 frames.
    std::unique_ptr<Source> source;
    try {
        source = OpenSource(path.c_str());
    } catch (const std::exception&) {
        return -1;
    }
    auto decoder = CreateDecoder(*source, source->sampleRate);
    if (!decoder)
        return -1;
    std::vector<float> out;
    std::int64_t frames = 0;
    // The bound turns a decoder that keeps promising more into a result of -2 instead of a test
    // that hangs.
    for (int reads = 0; reads < 1'000'000; ++reads) {
        // Emptied before each read, so that the size below stands for this read alone.
        out.clear();
        const bool more = decoder->Read(out);
        // Counted before looking at `more`, because the read that reports the end may still have
        // delivered samples. Two floats make one stereo frame, so 2304 floats count as 1152.
        frames += static_cast<std::int64_t>(out.size() / 2);
        if (!more)
            return frames;
    }
    return -2; // never ended
}

class StreamTest : public ::testing::Test {
  protected:
    fixtures::TempDir dir_;
};

TEST_F(StreamTest, MpegLengthsCountTheFrames) {
    struct Case {
        Format format;
        bool xing;
        int rate;
        int bitrate;
        const char* file;
    };
    const Case cases[] = {
        {Format::Mp3, false, 44100, 128000, "plain.mp3"},
        {Format::Mp3, false, 22050, 64000, "low.mp3"},
        {Format::Mp2, false, 48000, 192000, "plain.mp2"},
    };
    for (const Case& c : cases) {
        fixtures::ToneSpec spec;
        spec.format = c.format;
        // All three cases leave the header out, so the length can only follow from the frames
        // themselves and not from a stored count.
        spec.xingHeader = c.xing;
        spec.sampleRate = c.rate;
        spec.bitrate = c.bitrate;
        spec.seconds = 1.3;
        const auto tone = fixtures::WriteTone(dir_.file(c.file), spec);
        ASSERT_TRUE(tone) << c.file;
        const TSoundStream stream =
            FSOUND_Stream_Open(dir_.file(c.file).c_str(), kStreamAccurateLength, 0, 0);
        ASSERT_NE(stream, 0u) << c.file;
        // Taken from the writer because it depends on the format: 1152 samples for MPEG-1 Layer
        // III and for Layer II, but 576 for Layer III at 22050 Hz.
        const std::int64_t perFrame = tone.frameSamples;
        // Whole milliseconds, with the fraction dropped: 50 frames of 576 samples at 22050 Hz give
        // 1306. The decoded count below must match the same frames exactly, so that playback ends
        // where the length says.
        EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), tone.audioFrames * perFrame * 1000 / c.rate)
            << c.file;
        EXPECT_EQ(DecodedFrames(dir_.file(c.file)), tone.audioFrames * perFrame) << c.file;
        FSOUND_Stream_Close(stream);
    }
}

TEST_F(StreamTest, Mp3WithInfoFrameHasTheLengthOfItsSamples) {
    fixtures::ToneSpec spec;
    spec.format = Format::Mp3;
    // At 44100 Hz this is 55125 samples, which does not fill whole frames of 1152. Counting frames
    // would give at least 48 of them, 1253 ms or more, so the expected 1250 can come only from
    // taking off what the encoder added.
    spec.seconds = 1.25;
    const auto tone = fixtures::WriteTone(dir_.file("xing.mp3"), spec);
    ASSERT_TRUE(tone);
    const TSoundStream stream =
        FSOUND_Stream_Open(dir_.file("xing.mp3").c_str(), kStreamAccurateLength, 0, 0);
    ASSERT_NE(stream, 0u);
    // The encoder's delay and padding are not part of the title.
    EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), 1250);
    // The decoder has to leave out the same samples as the length does, or the position would run
    // past the end.
    EXPECT_EQ(DecodedFrames(dir_.file("xing.mp3")), tone.samplesPerChannel);
    FSOUND_Stream_Close(stream);
}

TEST_F(StreamTest, OtherFormatsTakeTheContainersLength) {
    struct Case {
        Format format;
        const char* file;
        int toleranceMs;
    };
    // ASF stores the play duration in its header, which FFmpeg's muxer rounds up to whole packets.
    const Case cases[] = {
        {Format::Wav, "t.wav", 0}, {Format::Ogg, "t.ogg", 0}, {Format::Wma, "t.wma", 60}};
    for (const Case& c : cases) {
        fixtures::ToneSpec spec;
        spec.format = c.format;
        spec.seconds = 1.5;
        ASSERT_TRUE(fixtures::WriteTone(dir_.file(c.file), spec)) << c.file;
        const TSoundStream stream =
            FSOUND_Stream_Open(dir_.file(c.file).c_str(), kStreamAccurateLength, 0, 0);
        ASSERT_NE(stream, 0u) << c.file;
        // A tolerance of 0 demands the exact value, as for WAV and Ogg.
        EXPECT_NEAR(FSOUND_Stream_GetLengthMs(stream), 1500, c.toleranceMs) << c.file;
        // A loose bound: the whole tone is 66150 frames at 44100 Hz, and this asks only that
        // decoding gets past the first second.
        EXPECT_GT(DecodedFrames(dir_.file(c.file)), 44100) << c.file;
        FSOUND_Stream_Close(stream);
    }
}

TEST_F(StreamTest, FilesThatCannotBeOpened) {
    // A path that exists and has a fitting extension but is a folder.
    std::filesystem::create_directory(dir_.file("folder.mp3"));
    ASSERT_TRUE(fixtures::WriteBytes(dir_.file("empty.mp3"), std::string()));
    // The fixed seed gives the same bytes on every run, as the standard prescribes the sequence of
    // this engine. The same bytes go under five extensions, so that no extension alone gets a file
    // accepted.
    std::mt19937 engine(7);
    std::string random(64 * 1024, '\0');
    for (char& c : random)
        c = static_cast<char>(engine());
    const char* names[] = {"random.mp3", "random.mp2", "random.ogg", "random.wma", "random.wav"};
    for (const char* name : names)
        ASSERT_TRUE(fixtures::WriteBytes(dir_.file(name), random));
    ASSERT_TRUE(fixtures::WriteBytes(dir_.file("riff.wav"),
                                     "RIFF\x10\0\0\0WAVEfmt " + std::string(40, '\x01')));
    // A well-formed tag with no audio after it: a readable title is not enough to make a stream.
    ASSERT_TRUE(fixtures::WriteBytes(dir_.file("tagonly.mp3"),
                                     test::Id3v2Tag(test::Id3v2TextFrame("TIT2", "x"))));
    // These frames are good audio, so only the permissions removed below can be the reason for a
    // refusal.
    ASSERT_TRUE(
        fixtures::WriteBytes(dir_.file("unreadable.mp3"),
                             test::MpegFrames(test::kLayer3Header, test::kLayer3Bytes, 20)));
    std::filesystem::permissions(dir_.file("unreadable.mp3"), std::filesystem::perms::none);
    // A try-out: if the file opens in spite of its permissions, they do not bind this process, and
    // the check further down is left out.
    const bool root =
        FSOUND_Stream_Open(dir_.file("unreadable.mp3").c_str(), 0, 0, 0) != 0; // root reads anyway

    const std::string cases[] = {"missing.mp3", "folder.mp3", "empty.mp3",  "riff.wav",
                                 "tagonly.mp3", "random.mp3", "random.mp2", "random.ogg",
                                 "random.wma",  "random.wav"};
    for (const std::string& name : cases)
        EXPECT_EQ(FSOUND_Stream_Open(dir_.file(name).c_str(), kStreamAccurateLength, 0, 0), 0u)
            << name;
    if (!root) {
        EXPECT_EQ(
            FSOUND_Stream_Open(dir_.file("unreadable.mp3").c_str(), kStreamAccurateLength, 0, 0),
            0u);
    }
    // A null path has to give 0 like a file that cannot be opened.
    EXPECT_EQ(FSOUND_Stream_Open(nullptr, 0, 0, 0), 0u);
    FSOUND_Close();
}

TEST_F(StreamTest, DamagedFilesDecodeToTheirEnd) {
    struct Case {
        Format format;
        const char* file;
    };
    const Case cases[] = {{Format::Mp3, "d.mp3"},
                          {Format::Mp2, "d.mp2"},
                          {Format::Ogg, "d.ogg"},
                          {Format::Wma, "d.wma"},
                          {Format::Wav, "d.wav"}};
    // One engine serves all cases in turn, so the garbage in a file depends on the cases before
    // it. Adding or reordering cases changes the bytes that the later ones get.
    std::mt19937 engine(11);
    for (const Case& c : cases) {
        fixtures::ToneSpec spec;
        spec.format = c.format;
        spec.seconds = 1.0;
        ASSERT_TRUE(fixtures::WriteTone(dir_.file(c.file), spec));
        const std::string good = fixtures::ReadBytes(dir_.file(c.file));
        // Truncated in the middle of its data, and with a stretch of garbage inside.
        std::string garbage = good;
        // Overwrites up to 2000 bytes from one third of the file on and keeps its size. A file of
        // 16000 bytes is damaged from 5333 to 7332, with good data on both sides.
        for (std::size_t i = good.size() / 3; i < good.size() / 3 + 2000 && i < good.size(); ++i)
            garbage[i] = static_cast<char>(engine());
        const std::pair<std::string, std::string> variants[] = {
            {"cut-", good.substr(0, good.size() / 2 + 77)}, {"garbage-", garbage}};
        for (const auto& [prefix, bytes] : variants) {
            const std::string path = dir_.file(prefix + c.file);
            ASSERT_TRUE(fixtures::WriteBytes(path, bytes));
            const TSoundStream stream =
                FSOUND_Stream_Open(path.c_str(), kStreamAccurateLength, 0, 0);
            if (stream == 0)
                continue; // refusing a damaged file is fine too
            const int length = FSOUND_Stream_GetLengthMs(stream);
            // The tone lasts 1000 ms. Damage may shorten the length, but it must not bring it to
            // nothing or stretch it by more than 100 ms.
            EXPECT_GT(length, 0) << path;
            EXPECT_LE(length, 1100) << path;
            int count = 0;
            EXPECT_TRUE(FSOUND_Stream_GetNumTagFields(stream, &count));
            FSOUND_Stream_Close(stream);
            // Opens the file anew, independently of the stream just closed.
            const std::int64_t frames = DecodedFrames(path);
            // Rules out both -1, not decodable, and -2, no end found.
            EXPECT_GE(frames, 0) << path;
            // The tolerance of 1 ms covers the fraction that the length drops: 38 frames of 1152
            // samples last 992.65 ms and are reported as 992. The other formats are not held to
            // this; for them it is enough that decoding ends.
            if (c.format == Format::Mp3 || c.format == Format::Mp2) {
                // Every counted frame plays, damaged or not: the position meets the length.
                EXPECT_NEAR(static_cast<double>(frames) * 1000 / 44100, length, 1.0) << path;
            }
        }
    }
}

TEST_F(StreamTest, ManyThreadsOpenAtOnce) {
    struct File {
        Format format;
        const char* name;
        // Measured below by one thread alone, then the value that the threads compare with.
        int length = 0;
    };
    File files[] = {{Format::Mp3, "a.mp3"},
                    {Format::Ogg, "b.ogg"},
                    {Format::Wma, "c.wma"},
                    {Format::Wav, "d.wav"},
                    {Format::Mp2, "e.mp2"}};
    for (File& f : files) {
        fixtures::ToneSpec spec;
        spec.format = f.format;
        spec.seconds = 0.4;
        // Each format gets a tag kind, because the threads count a stream without tag fields as
        // wrong.
        spec.tags = f.format == Format::Ogg   ? fixtures::TagKind::Vorbis
                    : f.format == Format::Wma ? fixtures::TagKind::Asf
                    : f.format == Format::Wav ? fixtures::TagKind::RiffInfo
                                              : fixtures::TagKind::Id3v2AndId3v1;
        spec.tag.title = "T";
        ASSERT_TRUE(fixtures::WriteTone(dir_.file(f.name), spec));
        const TSoundStream s =
            FSOUND_Stream_Open(dir_.file(f.name).c_str(), kStreamAccurateLength, 0, 0);
        // A failed open needs no check of its own: stream 0 has length 0, which the assertion
        // below refuses.
        f.length = FSOUND_Stream_GetLengthMs(s);
        FSOUND_Stream_Close(s);
        ASSERT_GT(f.length, 0) << f.name;
    }
    // Eight threads add to this. They count instead of asserting, since a failed ASSERT would
    // leave only the thread's function and not the test.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // `t` is copied because the loop goes on changing it while the thread runs. The other
        // names are references, valid because the threads are joined before the scope ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                // In round 0 the threads take files 0 1 2 3 4 0 1 2, so different formats and the
                // same file are opened side by side. Over ten rounds a thread visits each of the
                // five files twice.
                const File& f = files[static_cast<std::size_t>((t + round) % 5)];
                const TSoundStream s =
                    FSOUND_Stream_Open(dir_.file(f.name).c_str(), kStreamAccurateLength, 0, 0);
                int count = 0;
                const char* value = nullptr;
                // The conditions stop at the first one that fails, so a round adds at most one to
                // `wrong`, and the close comes last because the calls before it need the open
                // stream.
                if (s == 0 || FSOUND_Stream_GetLengthMs(s) != f.length ||
                    !FSOUND_Stream_GetNumTagFields(s, &count) || count == 0 ||
                    !FSOUND_Stream_GetTagField(s, 0, nullptr, nullptr, &value, nullptr) || !value ||
                    !FSOUND_Stream_Close(s))
                    ++wrong;
            }
        });
    }
    // A thread that is still joinable when destroyed would end the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(StreamTest, StreamZeroAndClosedStreamsDoNothing) {
    // Zero is what a failed open returns, and a caller may pass it on unchecked. Each call has to
    // take it and answer 0 or false.
    EXPECT_EQ(FSOUND_Stream_Play(kAnyFreeChannel, 0), 0);
    EXPECT_FALSE(FSOUND_Stream_Stop(0));
    EXPECT_FALSE(FSOUND_Stream_SetTime(0, 1000));
    EXPECT_EQ(FSOUND_Stream_GetTime(0), 0);
    EXPECT_EQ(FSOUND_Stream_GetLengthMs(0), 0);
    int count = 5;
    EXPECT_FALSE(FSOUND_Stream_GetNumTagFields(0, &count));
    EXPECT_FALSE(FSOUND_Stream_Close(0));
    EXPECT_FALSE(FSOUND_SetVolume(0, 100));

    fixtures::ToneSpec spec;
    ASSERT_TRUE(fixtures::WriteTone(dir_.file("t.wav"), spec));
    const TSoundStream stream = FSOUND_Stream_Open(dir_.file("t.wav").c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
    // Once closed, the same handle must behave like stream 0: a second close, playing it and
    // asking its length all come to nothing.
    EXPECT_FALSE(FSOUND_Stream_Close(stream));
    EXPECT_EQ(FSOUND_Stream_Play(kAnyFreeChannel, stream), 0);
    EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), 0);
}

} // namespace
} // namespace zarnu::sound
