// The class of the container library's automation object, which the web-browser pane creates.
#pragma once

#include "platform/WinOle.h"

inline constexpr CLSID kQRVOleContainerClassId = {
    0x51b0c7a2, 0x6e3d, 0x4c8f, {0x93, 0x1a, 0x7d, 0x02, 0xe4, 0x5b, 0xc8, 0x19}};
