// The library measured in the background: one thread at the lowest
// priority, every untagged title once, a pause that holds, and the player
// handing it the library after a rebuild, the likeliest draws first.
#include "player/LoudnessAnalysis.h"

#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "fixtures/Services.h"
#include "player/Player.h"
#include "player/TitleLevel.h"
#include "support/PlayerTesting.h"
#include "support/TitleLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

std::string Tone(const fixtures::TempDir& dir, const std::string& name, double amplitude,
                 double seconds = 2) {
    fixtures::ToneSpec spec;
    spec.frequency = 1000;
    spec.amplitude = amplitude;
    spec.seconds = seconds;
    const std::string file = dir.file(name);
    EXPECT_TRUE(fixtures::WriteTone(file, spec)) << file;
    return file;
}

// How many threads of this process run at SCHED_IDLE with nice 19.
int IdleThreads() {
    int idle = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // The fields after the command, from the state (the 3rd) on: nice is
        // the 19th, the scheduling policy the 41st (5: SCHED_IDLE).
        std::istringstream rest(stat.substr(close + 1));
        std::vector<std::string> field(2);
        for (std::string f; rest >> f;)
            field.push_back(f);
        if (field.size() > 40 && field[18] == "19" && field[40] == "5")
            ++idle;
    }
    return idle;
}

std::optional<LoudnessRecord> Stored(const LoudnessTable& table, const std::string& path) {
    const auto stamp = StampOf(path);
    return stamp ? table.Find(path, stamp->mtimeNs, stamp->size) : std::nullopt;
}

class LoudnessAnalysisTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override { test::StartSilentSound(state); }
    void TearDown() override { test::StopSound(state); }

    fixtures::TempDir dir_;
    LoudnessTable table_;
};

TEST_F(LoudnessAnalysisTest, MeasuresEachUntaggedTitleOnceOnOneIdleThread) {
    const std::vector<double> amplitudes{0.5, 0.1, 0.03};
    std::vector<std::string> files;
    for (std::size_t i = 0; i < amplitudes.size(); ++i)
        files.push_back(Tone(dir_, "t" + std::to_string(i) + ".wav", amplitudes[i], 20));
    // A title whose tags give its gain plays by them: nothing to measure.
    fixtures::ToneSpec tagged;
    tagged.format = fixtures::Format::Ogg;
    tagged.tags = fixtures::TagKind::Vorbis;
    tagged.tag.extra = {{"REPLAYGAIN_TRACK_GAIN", "-3.00 dB"}};
    const std::string taggedFile = dir_.file("tagged.ogg");
    ASSERT_TRUE(fixtures::WriteTone(taggedFile, tagged));
    files.push_back(taggedFile);
    files.push_back(dir_.file("missing.wav"));

    const int idleBefore = IdleThreads();
    int idleSeen = 0;
    {
        LoudnessAnalysis analysis(table_);
        analysis.Analyse(files);
        while (analysis.Done() < 2) {
            idleSeen = std::max(idleSeen, IdleThreads() - idleBefore);
            std::this_thread::sleep_for(1ms);
        }
        analysis.WaitIdle();
        EXPECT_EQ(analysis.Done(), files.size());
        // Given again, as after a rebuild: what is measured is not measured again.
        table_.Text(); // nothing changed since
        analysis.Analyse(files);
        analysis.WaitIdle();
        EXPECT_FALSE(table_.Changed());
    }
    EXPECT_EQ(idleSeen, 1);
    EXPECT_EQ(table_.Size(), amplitudes.size());
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
        const auto record = Stored(table_, files[i]);
        ASSERT_TRUE(record) << files[i];
        EXPECT_NEAR(record->lufs, 20 * std::log10(amplitudes[i]), 0.1) << files[i];
    }
    EXPECT_FALSE(Stored(table_, taggedFile));
}

TEST_F(LoudnessAnalysisTest, AMeasurementWithoutTheSoundsEndIsMadeAgain) {
    const std::string old = Tone(dir_, "old.wav", 0.5);
    const std::string known = Tone(dir_, "known.wav", 0.5);
    // As a file of the first version gives them: no sound's end.
    const auto stamp = StampOf(old);
    ASSERT_TRUE(stamp);
    table_.Put(old, {stamp->mtimeNs, stamp->size, -9, -3, -1});
    const auto knownStamp = StampOf(known);
    ASSERT_TRUE(knownStamp);
    table_.Put(known, {knownStamp->mtimeNs, knownStamp->size, -9, -3, 1500});
    {
        LoudnessAnalysis analysis(table_);
        analysis.Analyse({old, known});
        analysis.WaitIdle();
    }
    const auto record = Stored(table_, old);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->soundEndMs, 2000);
    EXPECT_NEAR(record->lufs, 20 * std::log10(0.5), 0.1);
    EXPECT_EQ(Stored(table_, known),
              (LoudnessRecord{knownStamp->mtimeNs, knownStamp->size, -9, -3, 1500}));
}

TEST_F(LoudnessAnalysisTest, APauseHoldsUntilTheNextList) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(Tone(dir_, "t" + std::to_string(i) + ".wav", 0.25, 20));
    LoudnessAnalysis analysis(table_);
    analysis.Analyse(files);
    analysis.Pause();
    // Once it returns no file is read any more.
    const std::size_t done = analysis.Done();
    const std::size_t measured = table_.Size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(analysis.Done(), done);
    EXPECT_EQ(table_.Size(), measured);
    EXPECT_LT(measured, files.size());
    // A title to be heard next may be asked for; it waits for the pause's end too.
    analysis.Ahead(files.back());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(analysis.Done(), done);
    analysis.Analyse(files);
    analysis.WaitIdle();
    EXPECT_EQ(table_.Size(), files.size());
}

TEST_F(LoudnessAnalysisTest, AFullWriteComesEveryFewMeasurements) {
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(Tone(dir_, "t" + std::to_string(i) + ".wav", 0.25));
    const std::string file = dir_.file("zarnu.loudness");
    LoudnessAnalysis analysis(table_, file, 2);
    analysis.Analyse(files);
    analysis.WaitIdle();
    LoudnessTable stored;
    LoadLoudnessFile(stored, file);
    // Written after the 2nd and the 4th; the 5th waits for the session's end.
    EXPECT_EQ(stored.Size(), 4u);
}

class PlayerAnalysisTest : public LoudnessAnalysisTest {
  protected:
    void SetUp() override {
        LoudnessAnalysisTest::SetUp();
        InitGlobals(state);
        state.Normalize = true;
        player_.SetLibraryFile(dir_.file("zarnu.pl"));
    }
    void TearDown() override {
        player_.PauseAnalysis();
        LoudnessAnalysisTest::TearDown();
        test::DropLibrary(state);
    }

    test::FakeView view_;
    JukeboxPlayer player_{view_, state};
};

TEST_F(PlayerAnalysisTest, ARebuildHandsOverTheLibraryLikeliestDrawsFirst) {
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(Tone(dir_, "t" + std::to_string(i) + ".wav", 0.25, 20));
    test::UseFiles(state, files);
    // Played and voted down: unlikely draws; the last title, unrated, is the likeliest.
    for (int i = 0; i < 3; ++i) {
        state.MainPlaylist->GetItem(i)->Rating = -3;
        state.MainPlaylist->GetItem(i)->Plays = 3;
    }
    player_.RebuildDone();
    ASSERT_TRUE(test::WaitUntil([&] { return player_.Analysis().Done() >= 1; }, 10s));
    EXPECT_TRUE(Stored(player_.Loudness(), files[3]));
    player_.Analysis().WaitIdle();
    EXPECT_EQ(player_.Loudness().Size(), files.size());

    // With the levelling off nothing more is measured, until it is on again.
    state.Normalize = false;
    player_.ApplyLevelling();
    EXPECT_TRUE(player_.Analysis().Paused());
    state.Normalize = true;
    player_.ApplyLevelling();
    EXPECT_FALSE(player_.Analysis().Paused());
}

} // namespace
} // namespace zarnu
