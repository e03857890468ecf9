// The fixed frame, caption and input metrics of the screen, the same on every backend.
#pragma once

#include "platform/WinTypes.h"

inline constexpr int kCaptionHeight = 19;
inline constexpr int kMenuHeight = 19;
inline constexpr int kBorderWidth = 1;
inline constexpr int kFixedFrameWidth = 3;
inline constexpr int kSizingFrameWidth = 4;
inline constexpr int kClientEdgeWidth = 2;
inline constexpr int kScrollBarWidth = 16;
inline constexpr int kCursorSize = 32;
inline constexpr int kIconSize = 32;
inline constexpr int kSmallIconSize = 16;
inline constexpr UINT kDoubleClickTimeMs = 500;
inline constexpr int kDoubleClickWidth = 4; // the rectangle a second click must fall in, centred
inline constexpr int kDoubleClickHeight = 4;
inline constexpr int kDragWidth = 4;

// How far the client area lies inside the frame rectangle for a window style.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
