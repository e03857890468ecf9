// How SDL keyboard events become Windows virtual-key codes, scan codes and the extended-key flag.
#pragma once

#include "platform/WinTypes.h"

#include <SDL.h>

struct KSdlKey {
    UINT vk = 0;       // 0: a key that Windows programs never see
    UINT scanCode = 0; // the PC keyboard's set-1 code, as in bits 16-23 of a key message's lParam
    bool extended = false;
};

// Letters and digits follow the keyboard layout (SDL's key code), as Windows layouts name them; every other
// key is named by its position (SDL's scan code). The numeric pad follows the Num Lock state in `mods`.
KSdlKey MapSdlKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mods);
