// Scan codes of the virtual keys (set 1, US layout) for key messages' lParam.
#include "platform/winsys/KeyCodes.h"
#include "platform/WinUser.h"

namespace {

// `extended` tells apart keys that share a scan code, such as Home and numpad 7, both 0x47.
struct KScanEntry {
    UINT vk;
    UINT scan;
    bool extended;
};

// The order matters for MapVirtualKeyA, which takes the first non-extended entry with a given scan
// code. The generic VK_SHIFT, VK_CONTROL and VK_MENU must therefore stay before their left-hand
// twins, and VK_NUMLOCK before VK_PAUSE. Lookups by virtual key do not depend on the order, since
// each key is listed once.
constexpr KScanEntry kScanTable[] = {
    {VK_ESCAPE, 0x01, false},   {'1', 0x02, false},          {'2', 0x03, false},
    {'3', 0x04, false},         {'4', 0x05, false},          {'5', 0x06, false},
    {'6', 0x07, false},         {'7', 0x08, false},          {'8', 0x09, false},
    {'9', 0x0A, false},         {'0', 0x0B, false},          {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false},      {VK_TAB, 0x0F, false},
    {'Q', 0x10, false},         {'W', 0x11, false},          {'E', 0x12, false},
    {'R', 0x13, false},         {'T', 0x14, false},          {'Y', 0x15, false},
    {'U', 0x16, false},         {'I', 0x17, false},          {'O', 0x18, false},
    {'P', 0x19, false},         {VK_OEM_4, 0x1A, false},     {VK_OEM_6, 0x1B, false},
    {VK_RETURN, 0x1C, false},   {VK_CONTROL, 0x1D, false},   {VK_LCONTROL, 0x1D, false},
    {'A', 0x1E, false},         {'S', 0x1F, false},          {'D', 0x20, false},
    {'F', 0x21, false},         {'G', 0x22, false},          {'H', 0x23, false},
    {'J', 0x24, false},         {'K', 0x25, false},          {'L', 0x26, false},
    {VK_OEM_1, 0x27, false},    {VK_OEM_7, 0x28, false},     {VK_OEM_3, 0x29, false},
    {VK_SHIFT, 0x2A, false},    {VK_LSHIFT, 0x2A, false},    {VK_OEM_5, 0x2B, false},
    {'Z', 0x2C, false},         {'X', 0x2D, false},          {'C', 0x2E, false},
    {'V', 0x2F, false},         {'B', 0x30, false},          {'N', 0x31, false},
    {'M', 0x32, false},         {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false},
    {VK_OEM_2, 0x35, false},    {VK_RSHIFT, 0x36, false},    {VK_MULTIPLY, 0x37, false},
    {VK_MENU, 0x38, false},     {VK_LMENU, 0x38, false},     {VK_SPACE, 0x39, false},
    {VK_CAPITAL, 0x3A, false},  {VK_NUMLOCK, 0x45, false},   {VK_SCROLL, 0x46, false},
    {VK_NUMPAD7, 0x47, false},  {VK_NUMPAD8, 0x48, false},   {VK_NUMPAD9, 0x49, false},
    {VK_SUBTRACT, 0x4A, false}, {VK_NUMPAD4, 0x4B, false},   {VK_NUMPAD5, 0x4C, false},
    {VK_NUMPAD6, 0x4D, false},  {VK_ADD, 0x4E, false},       {VK_NUMPAD1, 0x4F, false},
    {VK_NUMPAD2, 0x50, false},  {VK_NUMPAD3, 0x51, false},   {VK_NUMPAD0, 0x52, false},
    {VK_DECIMAL, 0x53, false},  {VK_F11, 0x57, false},       {VK_F12, 0x58, false},
    {VK_HOME, 0x47, true},      {VK_UP, 0x48, true},         {VK_PRIOR, 0x49, true},
    {VK_LEFT, 0x4B, true},      {VK_RIGHT, 0x4D, true},      {VK_END, 0x4F, true},
    {VK_DOWN, 0x50, true},      {VK_NEXT, 0x51, true},       {VK_INSERT, 0x52, true},
    {VK_DELETE, 0x53, true},    {VK_DIVIDE, 0x35, true},     {VK_RCONTROL, 0x1D, true},
    {VK_RMENU, 0x38, true},     {VK_LWIN, 0x5B, true},       {VK_RWIN, 0x5C, true},
    {VK_APPS, 0x5D, true},      {VK_SNAPSHOT, 0x37, true},   {VK_PAUSE, 0x45, false},
};

} // namespace

// Tries the two computed function key ranges first, then searches the table. An unknown key gives
// scan code 0, not extended, which a caller can put into an lParam unchanged.
KKeyScan ScanCodeForKey(UINT vk) {
    // These ten keys have consecutive scan codes: F1 is 0x3B, F5 is 0x3F and F10 is 0x44. F11 and
    // F12 do not continue the run, so they stand in the table.
    if (vk >= VK_F1 && vk <= VK_F10) {
        return KKeyScan{0x3B + (vk - VK_F1), false};
    }
    if (vk >= VK_F13 && vk <= VK_F24) {
        return KKeyScan{0x64 + (vk - VK_F13), false};
    }
    for (const KScanEntry& e : kScanTable) {
        if (e.vk == vk) {
            return KKeyScan{e.scan, e.extended};
        }
    }
    return KKeyScan{0, false};
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        // The extended flag is dropped here, so Home and numpad 7 both answer 0x47.
        return ScanCodeForKey(code).scan;
    case MAPVK_VSC_TO_VK:
        for (const KScanEntry& e : kScanTable) {
            // Extended entries are skipped because a bare scan code cannot say which of two keys
            // is meant: 0x48 gives VK_NUMPAD8, not VK_UP, and 0x2A gives VK_SHIFT, not VK_LSHIFT.
            if (e.scan == code && !e.extended) {
                return e.vk;
            }
        }
        return 0;
    case MAPVK_VK_TO_CHAR:
        // Digits, capital letters and the space have virtual key codes equal to their characters,
        // so the code is its own answer, without regard to Shift.
        if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || code == VK_SPACE) {
            return code;
        }
        return 0;
    default:
        return 0;
    }
}
