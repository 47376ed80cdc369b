// The watch of the library's folders.
#include "player/FolderWatch.h"

#include "fixtures/Fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "folder-watch-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop for the time, or until done answers true.
template <typename Done> void Spin(std::chrono::milliseconds time, Done done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < time.count() && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
void Spin(std::chrono::milliseconds time) {
    Spin(time, [] { return false; });
}

void Write(const std::string& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::app) << text;
}

class FolderWatchTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    fixtures::TempDir dir;
    int calls = 0;
    FolderWatch watch{[this] { ++calls; }};
};

// A file made in a watched folder, or below one, is told once, after the
// quiet time; not while it is still being written.
TEST_F(FolderWatchTest, ANewFileIsToldOnceWhenItHasBeenQuiet) {
    std::filesystem::create_directory(dir.file("Band"));
    watch.SetTimes(300ms, 5000ms, 10000ms);
    watch.Watch({dir.path(), dir.file("Band")}, {});
    ASSERT_FALSE(watch.Limited());
    for (const std::string& path : {dir.file("eins.mp3"), dir.file("Band/zwei.mp3")}) {
        SCOPED_TRACE(path);
        calls = 0;
        Write(path);
        Spin(150ms);
        Write(path); // still copying
        Spin(200ms);
        EXPECT_EQ(calls, 0) << "told while the file was still written";
        Spin(1000ms, [this] { return calls > 0; });
        Spin(400ms);
        EXPECT_EQ(calls, 1);
    }
}

// A file that changes every 100 ms holds the call back no longer than the
// longest wait.
TEST_F(FolderWatchTest, AFileThatNeverStopsChangingIsToldAfterTheLongestWait) {
    watch.SetTimes(300ms, 1000ms, 10000ms);
    watch.Watch({dir.path()}, {});
    QElapsedTimer clock;
    clock.start();
    while (calls == 0 && clock.elapsed() < 3000) {
        Write(dir.file("live.mp3"));
        Spin(100ms);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 1800);
}

// A missing folder is watched through the folder above it: its return is told.
TEST_F(FolderWatchTest, AMissingFolderIsSeenComingBack) {
    const std::string stick = dir.file("media/usb-stick");
    std::filesystem::create_directory(dir.file("media"));
    watch.SetTimes(100ms, 5000ms, 10000ms);
    watch.Watch({}, {stick});
    std::filesystem::create_directory(stick);
    Spin(1000ms, [this] { return calls > 0; });
    EXPECT_EQ(calls, 1);
}

// A missing folder that is back by the time it is watched (it came back
// while the folders were read) is told: no event will.
TEST_F(FolderWatchTest, AMissingFolderThatIsBackAlreadyIsTold) {
    const std::string stick = dir.file("usb-stick");
    std::filesystem::create_directory(stick);
    watch.SetTimes(100ms, 5000ms, 10000ms);
    watch.Watch({}, {stick});
    Spin(1000ms, [this] { return calls > 0; });
    EXPECT_EQ(calls, 1);
}

// With more folders than watches the watch says so and asks at intervals.
TEST_F(FolderWatchTest, ALimitOfWatchesFallsBackToAskingAtIntervals) {
    std::vector<std::string> folders;
    for (int i = 0; i < 150; ++i) {
        folders.push_back(dir.file("f" + std::to_string(i)));
        std::filesystem::create_directory(folders.back());
    }
    int limitedCalls = 0;
    FolderWatch limited([&] { ++limitedCalls; }, 100);
    limited.SetTimes(100ms, 5000ms, 200ms);
    limited.Watch(folders, {});
    EXPECT_TRUE(limited.Limited());
    Spin(700ms);
    EXPECT_GE(limitedCalls, 2) << "no reading at intervals";

    watch.Watch(folders, {});
    EXPECT_FALSE(watch.Limited());
    EXPECT_EQ(watch.Watches(), 150u);
}

// A flood of new files keeps the event loop turning: no stall over 100 ms,
// and one call after it.
TEST_F(FolderWatchTest, AFloodOfFilesKeepsTheEventLoopTurning) {
    watch.SetTimes(300ms, 5000ms, 10000ms);
    watch.Watch({dir.path()}, {});
    for (int i = 0; i < 20000; ++i)
        std::ofstream(dir.file("f" + std::to_string(i) + ".mp3")) << "x";
    QElapsedTimer clock;
    clock.start();
    qint64 longest = 0;
    qint64 last = 0;
    while (clock.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    }
    EXPECT_LT(longest, 100);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace zarnu
