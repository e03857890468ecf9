// Where the publication's main window and a chapter's own window go on the screen.
#pragma once

#include <cstdint>

struct QRVWindowPlacement {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The window of the given outer size, placed at the percentages of the screen space it leaves free.
QRVWindowPlacement PlaceInFreeScreenSpace(int32_t outerWidth, int32_t outerHeight, int32_t percentX,
                                          int32_t percentY);
// The whole screen.
QRVWindowPlacement FullScreenPlacement();
