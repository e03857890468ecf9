// The one clock: multimedia time in unsigned 32-bit milliseconds that wrap, and wrap-aware comparisons.
#pragma once

#include "platform/WinTypes.h"

#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u
using MMRESULT = UINT;

// Milliseconds on the backend's clock (monotonic on SDL, virtual when headless); wraps after 2^32.
DWORD timeGetTime();
DWORD GetTickCount();
// The clock's resolution is always 1 ms here; these only answer success.
MMRESULT timeBeginPeriod(UINT periodMs);
MMRESULT timeEndPeriod(UINT periodMs);
// Headless: moves the virtual clock; SDL: really sleeps.
void Sleep(DWORD ms);

// Whether `a` comes before `b` on the wrapping clock (they are less than 2^31 ms apart).
inline constexpr bool TimeBefore(DWORD a, DWORD b) {
    return static_cast<int32_t>(a - b) < 0;
}
// Whether a deadline `due` has come at time `now`.
inline constexpr bool TimeIsDue(DWORD now, DWORD due) {
    return !TimeBefore(now, due);
}
// Milliseconds from `now` until `due`, 0 when it has come.
inline constexpr DWORD TimeUntil(DWORD now, DWORD due) {
    return TimeIsDue(now, due) ? 0 : due - now;
}
