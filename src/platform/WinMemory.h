// Movable global memory over 32-bit handles, the machine's memory status and the system's version.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

using SIZE_T = size_t;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_NOT_BANKED 0x1000u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_NOTIFY 0x4000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// GlobalFlags: the lock count in the low byte, and these bits.
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_DISCARDED 0x4000u
#define GMEM_INVALID_HANDLE 0x8000u

#define ERROR_NOT_LOCKED 158u

// Every block, fixed or movable, is named by a handle that is never handed out again, so a stale copy finds
// nothing: calls on it fail with ERROR_INVALID_HANDLE. Blocks never move once allocated; GMEM_FIXED only
// means that locks are not counted. Sharing and discarding flags are accepted and have no effect. A movable
// block of 0 bytes is made discarded: it has a handle but locking it gives null. Refused memory gives a null
// handle with ERROR_NOT_ENOUGH_MEMORY.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's memory, with its lock count raised (movable blocks only).
LPVOID GlobalLock(HGLOBAL memory);
// Lowers the lock count: TRUE while the block stays locked; FALSE with NO_ERROR as the last error when
// the count reaches 0, with ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL memory);
// The lock count (GMEM_LOCKCOUNT, at most 255) and GMEM_DISCARDED; GMEM_INVALID_HANDLE for a dead handle.
UINT GlobalFlags(HGLOBAL memory);
// The size asked for at allocation; 0 for a dead handle.
SIZE_T GlobalSize(HGLOBAL memory);
// Null when the block was freed (also when it was still locked, or for a null handle); the handle itself,
// with ERROR_INVALID_HANDLE, when it names no block.
HGLOBAL GlobalFree(HGLOBAL memory);

struct MEMORYSTATUS {
    DWORD dwLength = sizeof(MEMORYSTATUS);
    DWORD dwMemoryLoad = 0; // percent in use
    SIZE_T dwTotalPhys = 0;
    SIZE_T dwAvailPhys = 0;
    SIZE_T dwTotalPageFile = 0;
    SIZE_T dwAvailPageFile = 0;
    SIZE_T dwTotalVirtual = 0;
    SIZE_T dwAvailVirtual = 0;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

// Physical memory from sysinfo(2), the available figure from MemAvailable in /proc/meminfo (free memory
// when the kernel gives none), the page file from the swap figures, virtual memory as a 32-bit process
// would see it (2 GiB). Every figure is clamped to 32 bits, as a 32-bit program would read them.
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// Tests fix the figures that GlobalMemoryStatus answers (null goes back to the machine's), and may cap the
// bytes that global memory hands out in all (0: no cap), so that refusals can be seen.
void SetMemoryStatusForTesting(const MEMORYSTATUS* status);
void SetGlobalMemoryCapForTesting(uint64_t bytes);

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    CHAR szCSDVersion[128] = {};
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

// Version 4.10 on the non-NT platform: memory figures here have no page file to correct for. FALSE with
// ERROR_INVALID_PARAMETER when the size field is not the structure's size.
BOOL GetVersionExA(LPOSVERSIONINFOA versionInfo);
