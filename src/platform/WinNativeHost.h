// What a library loaded into the player may ask of the window system so that a native window of its own
// lies over one of the player's windows: where that window lies on the backend's native window, and a
// turn of the library's own event loop whenever the player looks for messages. A library reaches it by
// name, without linking to the player: dlsym(RTLD_DEFAULT, "QRVGetNativeHostServices").
#pragma once

#include <stdint.h>

extern "C" {

// Where a window of the player lies on the native window of its top-level window.
struct QRVNativePlacement {
    void* display;         // the X11 display of the backend
    unsigned long parent;  // the X11 window that shows the top-level window's client area
    int32_t x, y;          // native pixels in the parent (the backend's zoom applied)
    int32_t width, height; // native pixels
    int32_t visible;       // the window and every window it lies in are shown
    double zoom;           // native pixels per pixel of the player's window
};

struct QRVNativeHostServices {
    uint32_t version; // 2
    // A plain child window of the player's window `parent` that paints nothing, shown, at (0, 0) with no
    // size; a native window follows it. 0 when the parent is no window.
    uint32_t (*createHostWindow)(uint32_t parent);
    void (*destroyHostWindow)(uint32_t window);
    // 1 and the placement when the backend shows its windows as X11 windows and the window exists; 0
    // otherwise (headless, Wayland, no display).
    int32_t (*placementOf)(uint32_t window, QRVNativePlacement* placement);
    // The hook is called on every retrieval of messages; while one is set, a wait for messages lasts at
    // most 10 ms. A null hook removes it.
    void (*setPumpHook)(void (*hook)(void* context), void* context);
};

const QRVNativeHostServices* QRVGetNativeHostServices(void);
}
