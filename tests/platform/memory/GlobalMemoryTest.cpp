/*
 * Checks the global heap calls, the memory status figures and the version report by their return
 * values and the last error. GlobalUnlock returns FALSE both when the last lock goes and when it
 * fails, so the last error has to tell the two apart. The ForTesting calls set state that outlives
 * the call, so the tests using them reset it at their end.
 */
#include "platform/WinBase.h"
#include "platform/WinMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(GlobalMemory, MovableBlockCountsLocksAndKeepsItsBytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block), 64u);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);

    auto* first = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(first[i], 0) << i;
    }
    std::memcpy(first, "bytes", 6);
    auto* second = static_cast<char*>(GlobalLock(block));
    EXPECT_STREQ(second, "bytes");
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);

    EXPECT_TRUE(GlobalUnlock(block)); // still locked once
    // A planted error shows that the final unlock itself sets NO_ERROR.
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    // GlobalFree returns null on success and the handle on failure, so FALSE is the good result.
    EXPECT_FALSE(GlobalFree(block));
}

TEST(GlobalMemory, FixedBlockLocksWithoutCounting) {
    HGLOBAL block = GlobalAlloc(GPTR, 16);
    ASSERT_TRUE(block);
    void* memory = GlobalLock(block);
    ASSERT_NE(memory, nullptr);
    // Fixed memory does not move, so repeated locks give the same address and leave the count at
    // 0.
    EXPECT_EQ(GlobalLock(block), memory);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(GlobalFree(block));
}

TEST(GlobalMemory, EmptyMovableBlockIsDiscarded) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalLock(block), nullptr);
    // Comparing the whole value also shows that the failed lock was not counted.
    EXPECT_EQ(GlobalFlags(block), GMEM_DISCARDED);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_FALSE(GlobalFree(block));
}

TEST(GlobalMemory, FreedHandlesAreDeadAndNeverHandedOutAgain) {
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_TRUE(first);
    GlobalLock(first);
    EXPECT_FALSE(GlobalFree(first)); // a locked block is freed too

    SetLastError(0);
    EXPECT_EQ(GlobalLock(first), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(first));
    EXPECT_EQ(GlobalFlags(first), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(first), 0u);
    EXPECT_EQ(GlobalFree(first), first);
    EXPECT_FALSE(GlobalFree(HGLOBAL()));

    std::vector<HGLOBAL> later;
    // Each block is freed at once, so a heap that recycled handles would have many chances to
    // return the first one.
    for (int i = 0; i < 100; ++i) {
        later.push_back(GlobalAlloc(GMEM_MOVEABLE, 8));
        EXPECT_NE(later.back(), first);
        GlobalFree(later.back());
    }
}

TEST(GlobalMemory, RefusedMemoryGivesNullHandle) {
    // Under a cap of 1000 one block of 600 fits, but a second would make 1200.
    SetGlobalMemoryCapForTesting(1000);
    HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 600);
    ASSERT_TRUE(kept);
    SetLastError(0);
    EXPECT_FALSE(GlobalAlloc(GMEM_MOVEABLE, 600));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    GlobalFree(kept);
    HGLOBAL again = GlobalAlloc(GMEM_MOVEABLE, 600); // the freed bytes count again
    EXPECT_TRUE(again);
    GlobalFree(again);
    SetGlobalMemoryCapForTesting(0);
}

TEST(MemoryStatus, MachineFiguresFitThirtyTwoBits) {
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwTotalPhys, 0xFFFFFFFFu);
    EXPECT_LE(status.dwAvailPhys, 0xFFFFFFFFu);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}

TEST(MemoryStatus, TestsCanFixTheFigures) {
    MEMORYSTATUS fixed;
    fixed.dwTotalPhys = 64u << 20;
    fixed.dwAvailPhys = 12u << 20;
    SetMemoryStatusForTesting(&fixed);
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwTotalPhys, 64u << 20);
    EXPECT_EQ(status.dwAvailPhys, 12u << 20);
    // Null drops the fixed figures; the check after it assumes that the machine does not happen to
    // have exactly 12 MiB available.
    SetMemoryStatusForTesting(nullptr);
    GlobalMemoryStatus(&status);
    EXPECT_NE(status.dwAvailPhys, 12u << 20);
}

TEST(Version, ReportsTheNonNtPlatform) {
    OSVERSIONINFOA info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(info.dwMajorVersion, 4u);

    OSVERSIONINFOA wrongSize;
    // The size field tells the call which structure it was given, and 12 bytes matches none.
    wrongSize.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExA(&wrongSize));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
