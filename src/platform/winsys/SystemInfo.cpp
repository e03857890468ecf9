// System metrics and parameters, cursors and beeps.
#include "platform/WinUser.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/FileCursors.h"
#include "platform/winsys/FrameMetrics.h"
#include "platform/winsys/WinSysState.h"

// Answers questions about frame sizes, metrics and settings, and carries cursor and beep calls to
// the backend. Fixed sizes come from shared constants, while the screen, keyboard and cursor
// values live in the WinSys() state, so a first call here can start the window system. Cursor
// calls change that state first and then notify the backend only when the cursor or its visibility
// changed. The frame insets are built in order: one frame width, the client edge, then caption and
// menu on the top side only.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
    int frame = 0;
    // Only the first matching frame style counts; the widths are not added together. A window with
    // both WS_THICKFRAME and WS_BORDER gets the sizing frame alone.
    if (style & WS_THICKFRAME) {
        frame = kSizingFrameWidth;
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        frame = kFixedFrameWidth;
    } else if (style & WS_BORDER) {
        frame = kBorderWidth;
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        frame += kClientEdgeWidth;
    }
    RECT insets{frame, frame, frame, frame};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared. Testing for
    // any shared bit would give a caption's height to a window with just a border.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        insets.top += kCaptionHeight;
    }
    if (menu) {
        insets.top += kMenuHeight;
    }
    return insets;
}

// Screen sizes are read from the live state on each call, so they follow a changed screen. An
// unknown index gives 0, which a caller can't tell from a real 0 such as SM_SWAPBUTTON's.
int GetSystemMetrics(int index) {
    const KScreenInfo& screen = WinSys().screen;
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
        return screen.width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return screen.height;
    case SM_CYFULLSCREEN:
        return screen.height - kCaptionHeight;
    // The largest window: the screen with a sizing frame and its padding on every side.
    case SM_CXMAXTRACK:
        return screen.width + 2 * (kSizingFrameWidth + 2);
    case SM_CYMAXTRACK:
        return screen.height + 2 * (kSizingFrameWidth + 2);
    case SM_CXMAXIMIZED:
        return screen.width + 2 * kSizingFrameWidth;
    case SM_CYMAXIMIZED:
        return screen.height + 2 * kSizingFrameWidth;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return kScrollBarWidth;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CYMENU:
        return kMenuHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorderWidth;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kFixedFrameWidth;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kSizingFrameWidth;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kClientEdgeWidth;
    case SM_CXICON:
    case SM_CYICON:
        return kIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return kSmallIconSize;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return kCursorSize;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return kCaptionHeight - 1;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
        return kDoubleClickWidth;
    case SM_CYDOUBLECLK:
        return kDoubleClickHeight;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return kDragWidth;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_SWAPBUTTON:
        return 0;
    default:
        return 0;
    }
}

UINT GetDoubleClickTime() {
    return kDoubleClickTimeMs;
}

// The SPI_GET actions write through pvParam, whose type depends on the action: DWORD, int, BOOL or
// RECT. A null pointer or an unknown action returns FALSE with nothing written. The last parameter
// is ignored.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT) {
    KWinSys& sys = WinSys();
    switch (action) {
    case SPI_GETKEYBOARDSPEED:
        if (!pvParam) {
            return FALSE;
        }
        *static_cast<DWORD*>(pvParam) = sys.keyboardSpeed;
        return TRUE;
    case SPI_GETKEYBOARDDELAY:
        if (!pvParam) {
            return FALSE;
        }
        *static_cast<int*>(pvParam) = static_cast<int>(sys.keyboardDelay);
        return TRUE;
    case SPI_GETFONTSMOOTHING:
        if (!pvParam) {
            return FALSE;
        }
        *static_cast<BOOL*>(pvParam) = sys.fontSmoothing;
        return TRUE;
    case SPI_SETFONTSMOOTHING:
        sys.fontSmoothing = uiParam ? TRUE : FALSE;
        return TRUE;
    // The work area is the whole screen, since no strip is reserved for a taskbar.
    case SPI_GETWORKAREA:
        if (!pvParam) {
            return FALSE;
        }
        *static_cast<RECT*>(pvParam) = RECT{0, 0, sys.screen.width, sys.screen.height};
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Cursors ----

namespace {

// The IDs aren't one unbroken range: 32647 is absent, so LoadCursorA refuses it. A simple range
// check would not do.
constexpr uint32_t kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                       32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};

bool IsSystemCursorId(uintptr_t id) {
    for (uint32_t c : kSystemCursors) {
        if (c == id) {
            return true;
        }
    }
    return false;
}

// The cursor shows only when the count is at least 0 and a cursor is set. When ShowFileCursor
// returns true, the backend's CursorChanged and the log line are both skipped.
void TellBackendOfCursor() {
    KWinSys& sys = WinSys();
    const bool visible = sys.cursorShowCount >= 0 && sys.cursor;
    if (ShowFileCursor(sys.cursor, visible)) {
        return;
    }
    sys.backend->CursorChanged(sys.cursor.id, visible);
    LogEvent(KLogRecord("cursor").Int("id", sys.cursor.id).Bool("visible", visible));
}

} // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance || !name || !IS_INTRESOURCE(name) || !IsSystemCursorId(reinterpret_cast<uintptr_t>(name))) {
        return HCURSOR(); // cursor resources and files come with the cursor loader
    }
    // The handle's ID is the resource number itself, so nothing is allocated. IS_INTRESOURCE has
    // already ruled out string pointers, so the narrowing loses nothing.
    return HCURSOR(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)));
}

// Unlike LoadCursorA, this accepts any integer ID without checking it against a list.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (instance || !name || !IS_INTRESOURCE(name)) {
        return HICON();
    }
    return HICON(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)));
}

HCURSOR SetCursor(HCURSOR cursor) {
    KWinSys& sys = WinSys();
    const HCURSOR old = sys.cursor;
    if (old != cursor) {
        sys.cursor = cursor;
        TellBackendOfCursor();
    }
    return old;
}

HCURSOR GetCursor() {
    return WinSys().cursor;
}

// The count starts at 0, and the backend hears only of crossings between -1 and 0. Two hiding
// calls give -1 (told) and -2 (silent); then two showing calls are needed, -1 (silent) and 0
// (told).
int ShowCursor(BOOL show) {
    KWinSys& sys = WinSys();
    const bool wasVisible = sys.cursorShowCount >= 0;
    sys.cursorShowCount += show ? 1 : -1;
    if (wasVisible != (sys.cursorShowCount >= 0)) {
        TellBackendOfCursor();
    }
    return sys.cursorShowCount;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) {
        return FALSE;
    }
    *point = WinSys().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    KWinSys& sys = WinSys();
    // The point is stored as given, without clamping to the screen, and before the backend is
    // asked to move the pointer.
    sys.cursorPos = POINT{x, y};
    sys.backend->WarpPointer(sys.cursorPos);
    return TRUE;
}

// ---- Sounds ----

BOOL MessageBeep(UINT type) {
    LogEvent(KLogRecord("beep").Int("type", type));
    WinSys().backend->Beep(type, 0, 0);
    return TRUE;
}

BOOL Beep(DWORD frequency, DWORD durationMs) {
    LogEvent(KLogRecord("beep").Int("frequency", frequency).Int("duration", durationMs));
    // Both beep calls share one backend entry: MessageBeep passes its type with zeros, this one a
    // fixed type with the tone's numbers.
    WinSys().backend->Beep(0xFFFFFFFFu, frequency, durationMs);
    return TRUE;
}
