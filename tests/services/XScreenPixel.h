// The colour of one pixel of the X screen, kept apart so that the X11 headers meet no other code.
#pragma once

#include <cstdint>

// False without a display.
bool OpenXScreen();
void CloseXScreen();
// 0x00bbggrr, or 0xFFFFFFFF when the pixel cannot be read.
uint32_t XScreenPixel(int x, int y);
// The size of the screen in pixels; 0 without a display.
int XScreenWidth();
int XScreenHeight();
