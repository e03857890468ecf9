/*
 * Runs a table of SDL keys through MapSdlKey and compares the virtual key, the scan code and the
 * extended flag with what Windows reports. Each row gives the key's place, its meaning in the
 * layout and the modifiers held, since the answer can depend on all three.
 */
#include "platform/backends/sdl/SdlKeys.h"
#include "platform/WinUser.h"

#include <gtest/gtest.h>

namespace {

// The two names differ by a capital: scancode is SDL's number for the place of the key, scanCode
// the one Windows is expected to report.
struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    // For letters the layout decides the virtual key and the place decides the scan code: SDL's Q
    // place with the meaning a gives 'A' with 0x10.
    SDL_Keycode keycode;
    Uint16 mods;
    UINT vk;
    UINT scanCode;
    // Tells apart keys that share a scan code. The left arrow and the pad's 4 both have 0x4B, and
    // only the arrow is extended.
    bool extended;
};

// The pad rows come in pairs where num lock matters: with it the 4 is a digit, without it a left
// arrow, and the scan code stays the same.
const KeyCase kKeyCases[] = {
    {"letter", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 'A', 0x1E, false},
    {"letter named by the layout, placed by the key", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, 'A', 0x10, false},
    {"digit row without digits in the layout", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NONE, '1', 0x02, false},
    {"zero ends the digit row", SDL_SCANCODE_0, SDLK_0, KMOD_NONE, '0', 0x0B, false},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, VK_F1, 0x3B, false},
    {"F11 lies apart from F10", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, VK_F1 + 10, 0x57, false},
    {"F24", SDL_SCANCODE_F24, SDLK_F24, KMOD_NONE, VK_F24, 0x76, false},
    {"return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, VK_RETURN, 0x1C, false},
    {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, VK_ESCAPE, 0x01, false},
    {"left shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE, VK_LSHIFT, 0x2A, false},
    {"right shift is not extended", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_NONE, VK_RSHIFT, 0x36, false},
    {"left control", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE, VK_LCONTROL, 0x1D, false},
    {"right control", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_NONE, VK_RCONTROL, 0x1D, true},
    {"right alt", SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE, VK_RMENU, 0x38, true},
    {"arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, VK_LEFT, 0x4B, true},
    {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, VK_NEXT, 0x51, true},
    {"pad digit with num lock", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, VK_NUMPAD0 + 4, 0x4B, false},
    {"pad digit without num lock", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, VK_LEFT, 0x4B, false},
    {"pad five without num lock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, VK_CLEAR, 0x4C, false},
    {"pad point without num lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, VK_DELETE, 0x53, false},
    {"pad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, VK_RETURN, 0x1C, true},
    {"pad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE, VK_DIVIDE, 0x35, true},
    {"semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, VK_OEM_1, 0x27, false},
    {"European extra key", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, KMOD_NONE, 0xE2, 0x56, false},
    {"a key Windows never reports", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, 0, 0, false},
};

TEST(SdlKeys, MapsToVirtualKeysScanCodesAndTheExtendedFlag) {
    for (const KeyCase& c : kKeyCases) {
        KSdlKey key = MapSdlKey(c.scancode, c.keycode, c.mods);
        // The expectations do not stop the loop, so one run reports every wrong row, each by its
        // description.
        EXPECT_EQ(key.vk, c.vk) << c.what;
        EXPECT_EQ(key.scanCode, c.scanCode) << c.what;
        EXPECT_EQ(key.extended, c.extended) << c.what;
    }
}

} // namespace
