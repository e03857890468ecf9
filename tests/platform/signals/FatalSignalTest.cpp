#include "platform/FatalSignal.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

class FatalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalTest, EndsTheProcessAtOnceWithStatusThreeAndOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallFatalSignalHandler();
            std::raise(GetParam());
        },
        ::testing::ExitedWithCode(3), "^qrvplayer: fatal signal SIG[A-Z]+\n$");
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest, ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL));

} // namespace
