// Display modes change the virtual screen only: a desktop does not expect programs to change its
// resolution, and a mode set for the run would stay if the process died.
#include "platform/WinUser.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WinSysState.h"

namespace {

constexpr int32_t kSmallestMode[2] = {640, 480};

bool acceptable(const KWinSys& sys, const DEVMODEA& mode) {
    // Both size fields must be marked as filled in; a mode that gives only one is refused.
    if ((mode.dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT)) != (DM_PELSWIDTH | DM_PELSHEIGHT))
        return false;
    // The colour depth can be confirmed but not changed, and a mode that leaves it out passes.
    if ((mode.dmFields & DM_BITSPERPEL) && mode.dmBitsPerPel != DWORD(sys.screen.bitsPerPixel))
        return false;
    return mode.dmPelsWidth >= DWORD(kSmallestMode[0]) && mode.dmPelsHeight >= DWORD(kSmallestMode[1]) &&
           mode.dmPelsWidth <= DWORD(sys.displayModeLimitWidth) &&
           mode.dmPelsHeight <= DWORD(sys.displayModeLimitHeight);
}

} // namespace

LONG ChangeDisplaySettingsA(const DEVMODEA* mode, DWORD flags) {
    KWinSys& sys = WinSys();
    const bool test = (flags & CDS_TEST) != 0;
    LONG result = DISP_CHANGE_SUCCESSFUL;
    // With no mode given this stays as it is, so the call restores the screen the run started
    // with.
    KScreenInfo wanted = sys.startScreen;
    if (mode) {
        if (!acceptable(sys, *mode)) {
            result = DISP_CHANGE_BADMODE;
        } else {
            // Starting from the current screen keeps its other fields, such as the depth, and
            // replaces only the size.
            wanted = sys.screen;
            wanted.width = int32_t(mode->dmPelsWidth);
            wanted.height = int32_t(mode->dmPelsHeight);
        }
    }
    // A test gets the same answer as a real request but leaves the screen alone.
    if (result == DISP_CHANGE_SUCCESSFUL && !test)
        sys.screen = wanted;
    // Refused and tested requests are logged as well, with the size asked for.
    LogEvent(KLogRecord("display_mode")
                 .Int("width", mode ? int64_t(mode->dmPelsWidth) : wanted.width)
                 .Int("height", mode ? int64_t(mode->dmPelsHeight) : wanted.height)
                 .Str("request", mode ? (test ? "test" : "set") : "restore")
                 .Int("result", result));
    return result;
}

void SetDisplayModeLimitForTesting(int32_t width, int32_t height) {
    KWinSys& sys = WinSys();
    // Zero or a negative number lifts the limit back to 32768.
    sys.displayModeLimitWidth = width > 0 ? width : 32768;
    sys.displayModeLimitHeight = height > 0 ? height : 32768;
}
