#pragma once

#include "sound/Sound.h"

#include <gtest/gtest.h>

namespace zarnu::test {

// Tests that read files through the sound library start it once, on the
// silent output.
class SoundSession : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        FSOUND_SetOutput(kOutputSilent);
        FSOUND_Init(44100, 1, kInitKeepPlaying);
    }
    static void TearDownTestSuite() { FSOUND_Close(); }
};

} // namespace zarnu::test
