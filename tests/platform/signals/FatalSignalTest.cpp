/*
 * Checks that a fatal signal ends the process with status 3 and a single line on stderr once the
 * handler is installed. Each case runs in a death-test child, so the crash never reaches the test
 * runner. Four signals are raised directly, while endless recursion brings on a real SIGSEGV with
 * the normal stack used up.
 */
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

// Being volatile, it hides from the compiler that the recursion has no end; depth counts up from 0
// and does not meet -1 before the stack is gone.
volatile int g_neverReached = -1;

// Recurses until the stack runs out; the padding keeps each frame on the stack.
[[gnu::noinline]] int Overflow(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == g_neverReached)
        return frame[0];
    // The addition after the call keeps it from being a tail call, which could become a loop that
    // uses no stack.
    return Overflow(depth + 1) + frame[0];
}

TEST(FatalSignalStackTest, AStackOverflowStillEndsWithStatusThreeAndOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallFatalSignalHandler();
            Overflow(0);
        },
        ::testing::ExitedWithCode(3), "^qrvplayer: fatal signal SIGSEGV\n$");
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest, ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL));

} // namespace
