/*
 * Creates the SDL backend in a child process stripped of its display variables, so that neither
 * the exit nor the changed environment reaches the other tests.
 */
#include "platform/backends/sdl/SdlBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SdlBackendDeathTest, WithoutADisplayTheProgramSaysSoAndEndsWithStatus2) {
    // The child starts the program afresh instead of forking with threads already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            CreateSdlBackend(KBackendConfig{});
        },
        ::testing::ExitedWithCode(2), "qrvplayer: cannot open a window: ");
}

} // namespace
