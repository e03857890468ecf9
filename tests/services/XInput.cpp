/*
 * Sends made-up mouse and key events to the X server through XTest, over one connection shared by
 * the functions here; until OpenXInput succeeds, clicks and keys do nothing.
 */
#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
Display* g_display = nullptr;
}

bool OpenXInput() {
    if (!g_display)
        g_display = XOpenDisplay(nullptr);
    return g_display != nullptr;
}

void CloseXInput() {
    if (g_display)
        XCloseDisplay(g_display);
    g_display = nullptr;
}

void XClickAt(int x, int y) {
    if (!g_display)
        return;
    XTestFakeMotionEvent(g_display, -1, x, y, 0);
    XTestFakeButtonEvent(g_display, 1, True, 0);
    XTestFakeButtonEvent(g_display, 1, False, 0);
    XFlush(g_display);
}

void XTypeKeys(const std::string& text) {
    if (!g_display)
        return;
    for (const char c : text) {
        // The character serves as its own keysym name, which holds for letters and digits; no
        // Shift is sent.
        const KeyCode code = XKeysymToKeycode(g_display, XStringToKeysym(std::string(1, c).c_str()));
        XTestFakeKeyEvent(g_display, code, True, 0);
        XTestFakeKeyEvent(g_display, code, False, 0);
    }
    // Xlib buffers requests, so the flush sends them now.
    XFlush(g_display);
}
