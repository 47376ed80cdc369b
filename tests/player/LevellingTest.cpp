// A title's loudness, known when it starts: measured on the start's read,
// kept for later starts and the next session, and shown in the panel.
#include "player/Player.h"

#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "library/LoudnessFile.h"
#include "library/Random.h"
#include "player/TitleLevel.h"
#include "support/PlayerTesting.h"
#include "support/TitleLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zarnu {
namespace {

using namespace std::chrono_literals;
using test::FakeSoundClock;
using test::FakeView;

// Always the last title of equally weighted ones; counts its draws.
class CountedRandom : public RandomSource {
  public:
    double Next() override {
        ++draws;
        return 0.999;
    }
    int draws = 0;
};

std::string Tone(const fixtures::TempDir& dir, const std::string& name, double amplitude) {
    fixtures::ToneSpec spec;
    spec.frequency = 1000;
    spec.amplitude = amplitude;
    spec.seconds = 2;
    const std::string file = dir.file(name);
    EXPECT_TRUE(fixtures::WriteTone(file, spec)) << file;
    return file;
}

class LevellingTest : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        InitGlobals(state);
        state.Normalize = true;
        test::StartSilentSound(state);
        player_.SetReadWait(test::kWaitForReads);
        player_.SetLibraryFile(dir_.file("zarnu.pl"));
    }
    void TearDown() override {
        test::StopSound(state);
        test::DropLibrary(state);
    }
    // The panel's loudness line; empty when it has none.
    std::string LoudnessLine() const {
        const auto& lines = view_.info.lines;
        const auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.starts_with("Lautheit");
        });
        return it != lines.end() ? *it : std::string();
    }

    fixtures::TempDir dir_;
    FakeSoundClock clock_;
    FakeView view_;
    JukeboxPlayer player_{view_, state};
};

TEST_F(LevellingTest, AStartKnowsItsTitlesLoudnessAndShowsTheGain) {
    struct Case {
        const char* name;
        double amplitude;
        const char* line;
    };
    const Case cases[] = {
        {"loud.wav", 0.5, "Lautheit: \u22126.0 LUFS, Anpassung \u221212.0 dB"},
        {"quiet.wav", 0.02, "Lautheit: \u221234.0 LUFS, Anpassung +16.0 dB"},
        {"near.wav", 0.7, "Lautheit: \u22123.1 LUFS, Anpassung \u221214.9 dB"},
        {"silence.wav", 0.0, "Lautheit: Stille, Anpassung 0.0 dB"},
    };
    std::vector<std::string> files;
    for (const Case& c : cases)
        files.push_back(Tone(dir_, c.name, c.amplitude));
    test::UseFiles(state, files);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(cases)); ++i) {
        player_.PlayTitle(i);
        ASSERT_NE(state.CurStream, 0u) << cases[i].name;
        EXPECT_EQ(LoudnessLine(), cases[i].line) << cases[i].name;
    }
    EXPECT_EQ(player_.Loudness().Size(), std::size(cases));

    // The next session finds them measured; a rewritten file is measured again.
    EXPECT_TRUE(player_.FinalSave());
    LoudnessTable stored;
    LoadLoudnessFile(stored, LoudnessFileBeside(dir_.file("zarnu.pl")));
    EXPECT_EQ(stored.Size(), std::size(cases));
}

TEST_F(LevellingTest, WithLevellingOffAStartMeasuresNothing) {
    state.Normalize = false;
    test::UseFiles(state, {Tone(dir_, "loud.wav", 0.5)});
    player_.PlayTitle(0);
    ASSERT_NE(state.CurStream, 0u);
    EXPECT_EQ(LoudnessLine(), "");
    EXPECT_EQ(player_.Loudness().Size(), 0u);
}

TEST_F(LevellingTest, AClickShowsWhatWasMeasured) {
    test::UseFiles(state, {Tone(dir_, "a.wav", 0.25), Tone(dir_, "b.wav", 0.25)});
    player_.ShowTitleInfo(0);
    player_.FinishTitleReads();
    EXPECT_EQ(LoudnessLine(), "") << "not measured yet";
    player_.PlayTitle(0);
    player_.ShowTitleInfo(0);
    player_.FinishTitleReads();
    EXPECT_EQ(LoudnessLine(), "Lautheit: \u221212.0 LUFS, Anpassung \u22126.0 dB");
}

TEST_F(LevellingTest, TheNextTitleIsDrawnAndMeasuredBeforeTheEnd) {
    fixtures::ToneSpec spec;
    spec.frequency = 1000;
    spec.seconds = 30;
    const std::string now = dir_.file("now.wav");
    ASSERT_TRUE(fixtures::WriteTone(now, spec));
    spec.amplitude = 0.05;
    const std::string next = dir_.file("next.wav");
    ASSERT_TRUE(fixtures::WriteTone(next, spec));
    // The title playing is the last; unrated, it weighs as much as the other
    // one until its play is counted, as the draw at its end sees it.
    test::UseFiles(state, {next, now});
    CountedRandom random;
    player_.SetRandom(&random);
    const auto measured = [&] {
        const auto stamp = StampOf(next);
        return player_.Loudness().Find(next, stamp->mtimeNs, stamp->size).has_value();
    };

    player_.PlayTitle(1);
    ASSERT_NE(state.CurStream, 0u);
    clock_.Advance(10s);
    player_.Tick();
    EXPECT_EQ(random.draws, 0) << "drawn long before the end";
    // A few seconds before the end the draw is made and its title measured meanwhile.
    clock_.Advance(10s);
    player_.Tick();
    EXPECT_EQ(random.draws, 1);
    player_.Analysis().WaitIdle();
    EXPECT_TRUE(measured());
    player_.Tick();
    EXPECT_EQ(random.draws, 1) << "drawn once";

    // The end starts the title drawn, without a second draw.
    clock_.Advance(11s);
    player_.Tick();
    player_.FinishTitleReads();
    EXPECT_EQ(random.draws, 1);
    ASSERT_NE(state.CurItem, nullptr);
    EXPECT_EQ(state.CurItem->FileName, next);
    EXPECT_EQ(LoudnessLine(), "Lautheit: \u221226.0 LUFS, Anpassung +8.0 dB");
}

TEST_F(LevellingTest, AWishMadeAfterTheEarlyDrawPlaysNext) {
    fixtures::ToneSpec spec;
    spec.seconds = 30;
    const std::string wished = dir_.file("wished.wav");
    const std::string next = dir_.file("next.wav");
    const std::string now = dir_.file("now.wav");
    for (const std::string& file : {wished, next, now})
        ASSERT_TRUE(fixtures::WriteTone(file, spec));
    test::UseFiles(state, {wished, next, now});
    CountedRandom random;
    player_.SetRandom(&random);

    player_.PlayTitle(2);
    clock_.Advance(20s);
    player_.Tick();
    ASSERT_EQ(random.draws, 1) << "the next title is drawn before the end";
    // A guest wishes a title after that draw: the wish goes first.
    bool wishTaken = false;
    player_.SetNextChoice([&]() -> std::optional<std::int32_t> {
        if (wishTaken)
            return std::nullopt;
        wishTaken = true;
        return 0;
    });
    clock_.Advance(11s);
    player_.Tick();
    player_.FinishTitleReads();
    ASSERT_NE(state.CurItem, nullptr);
    EXPECT_EQ(state.CurItem->FileName, wished);
    EXPECT_TRUE(wishTaken);
}

} // namespace
} // namespace zarnu
