// The window under input that arrives while it plays: a library file
// damaged by another hand, more folders than watches, a file that never
// stops changing. The event loop keeps turning (no stall of 100 ms or more)
// and nothing is lost.
#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "library/Playlist.h"
#include "player/FolderWatch.h"
#include "player/support/PlayerTesting.h"
#include "player/support/WorkingDirectory.h"
#include "ui/PlaylistForm.h"
#include "ui/support/StallMeter.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarnu::test {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kLongestStallMs = 100;

// The longest time the event loop went without turning while `run` ran the
// event loop, measured by the ticks of a 10 ms timer.
qint64 LongestStall(const std::function<void()>& run) {
    const StallMeter meter;
    run();
    return meter.LongestUntilNow();
}

// Runs the event loop for the time.
void Spin(std::chrono::milliseconds time) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < time.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class WindowUnderBadInputTest : public ::testing::Test {
  protected:
    JukeboxState state;
    // A working folder whose zarnu.ini includes the music folder, and a
    // library file of its tones with votes; then the window over them, once
    // the reading behind its start is taken in.
    void Start(std::size_t watchLimit = 0) {
        tones = WriteTones(music, 2, 2.0);
        {
            std::ofstream ini(dir.file("zarnu.ini"));
            ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << music.path()
                << "\n";
        }
        SaveToneLibrary(dir.file("zarnu.pl"), tones, 7, 2);
        cwd.emplace(dir.path());
        form.emplace(state);
        form->Player().SetWatchLimit(watchLimit);
        form->FormCreate();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*form));
        form->Player().WaitForBackgroundRebuild();
        // Taken in, it sets the watch a turn of the event loop later.
        for (int turn = 0; turn < 100 && form->Player().Watch() == nullptr; ++turn)
            QTest::qWait(10);
        ASSERT_NE(form->Player().Watch(), nullptr);
    }
    // The votes and plays the library file holds once the window is gone.
    std::vector<std::pair<int, int>> SavedVotes() {
        form.reset();
        TPlaylist saved;
        saved.LoadFromFile(dir.file("zarnu.pl"));
        std::vector<std::pair<int, int>> votes;
        for (const std::string& path : tones) {
            const TPlaylistItem* item = saved.GetItem(saved.FindItem(path));
            votes.emplace_back(item ? item->Rating : -1, item ? item->Plays : -1);
        }
        return votes;
    }

    fixtures::TempDir dir;
    fixtures::TempDir music;
    std::vector<std::string> tones;
    std::optional<WorkingDirectory> cwd; // left before dir goes
    std::optional<TPlaylistForm> form;
};

// Emptied, cut short or overwritten with garbage while the jukebox runs:
// reading the folders again and saving after it do not wait on the file,
// and every vote is written whole when the window goes.
TEST_F(WindowUnderBadInputTest, ALibraryFileDamagedWhileItRuns) {
    Start();
    const std::string bytes = fixtures::ReadBytes(dir.file("zarnu.pl"));
    const std::string damaged[] = {std::string(), bytes.substr(0, bytes.size() / 2),
                                   std::string(4000, '\xff')};
    for (const std::string& with : damaged) {
        SCOPED_TRACE(with.size());
        fixtures::WriteBytes(dir.file("zarnu.pl"), with);
        std::filesystem::copy_file(tones[0],
                                   music.file("neu" + std::to_string(with.size()) + ".wav"));
        const qint64 stall = LongestStall([&] {
            form->MRescan->trigger();
            for (int i = 0; i < 300 && form->Player().BackgroundRebuildRunning(); ++i)
                Spin(10ms);
            Spin(300ms); // the save after it
        });
        EXPECT_LT(stall, kLongestStallMs);
    }
    EXPECT_EQ(state.MainPlaylist->Count(), 5) << "the new files joined";
    const std::vector<std::pair<int, int>> votes = SavedVotes();
    EXPECT_EQ(votes, (std::vector<std::pair<int, int>>{{7, 2}, {7, 2}}));
}

// With a watch limit of 100 for more folders, the folders are read at
// intervals; each reading and its taking in leaves the event loop turning.
TEST_F(WindowUnderBadInputTest, AWatchLimitOfAHundred) {
    for (int i = 0; i < 150; ++i)
        std::filesystem::create_directory(music.file("f" + std::to_string(i)));
    Start(100);
    ASSERT_TRUE(form->Player().Watch()->Limited());
    form->Player().Watch()->SetTimes(100ms, 1000ms, 200ms);
    std::filesystem::copy_file(tones[0], music.file("f7/neu.wav"));
    const qint64 stall = LongestStall([] { Spin(1500ms); });
    EXPECT_LT(stall, kLongestStallMs);
    EXPECT_GE(state.MainPlaylist->FindItem(music.file("f7/neu.wav")), 0) << "read at intervals";
    const std::vector<std::pair<int, int>> votes = SavedVotes();
    EXPECT_EQ(votes, (std::vector<std::pair<int, int>>{{7, 2}, {7, 2}}));
}

// A file written to every 100 ms is read at the longest wait, again and
// again, without holding the event loop.
TEST_F(WindowUnderBadInputTest, AFileThatChangesEveryHundredMilliseconds) {
    Start();
    form->Player().Watch()->SetTimes(300ms, 500ms, 10000ms);
    const std::string live = music.file("live.wav");
    std::filesystem::copy_file(tones[0], live);
    const qint64 stall = LongestStall([&] {
        for (int i = 0; i < 20; ++i) {
            std::filesystem::last_write_time(live, std::filesystem::file_time_type::clock::now());
            Spin(100ms);
        }
    });
    EXPECT_LT(stall, kLongestStallMs);
    for (int i = 0; i < 300 && state.MainPlaylist->FindItem(live) < 0; ++i)
        Spin(10ms);
    EXPECT_GE(state.MainPlaylist->FindItem(live), 0);
}

} // namespace
} // namespace zarnu::test
