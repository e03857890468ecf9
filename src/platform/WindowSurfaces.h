// How the drawing layer reaches the pixels of windows: the top-level surface a window draws into.
#pragma once

#include "platform/Surface.h"
#include "platform/WinTypes.h"

// The surface that a window's client area draws into, and where the client area's (0,0) lies on it
// (a child window draws into its top-level window's surface at its own offset). Null for a window that
// does not exist or has no surface (message-only windows).
KSurface* GetWindowDrawSurface(HWND hwnd, POINT* clientOriginOnSurface, RECT* clientRectOnSurface);
// Tells the window system that pixels of a window's surface changed, so they are presented.
void MarkWindowSurfaceDamaged(HWND hwnd, const RECT& rectOnSurface);
