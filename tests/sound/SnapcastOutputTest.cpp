// The Snapcast output against a real snapserver with two snapclients that
// write what they play to files: the rooms play the mix in time with each
// other, the clock follows what was sent, and a server that goes away makes
// the output fall back to the local device and come back by itself.

#include "fixtures/Fixtures.h"
#include "fixtures/SnapServer.h"
#include "sound/Sound.h"
#include "sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace zarnu::sound {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;

// A 16-bit stereo WAV of seeded noise at 48000 Hz, the left channel only:
// every stretch of it differs, so a correlation finds its one true offset.
std::vector<float> WriteNoiseWav(const std::string& path, double seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    std::mt19937 random(28);
    std::normal_distribution<float> noise(0.0f, 0.15f);
    std::vector<float> left(static_cast<std::size_t>(frames));
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const float s = std::clamp(noise(random), -0.9f, 0.9f);
        const auto v = static_cast<std::int16_t>(std::lrint(s * 32767.0f));
        left[static_cast<std::size_t>(i)] = static_cast<float>(v) / 32767.0f;
        test::AppendSample16(data, v);
        test::AppendSample16(data, 0);
    }
    std::ofstream out(path, std::ios::binary);
    out << test::Pcm16Wav(data, 2, kRate);
    return left;
}

// The left channel of a client's recording (16-bit stereo).
std::vector<float> ReadRecording(const std::string& path) {
    const std::string bytes = zarnu::test::FileText(path);
    std::vector<float> left(bytes.size() / 4);
    for (std::size_t i = 0; i < left.size(); ++i) {
        std::int16_t v = 0;
        std::memcpy(&v, bytes.data() + 4 * i, 2);
        left[i] = static_cast<float>(v) / 32767.0f;
    }
    return left;
}

double Correlation(const std::vector<float>& a, long aFrom, const std::vector<float>& b, long bFrom,
                   long count) {
    double ab = 0, aa = 0, bb = 0;
    for (long i = 0; i < count; ++i) {
        const double x = a[static_cast<std::size_t>(aFrom + i)];
        const double y = b[static_cast<std::size_t>(bFrom + i)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Where the source's first second lies in the recording: the offset of the
// best correlation near the first loud sample, and that correlation over
// the whole source.
struct Match {
    long offset = -1;
    double correlation = 0;
};
Match FindSource(const std::vector<float>& recording, const std::vector<float>& source) {
    Match match;
    const auto loud = std::find_if(recording.begin(), recording.end(),
                                   [](float s) { return std::abs(s) > 0.2f; });
    if (loud == recording.end())
        return match;
    const long around = loud - recording.begin();
    const long count = static_cast<long>(source.size());
    for (long offset = std::max(0L, around - 2000); offset <= around + 100; ++offset) {
        if (offset + count > static_cast<long>(recording.size()))
            break;
        const double c = Correlation(source, 0, recording, offset, kRate / 4);
        if (c > match.correlation) {
            match.correlation = c;
            match.offset = offset;
        }
    }
    if (match.offset >= 0)
        match.correlation = Correlation(source, 0, recording, match.offset, count);
    return match;
}

// A client's file player writes what plays now: after each write the file
// ends at the present. The latest end seen, in seconds of recording less the
// time of the look, gives when the recording's frame 0 played.
class RecordingClock {
  public:
    explicit RecordingClock(std::string path) : path_(std::move(path)) {}
    void Look(Clock::time_point origin) {
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0 || info.st_size == 0)
            return;
        const double now = std::chrono::duration<double>(Clock::now() - origin).count();
        const double recorded = static_cast<double>(info.st_size) / 4 / kRate;
        best_ = std::max(best_, recorded - now);
    }
    // Seconds after the origin at which the recording's frame `frame` played.
    double TimeOf(long frame) const { return static_cast<double>(frame) / kRate - best_; }

  private:
    std::string path_;
    double best_ = -1e9;
};

class SnapcastOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server_.Start())
            GTEST_SKIP() << "snapserver cannot start here (is the snapserver package "
                            "installed?); its log: "
                         << server_.Log();
    }
    void TearDown() override {
        FSOUND_Close();
        testing::UseDiskOutput("");
    }

    void StartOutput() {
        ASSERT_TRUE(FSOUND_SetOutput(kOutputSnapcast));
        SetSnapcastServer("127.0.0.1", server_.SourcePort());
        ASSERT_TRUE(FSOUND_Init(44100, 1, kInitKeepPlaying));
        // The server's source takes 48000 Hz, whatever rate was asked for.
        EXPECT_EQ(FSOUND_GetOutputRate(), kRate);
        EXPECT_EQ(FSOUND_GetOutput(), kOutputSnapcast);
    }

    fixtures::TempDir dir_;
    zarnu::test::SnapServer server_{dir_.path()};
};

TEST_F(SnapcastOutputTest, BothRoomsPlayTheTitleInTime) {
    const auto source = WriteNoiseWav(dir_.file("noise.wav"), 3.0);
    server_.StartClient("kueche");
    server_.StartClient("garten");
    StartOutput();
    ASSERT_TRUE(
        zarnu::test::WaitUntil([] { return SnapcastStatus() == SnapcastLink::Sending; }, 5s));
    // Both clients are connected and play (silence) before the title starts.
    ASSERT_TRUE(zarnu::test::WaitUntil(
        [&] {
            struct stat a {
            }, b{};
            return ::stat(server_.Recording("kueche").c_str(), &a) == 0 && a.st_size > 0 &&
                   ::stat(server_.Recording("garten").c_str(), &b) == 0 && b.st_size > 0;
        },
        10s));

    const TSoundStream stream = FSOUND_Stream_Open(dir_.file("noise.wav").c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    const auto origin = Clock::now();
    ASSERT_NE(FSOUND_Stream_Play(kAnyFreeChannel, stream), 0);
    RecordingClock kitchen(server_.Recording("kueche"));
    RecordingClock garden(server_.Recording("garten"));
    int positionAt2s = -1;
    // Through the title and the server's buffer, looking at the recordings
    // while the title sounds: a client that stumbled at its own start under
    // load has found its pace by then.
    while (Clock::now() - origin < 6s) {
        if (Clock::now() - origin >= 1s && Clock::now() - origin < 4500ms) {
            kitchen.Look(origin);
            garden.Look(origin);
        }
        if (positionAt2s < 0 && Clock::now() - origin >= 2s)
            positionAt2s = FSOUND_Stream_GetTime(stream);
        std::this_thread::sleep_for(500us);
    }
    // The clock follows what the server took, in real time: a little ahead
    // by what the sockets hold, never by seconds.
    EXPECT_GE(positionAt2s, 1900);
    EXPECT_LE(positionAt2s, 2600);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), 3000);
    server_.StopClients();

    const auto kitchenRecording = ReadRecording(server_.Recording("kueche"));
    const auto gardenRecording = ReadRecording(server_.Recording("garten"));
    const Match inKitchen = FindSource(kitchenRecording, source);
    const Match inGarden = FindSource(gardenRecording, source);
    ASSERT_GE(inKitchen.offset, 0);
    ASSERT_GE(inGarden.offset, 0);
    EXPECT_GE(inKitchen.correlation, 0.99);
    EXPECT_GE(inGarden.correlation, 0.99);
    EXPECT_GE(Correlation(kitchenRecording, inKitchen.offset, gardenRecording, inGarden.offset,
                          static_cast<long>(source.size())),
              0.99);
    const double apartMs =
        1000.0 * (kitchen.TimeOf(inKitchen.offset) - garden.TimeOf(inGarden.offset));
    EXPECT_LE(std::abs(apartMs), 5.0) << "the rooms play " << apartMs << " ms apart";
}

TEST_F(SnapcastOutputTest, FallsBackToTheLocalOutputAndComesBack) {
    testing::UseDiskOutput(dir_.file("local.raw"));
    fixtures::ToneSpec spec;
    spec.seconds = 20;
    ASSERT_TRUE(fixtures::WriteTone(dir_.file("tone.wav"), spec));
    StartOutput();
    ASSERT_TRUE(
        zarnu::test::WaitUntil([] { return SnapcastStatus() == SnapcastLink::Sending; }, 5s));
    const TSoundStream stream = FSOUND_Stream_Open(dir_.file("tone.wav").c_str(), 0, 0, 0);
    ASSERT_NE(FSOUND_Stream_Play(kAnyFreeChannel, stream), 0);
    std::this_thread::sleep_for(500ms);

    server_.Stop();
    const auto gone = Clock::now();
    ASSERT_TRUE(zarnu::test::WaitUntil([] { return SnapcastStatus() == SnapcastLink::Lost; }, 3s));
    const int lostAt = FSOUND_Stream_GetTime(stream);
    ASSERT_TRUE(zarnu::test::WaitUntil([] { return SnapcastStatus() == SnapcastLink::Local; }, 4s));
    const auto local = Clock::now() - gone;
    EXPECT_GE(local, 1900ms);
    EXPECT_LE(local, 3500ms);
    // The title went on meanwhile, and the local output plays it now.
    std::this_thread::sleep_for(1s);
    EXPECT_GE(FSOUND_Stream_GetTime(stream), lostAt + 2500);
    const auto capture = test::ReadCapture(dir_.file("local.raw"));
    EXPECT_GT(test::Peak(capture, 0, static_cast<long>(capture.size() / 2)), 0.3f);

    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(
        zarnu::test::WaitUntil([] { return SnapcastStatus() == SnapcastLink::Sending; }, 5s));
    const int backAt = FSOUND_Stream_GetTime(stream);
    std::this_thread::sleep_for(1s);
    EXPECT_NEAR(FSOUND_Stream_GetTime(stream) - backAt, 1000, 300);
    // The local output has stopped: its capture no longer grows.
    const auto stopped = test::ReadCapture(dir_.file("local.raw")).size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(test::ReadCapture(dir_.file("local.raw")).size(), stopped);
}

TEST_F(SnapcastOutputTest, UnreachableServerFallsBackAtTheStart) {
    testing::UseDiskOutput(dir_.file("local.raw"));
    server_.Stop();
    StartOutput();
    EXPECT_TRUE(zarnu::test::WaitUntil([] { return SnapcastStatus() == SnapcastLink::Lost; }, 2s));
    EXPECT_TRUE(zarnu::test::WaitUntil([] { return SnapcastStatus() == SnapcastLink::Local; }, 4s));
    ASSERT_TRUE(server_.Start());
    EXPECT_TRUE(
        zarnu::test::WaitUntil([] { return SnapcastStatus() == SnapcastLink::Sending; }, 5s));
}

} // namespace
} // namespace zarnu::sound
