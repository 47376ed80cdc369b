// Test main for the GUI tests: the real widgets on Qt's offscreen platform.
#include "player/Player.h"
#include "ui/WindowFonts.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No GUI test reaches a sound device, whatever output the environment names.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    QApplication app(argc, argv);
    zarnu::RegisterWindowFonts();
    // The windows read a title's file on a thread of their own and wait 20 ms
    // for it; under a sanitizer on a busy machine a read can take longer, and
    // the checks after a click expect its information.
    zarnu::JukeboxPlayer::SetDefaultReadWait(std::chrono::minutes(1));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
