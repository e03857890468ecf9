#include "platform/backends/sdl/SdlBeep.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

namespace {

// The dummy audio driver takes sound as a real device does, at its rate, without a speaker.
TEST(SdlBeep, ABeepIsATonePlayedThroughTheAudioDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    KSdlBeeper beeper;
    ASSERT_TRUE(beeper.Sound(KSdlBeeper::kMessageFrequency, KSdlBeeper::kMessageDurationMs));
    // 150 ms of 16-bit mono at 22050 Hz, less what the device has taken already.
    const uint32_t queued = beeper.QueuedBytes();
    EXPECT_GT(queued, 0u);
    EXPECT_LE(queued, 22050u * 150 / 1000 * 2);
    // Beep's own frequency and duration, the duration held to 5 s.
    ASSERT_TRUE(beeper.Sound(440, 60000));
    EXPECT_GT(beeper.QueuedBytes(), 22050u * 4 * 2);
    EXPECT_LE(beeper.QueuedBytes(), 22050u * 5 * 2);
}

} // namespace
