// A backend whose top-level windows are native windows of the display (SDL on X11) says which they are,
// for a library that places a window of its own in them. Other backends do not have this side.
#pragma once

#include "platform/WinTypes.h"

struct KNativeWindow {
    void* display = nullptr;  // the X11 display
    unsigned long window = 0; // the X11 window
    // How the window's surface shows in it: each pixel zoom native pixels wide, the first at the offset.
    double zoom = 1;
    int offsetX = 0;
    int offsetY = 0;
};

class KNativeWindowSource {
public:
    virtual ~KNativeWindowSource() = default;
    // The X11 window that shows a top-level window; false without one (another video driver).
    virtual bool NativeWindowOf(HWND topLevel, KNativeWindow& native) = 0;
};
