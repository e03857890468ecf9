// The window system's side of standard scroll bars: where they are, drawing them, and tracking a press.
#pragma once

#include "platform/WinTypes.h"

struct KWindow;

// Which part of a scroll bar a point is on.
enum class KScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Draws the window's shown scroll bars (and the size box between two) onto its top-level surface.
void DrawScrollBars(KWindow* window);
// HTVSCROLL, HTHSCROLL or HTSIZE when a screen point is on the window's bars or size box, else HTNOWHERE.
int ScrollBarHitTest(const KWindow* window, POINT screen);
// The part of one bar (SB_HORZ, SB_VERT) under a point in frame coordinates.
KScrollPart ScrollBarPartAt(const KWindow* window, int bar, POINT inWindow);
// The left button went down on a bar (WM_NCLBUTTONDOWN): sends the scroll messages, repeating on a timer
// while the button is held, until it goes up. Runs its own loop, which keeps dispatching other messages.
void TrackScrollBar(HWND hwnd, int hitCode, POINT screen);
