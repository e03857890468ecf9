/*
 * Reads single pixels and the size of the default X screen through one display connection that all
 * the functions share. OpenXScreen must succeed first; until then the readers give their fallback
 * values.
 */
#include "XScreenPixel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
Display* g_display = nullptr;
}

bool OpenXScreen() {
    if (!g_display)
        g_display = XOpenDisplay(nullptr);
    return g_display != nullptr;
}

void CloseXScreen() {
    if (g_display)
        XCloseDisplay(g_display);
    g_display = nullptr;
}

uint32_t XScreenPixel(int x, int y) {
    if (!g_display)
        return 0xFFFFFFFFu;
    XImage* image = XGetImage(g_display, DefaultRootWindow(g_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Swaps red and blue, taking the pixel as 0xRRGGBB: 0x112233 becomes 0x332211.
    return uint32_t(((pixel >> 16) & 255) | (pixel & 0xFF00) | ((pixel & 255) << 16));
}

int XScreenWidth() {
    return g_display ? DisplayWidth(g_display, DefaultScreen(g_display)) : 0;
}

int XScreenHeight() {
    return g_display ? DisplayHeight(g_display, DefaultScreen(g_display)) : 0;
}
