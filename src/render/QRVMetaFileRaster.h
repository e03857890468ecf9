// A Windows metafile played into a screen-compatible bitmap and handed out as a packed DIB.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinMemory.h"

#include <cstdint>

// The metafile played on a white bitmap of width × height (100 for a side of 0 or less) whose window is the
// target rectangle (the whole bitmap when it is empty): 0 with the packed DIB of the screen's depth, 101
// without an out handle, 102 when the bitmap cannot be made, or the status of the DIB conversion.
uint16_t rasteriseMetaFile(HMETAFILE metafile, int width, int height, RECT target, HGLOBAL* result);
