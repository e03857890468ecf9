// The SDL2 backend: real windows, keyboard and mouse, the monotonic clock.
#pragma once

#include "platform/Backend.h"

// CreateSdlBackend (declared in Backend.h) makes it; a missing display ends the program with status 2.

// What an SDL window shows of a top-level window now, zoom included, read back from its renderer; false
// when the backend is not SDL's or the window has not been shown.
bool ReadSdlWindowPixels(KBackend& backend, HWND topLevel, KSurface& pixels);
