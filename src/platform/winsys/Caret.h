// The window system's side of the caret: kept hidden while its window paints, gone with its window.
#pragma once

#include "platform/WinTypes.h"

// BeginPaint hides the caret of the window it paints, and EndPaint shows it again.
void HideCaretForPaint(HWND hwnd);
void ShowCaretAfterPaint(HWND hwnd);
// A window being destroyed takes its caret along, without drawing into it any more.
void ForgetCaretOf(HWND hwnd);
