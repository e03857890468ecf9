// How SDL keyboard events become Windows virtual-key codes, scan codes and the extended-key flag.
#include "platform/backends/sdl/SdlKeys.h"

#include "platform/WinUser.h"

#include <array>

namespace {

// Codes our headers do not name: the key between left Shift and Z on European
// keyboards, and the second row of function keys, which follows F12 without a gap.
constexpr UINT kVkOem102 = 0xE2;
constexpr UINT kVkF13 = VK_F12 + 1;

using KKeyTable = std::array<KSdlKey, SDL_NUM_SCANCODES>;

void Put(KKeyTable& table, SDL_Scancode at, UINT vk, UINT scanCode, bool extended = false) {
    table[at] = KSdlKey{vk, scanCode, extended};
}

void PutLettersAndDigits(KKeyTable& table) {
    // Set-1 codes of A..Z, in alphabetical order.
    static constexpr UINT kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        Put(table, SDL_Scancode(SDL_SCANCODE_A + i), 'A' + i, kLetterScan[i]);
    // SDL numbers the digit row 1..9 then 0, as the keys lie; so does set 1 (0x02..0x0B).
    for (int i = 0; i < 10; ++i)
        Put(table, SDL_Scancode(SDL_SCANCODE_1 + i), i == 9 ? '0' : '1' + i, 0x02 + i);
}

void PutFunctionKeys(KKeyTable& table) {
    static constexpr UINT kF1ToF12Scan[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                              0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
    for (int i = 0; i < 12; ++i)
        Put(table, SDL_Scancode(SDL_SCANCODE_F1 + i), VK_F1 + i, kF1ToF12Scan[i]);
    static constexpr UINT kF13ToF24Scan[12] = {0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                                               0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};
    for (int i = 0; i < 12; ++i)
        Put(table, SDL_Scancode(SDL_SCANCODE_F13 + i), kVkF13 + i, kF13ToF24Scan[i]);
}

void PutEditingAndControlKeys(KKeyTable& table) {
    Put(table, SDL_SCANCODE_RETURN, VK_RETURN, 0x1C);
    Put(table, SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01);
    Put(table, SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E);
    Put(table, SDL_SCANCODE_TAB, VK_TAB, 0x0F);
    Put(table, SDL_SCANCODE_SPACE, VK_SPACE, 0x39);
    Put(table, SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A);
    Put(table, SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46);
    Put(table, SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45);
    Put(table, SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true);
    Put(table, SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true);
    // Each key of a pair by its side, so that the key state follows both while messages carry the
    // generic code (the window system turns VK_LSHIFT into VK_SHIFT), and set-1 tells them apart as well.
    Put(table, SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A);
    Put(table, SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36);
    Put(table, SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D);
    Put(table, SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x1D, true);
    Put(table, SDL_SCANCODE_LALT, VK_LMENU, 0x38);
    Put(table, SDL_SCANCODE_RALT, VK_RMENU, 0x38, true);
    Put(table, SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true);
    Put(table, SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true);
    Put(table, SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true);
    // The separate navigation block shares scan codes with the numeric pad and is marked extended.
    Put(table, SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true);
    Put(table, SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true);
    Put(table, SDL_SCANCODE_HOME, VK_HOME, 0x47, true);
    Put(table, SDL_SCANCODE_END, VK_END, 0x4F, true);
    Put(table, SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true);
    Put(table, SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true);
    Put(table, SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true);
    Put(table, SDL_SCANCODE_UP, VK_UP, 0x48, true);
    Put(table, SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true);
    Put(table, SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true);
}

void PutPunctuation(KKeyTable& table) {
    Put(table, SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27);
    Put(table, SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D);
    Put(table, SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33);
    Put(table, SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C);
    Put(table, SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34);
    Put(table, SDL_SCANCODE_SLASH, VK_OEM_2, 0x35);
    Put(table, SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29);
    Put(table, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A);
    Put(table, SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B);
    Put(table, SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B);
    Put(table, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B);
    Put(table, SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28);
    Put(table, SDL_SCANCODE_NONUSBACKSLASH, kVkOem102, 0x56);
}

// The numeric pad with Num Lock on; with it off, the digit keys and the point take the navigation
// codes below (not extended, which is how programs tell them from the separate block).
void PutNumericPad(KKeyTable& table) {
    static constexpr UINT kPadDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    Put(table, SDL_SCANCODE_KP_0, VK_NUMPAD0, kPadDigitScan[0]);
    for (int i = 1; i < 10; ++i)
        Put(table, SDL_Scancode(SDL_SCANCODE_KP_1 + i - 1), VK_NUMPAD0 + i, kPadDigitScan[i]);
    Put(table, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53);
    Put(table, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37);
    Put(table, SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E);
    Put(table, SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A);
    Put(table, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true);
    Put(table, SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true);
}

KKeyTable MakeKeyTable() {
    KKeyTable table{};
    PutLettersAndDigits(table);
    PutFunctionKeys(table);
    PutEditingAndControlKeys(table);
    PutPunctuation(table);
    PutNumericPad(table);
    return table;
}

// The navigation meaning of a numeric pad key with Num Lock off; 0 when it has none.
UINT PadNavigationKey(UINT numpadVk) {
    static constexpr UINT kByDigit[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                          VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
    if (numpadVk == VK_DECIMAL)
        return VK_DELETE;
    if (numpadVk >= VK_NUMPAD0 && numpadVk <= VK_NUMPAD0 + 9)
        return kByDigit[numpadVk - VK_NUMPAD0];
    return 0;
}

// The letter or digit that the layout puts on a key, when it puts one there.
UINT LayoutCharacterKey(SDL_Keycode keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return '0' + (keycode - SDLK_0);
    return 0;
}

bool IsOnNumericPad(SDL_Scancode scancode) {
    return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

} // namespace

KSdlKey MapSdlKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mods) {
    static const KKeyTable table = MakeKeyTable();
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return {};
    KSdlKey key = table[scancode];
    if (IsOnNumericPad(scancode)) {
        if (!(mods & KMOD_NUM)) {
            if (UINT navigation = PadNavigationKey(key.vk))
                key.vk = navigation;
        }
        return key;
    }
    if (UINT character = LayoutCharacterKey(keycode))
        key.vk = character;
    return key;
}
