// How the drawing layer reaches the pixels of windows: the top-level surface a window draws into.
#pragma once

#include "platform/Surface.h"
#include "platform/WinTypes.h"

#include <vector>

// The surface that a window's client area draws into, and where the client area's (0,0) lies on it
// (a child window draws into its top-level window's surface at its own offset). Null for a window that
// does not exist or has no surface (message-only windows).
KSurface* GetWindowDrawSurface(HWND hwnd, POINT* clientOriginOnSurface, RECT* clientRectOnSurface);
// The rectangles on the surface that a window with WS_CLIPCHILDREN leaves to its visible children;
// empty for any other window.
std::vector<RECT> ClippedChildrenOnSurface(HWND hwnd);
// Tells the window system that pixels of a window's surface changed, so they are presented.
void MarkWindowSurfaceDamaged(HWND hwnd, const RECT& rectOnSurface);

// How BeginPaint gets a device context for a window and EndPaint gives it back, and how DefWindowProc
// erases a background with the class brush. The drawing layer installs these once, for instance from a
// static initializer in the file that defines GetDC (always linked); until then BeginPaint answers a
// null HDC and WM_ERASEBKGND erases nothing.
struct KWindowPaintHooks {
    HDC (*acquirePaintDC)(HWND hwnd) = nullptr;
    void (*releasePaintDC)(HWND hwnd, HDC hdc) = nullptr;
    BOOL (*eraseBackground)(HWND hwnd, HDC hdc, HBRUSH classBrush) = nullptr;
};
void SetWindowPaintHooks(const KWindowPaintHooks& hooks);
const KWindowPaintHooks& GetWindowPaintHooks();
