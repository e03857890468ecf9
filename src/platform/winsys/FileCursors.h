// The window system's side of cursors loaded from files: showing one, and its animation on the clock.
#pragma once

#include "platform/WinTypes.h"

// When `cursor` is a file cursor, tells the backend of its picture (starting or stopping its animation)
// and answers true; false for any other handle, which the caller shows as a system cursor.
bool ShowFileCursor(HCURSOR cursor, bool visible);
