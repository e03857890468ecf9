// Where the publication's main window and a chapter's own window go on the screen.
#pragma once

#include <cstdint>

struct QRVWindowPlacement {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Window sizes add up in 32 bits that wrap, as the stored sizes were added when the publication was made;
// a huge stored size must not overflow.
inline int32_t WrapAdd32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The window of the given outer size, placed at the percentages of the screen space it leaves free.
QRVWindowPlacement PlaceInFreeScreenSpace(int32_t outerWidth, int32_t outerHeight, int32_t percentX,
                                          int32_t percentY);
// The whole screen.
QRVWindowPlacement FullScreenPlacement();
