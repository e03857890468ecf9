// The system caret: created for one window, hidden with a count, moved, and blinking on the clock by
// inverting the window's pixels, so drawing it twice takes it away again.
#include "platform/winsys/Caret.h"

#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "platform/winsys/FrameMetrics.h"
#include "platform/winsys/WinSysState.h"
#include "platform/winsys/WindowSystem.h"

constexpr UINT kNoBlinking = 0xFFFFFFFFu;
// A marker value rather than a real bitmap, so it must not be selected or measured like one.
const HBITMAP kGreyCaret = HBITMAP(1u);

struct KCaret {
    HWND hwnd;
    // Borrowed from the caller: the code here draws with it but does not delete it.
    HBITMAP bitmap;
    int width = 0;
    int height = 0;
    POINT pos;
    int hideCount = 1; // a new caret is hidden until shown
    bool on = false;   // its pixels are inverted now
    bool hiddenForPaint = false;
    // The pending clock event, or 0 when none is scheduled.
    uint64_t blinkEvent = 0;
};

namespace {

KCaret* Caret() {
    return WinSys().caret.get();
}

// The caret of `hwnd`, or of whichever window has it when `hwnd` is null.
KCaret* CaretOf(HWND hwnd) {
    KCaret* caret = Caret();
    return caret && (!hwnd || caret->hwnd == hwnd) ? caret : nullptr;
}

// Every branch combines by exclusive or, so a second call with the same position, size and bitmap
// restores the pixels. With the grey brush a channel of 255 becomes 127, and then 255 again.
void Invert(const KCaret& caret) {
    if (!IsWindow(caret.hwnd)) {
        return;
    }
    HDC dc = GetDC(caret.hwnd);
    if (!dc) {
        return;
    }
    if (caret.bitmap && caret.bitmap != kGreyCaret) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, caret.bitmap);
        BitBlt(dc, caret.pos.x, caret.pos.y, caret.width, caret.height, source, 0, 0, SRCINVERT);
        // The old object goes back first, so that the bitmap is no longer selected when the DC is
        // deleted.
        SelectObject(source, old);
        DeleteDC(source);
    } else if (caret.bitmap == kGreyCaret) {
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        HGDIOBJ old = SelectObject(dc, grey);
        PatBlt(dc, caret.pos.x, caret.pos.y, caret.width, caret.height, PATINVERT);
        SelectObject(dc, old);
        DeleteObject(grey);
    } else {
        PatBlt(dc, caret.pos.x, caret.pos.y, caret.width, caret.height, DSTINVERT);
    }
    ReleaseDC(caret.hwnd, dc);
}

void Toggle(KCaret& caret) {
    Invert(caret);
    caret.on = !caret.on;
}

void StopBlinking(KCaret& caret) {
    if (caret.blinkEvent) {
        CancelClockEvent(caret.blinkEvent);
        caret.blinkEvent = 0;
    }
}

void ScheduleBlink(KCaret& caret) {
    // Dropping the pending event first keeps a single blink chain; otherwise each restart would
    // add another.
    StopBlinking(caret);
    const UINT blink = WinSys().caretBlinkMs;
    if (blink == kNoBlinking) {
        return;
    }
    caret.blinkEvent = ScheduleClockEvent(WinSys().backend->Now() + blink, [] {
        // Looks the caret up again instead of capturing it, since the one that scheduled the event
        // may have been replaced by now.
        KCaret* current = Caret();
        if (!current) {
            return;
        }
        // This event has fired, so its id is cleared before anything could try to cancel it.
        current->blinkEvent = 0;
        if (current->hideCount == 0) {
            Toggle(*current);
            ScheduleBlink(*current);
        }
    });
}

// A shown caret comes on at once and blinks from then on.
void TurnOn(KCaret& caret) {
    if (!caret.on) {
        Toggle(caret);
    }
    ScheduleBlink(caret);
}

// Leaves the window's own pixels in place. It has to run before the position changes or the caret
// is dropped.
void TurnOff(KCaret& caret) {
    StopBlinking(caret);
    if (caret.on) {
        Toggle(caret);
    }
}

} // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || w->messageOnly) {
        return FALSE;
    }
    // The old caret goes before the new bitmap is checked, so a failure below leaves no caret at
    // all.
    DestroyCaret();
    auto caret = std::make_shared<KCaret>();
    caret->hwnd = hwnd;
    caret->bitmap = bitmap;
    // A width or height of zero or less becomes the border width; a real bitmap replaces both with
    // its own size.
    caret->width = width > 0 ? width : kBorderWidth;
    caret->height = height > 0 ? height : kBorderWidth;
    if (bitmap && bitmap != kGreyCaret) {
        BITMAP info{};
        if (!GetObjectA(bitmap, sizeof info, &info)) {
            return FALSE;
        }
        caret->width = info.bmWidth;
        caret->height = info.bmHeight;
    }
    WinSys().caret = std::move(caret);
    return TRUE;
}

BOOL DestroyCaret() {
    KCaret* caret = Caret();
    if (!caret) {
        return FALSE;
    }
    TurnOff(*caret);
    WinSys().caret.reset();
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    KCaret* caret = CaretOf(hwnd);
    if (!caret) {
        return FALSE;
    }
    // Hides add up: after two of them a shown caret needs two ShowCaret calls to return. Only the
    // step from 0 touches the screen.
    if (caret->hideCount++ == 0) {
        TurnOff(*caret);
    }
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    KCaret* caret = CaretOf(hwnd);
    if (!caret) {
        return FALSE;
    }
    // The count stops at 0, so extra shows are not saved up against a later hide.
    if (caret->hideCount > 0 && --caret->hideCount == 0) {
        TurnOn(*caret);
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    KCaret* caret = Caret();
    if (!caret) {
        return FALSE;
    }
    // An unchanged position returns early and does not restart the blink.
    if (caret->pos.x == x && caret->pos.y == y) {
        return TRUE;
    }
    const bool shown = caret->hideCount == 0;
    // Must be erased at the old position, because Invert draws wherever pos points.
    if (shown) {
        TurnOff(*caret);
    }
    caret->pos = POINT{x, y};
    if (shown) {
        TurnOn(*caret);
    }
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    KCaret* caret = Caret();
    if (!caret || !point) {
        return FALSE;
    }
    *point = caret->pos;
    return TRUE;
}

BOOL SetCaretBlinkTime(UINT ms) {
    if (ms == 0) {
        return FALSE;
    }
    WinSys().caretBlinkMs = ms;
    // Restarts a visible caret, so the new interval applies at once and not after the pending
    // blink.
    if (KCaret* caret = Caret(); caret && caret->hideCount == 0) {
        TurnOn(*caret);
    }
    return TRUE;
}

UINT GetCaretBlinkTime() {
    return WinSys().caretBlinkMs;
}

void HideCaretForPaint(HWND hwnd) {
    KCaret* caret = CaretOf(hwnd);
    // The flag lets painting add one hide at most, however often this is called before
    // ShowCaretAfterPaint takes it back. The window's own hides stay counted apart from it.
    if (hwnd && caret && !caret->hiddenForPaint && HideCaret(hwnd)) {
        caret->hiddenForPaint = true;
    }
}

void ShowCaretAfterPaint(HWND hwnd) {
    KCaret* caret = CaretOf(hwnd);
    if (hwnd && caret && caret->hiddenForPaint) {
        caret->hiddenForPaint = false;
        ShowCaret(hwnd);
    }
}

// Unlike DestroyCaret, this drops the caret without drawing. A null window is ignored, although
// CaretOf would match any caret for it.
void ForgetCaretOf(HWND hwnd) {
    if (KCaret* caret = CaretOf(hwnd); caret && hwnd) {
        StopBlinking(*caret);
        WinSys().caret.reset();
    }
}
