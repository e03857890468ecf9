/*
 * Turns keyboard, mouse and window requests from the backend into messages for the program's
 * windows. Key, button and move calls first update shared state (the key table or the pointer
 * position), then pick a target from capture, focus or the window under the pointer, then post
 * through PostInputMessage, which copies that state into the message. Two key tables are in play:
 * `keys` follows the input at once, while `syncKeys` holds the state belonging to the input
 * message last taken from the queue. Code that builds messages reads the first; code that
 * interprets them, such as CharacterForKey and GetKeyState, reads the second.
 */
#include "platform/winsys/InputRouter.h"

#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "platform/winsys/FrameMetrics.h"
#include "platform/winsys/ScrollBars.h"
#include "platform/winsys/WinSysState.h"
#include "platform/winsys/WindowSystem.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

// Reads the live table; the mask keeps the index within 0 to 255 whatever code is passed.
bool KeyIsDown(int vk) {
    return (WinSys().keys[vk & 0xFF] & kDown) != 0;
}
// The same test on the state of the last input message taken, so a program that lags behind its
// input still sees the keys as they were when that message was made.
bool KeyWasDown(int vk) {
    return (WinSys().syncKeys[vk & 0xFF] & kDown) != 0;
}

void SetKey(UINT vk, bool down) {
    BYTE& state = WinSys().keys[vk & 0xFF];
    // The toggle bit flips only on a change from up to down, so auto-repeat, which reports down
    // again and again, does not flip Caps Lock back and forth.
    if (down && !(state & kDown)) {
        state ^= kToggled;
    }
    state = static_cast<BYTE>(down ? (state | kDown) : (state & ~kDown));
}

// The generic modifier keys follow their left and right keys.
void SetKeyWithSides(UINT vk, bool down) {
    SetKey(vk, down);
    // A generic key stays down while either side is held: with both Shift keys down, releasing the
    // left one leaves VK_SHIFT down.
    auto generic = [](UINT left, UINT right, UINT both) {
        SetKey(both, KeyIsDown(static_cast<int>(left)) || KeyIsDown(static_cast<int>(right)));
    };
    switch (vk) {
    // A generic code that arrives without a side counts as the left key, so the side entries stay
    // in step with it.
    case VK_SHIFT:
        SetKey(VK_LSHIFT, down);
        break;
    case VK_CONTROL:
        SetKey(VK_LCONTROL, down);
        break;
    case VK_MENU:
        SetKey(VK_LMENU, down);
        break;
    case VK_LSHIFT:
    case VK_RSHIFT:
        generic(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
        break;
    case VK_LCONTROL:
    case VK_RCONTROL:
        generic(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
        break;
    case VK_LMENU:
    case VK_RMENU:
        generic(VK_LMENU, VK_RMENU, VK_MENU);
        break;
    default:
        break;
    }
}

// Key messages carry the generic modifier in wParam; the key table alone keeps the sides apart.
UINT GenericKey(UINT vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// Going through SHORT keeps the sign of a point left of or above the client area, which happens
// under capture: x = -5 is packed as 0xFFFB and GET_X_LPARAM gives back -5.
LPARAM PackClientPoint(POINT p) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

// The window that takes keyboard input: the focus window, else the active window (as a system key).
HWND KeyboardTarget(bool& asSystemKey) {
    KWinSys& sys = WinSys();
    KWindow* focus = LookupWindow(sys.focus);
    // A disabled focus window swallows the key: the active window is tried only when there is no
    // focus window at all. The flag is only ever raised here, so a caller's own reason for a
    // system key survives.
    if (focus && IsEnabledForInput(focus)) {
        return focus->hwnd;
    }
    KWindow* active = LookupWindow(sys.active);
    if (!focus && active && IsEnabledForInput(active)) {
        asSystemKey = true;
        return active->hwnd;
    }
    return HWND();
}

// Packs the standard key message layout with a repeat count of 1. For the A key, scan code 0x1E, a
// first press gives 0x001E0001 and its release 0xC01E0001, with bits 30 and 31 set.
LPARAM KeyLParam(UINT scanCode, bool extended, bool previousDown, bool goingUp, bool altDown) {
    DWORD bits = 1;
    bits |= (scanCode & 0xFF) << 16;
    if (extended) {
        bits |= 1u << 24;
    }
    if (altDown) {
        bits |= 1u << 29;
    }
    if (previousDown) {
        bits |= 1u << 30;
    }
    if (goingUp) {
        bits |= 1u << 31;
    }
    return static_cast<LPARAM>(bits);
}

// Expects the key table to hold the new state already. When Alt itself is released it therefore
// reads as up, and the test on the key's own code is what still makes the message a system one.
void SendKey(UINT vk, UINT scanCode, bool extended, bool down, bool previousDown) {
    const bool alt = KeyIsDown(VK_MENU);
    // Ctrl+Alt combinations stay ordinary keys, so they arrive as WM_KEYDOWN and can be used for
    // typing.
    bool systemKey = (alt && !KeyIsDown(VK_CONTROL)) || vk == VK_F10 || GenericKey(vk) == VK_MENU;
    HWND target = KeyboardTarget(systemKey);
    if (!target) {
        return;
    }
    UINT message = down ? (systemKey ? WM_SYSKEYDOWN : WM_KEYDOWN) : (systemKey ? WM_SYSKEYUP : WM_KEYUP);
    PostInputMessage(target, message, GenericKey(vk),
                     KeyLParam(scanCode, extended, previousDown, !down, alt));
}

// The window that a mouse message at a screen point goes to: capture, else the window under it.
KWindow* MouseTarget(POINT screen) {
    KWinSys& sys = WinSys();
    // A capturing window gets the message even when it is disabled or the pointer is elsewhere;
    // the enabled test below is for the uncaptured case.
    if (KWindow* capture = LookupWindow(sys.capture)) {
        return capture;
    }
    KWindow* w = LookupWindow(WindowFromPoint(screen));
    if (!w || !IsEnabledForInput(w)) {
        return nullptr;
    }
    return w;
}

// The pointer on a window's scroll bars, with no capture: the non-client messages that DefWindowProc acts on.
int NonClientHit(const KWindow* w, POINT screen) {
    return WinSys().capture ? HTNOWHERE : ScrollBarHitTest(w, screen);
}

LPARAM PackScreenPoint(POINT p) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

// Zero means that nothing is posted, which is the case for the middle button.
UINT NonClientButtonMessage(KMouseButton button, bool down) {
    switch (button) {
    case KMouseButton::Left:
        return down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP;
    case KMouseButton::Right:
        return down ? WM_NCRBUTTONDOWN : WM_NCRBUTTONUP;
    default:
        return 0;
    }
}

struct KButtonMessages {
    UINT down, up, dblclk, vk;
};

// The `down` message also serves as the button's identity in the click memory of IsSecondClick.
KButtonMessages MessagesFor(KMouseButton button) {
    switch (button) {
    case KMouseButton::Right:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, VK_RBUTTON};
    case KMouseButton::Middle:
        return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, VK_MBUTTON};
    default:
        return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, VK_LBUTTON};
    }
}

// Whether a button press completes a double-click; remembers it as the first click otherwise.
bool IsSecondClick(KWindow* w, UINT button, POINT screen) {
    KWinSys& sys = WinSys();
    const DWORD now = sys.backend->Now();
    KClickMemory& last = sys.lastClick;
    // A press at 1000 ms at (50, 50) is completed by one up to and including 1500 ms that lies at
    // most 2 pixels away on each axis, in the same window and with the same button.
    const bool second = last.valid && last.hwnd == w->hwnd && last.button == button &&
                        !TimeBefore(last.time + kDoubleClickTimeMs, now) &&
                        std::abs(screen.x - last.pt.x) <= kDoubleClickWidth / 2 &&
                        std::abs(screen.y - last.pt.y) <= kDoubleClickHeight / 2;
    if (second) {
        last.valid = false; // a third click starts over
    } else {
        last = KClickMemory{true, w->hwnd, button, now, screen};
    }
    return second;
}

} // namespace

// Reads the live table, so it must be called after the button's own change is stored: a press then
// includes its own flag and a release does not.
WPARAM CurrentMouseKeyFlags() {
    WPARAM flags = 0;
    if (KeyIsDown(VK_LBUTTON)) {
        flags |= MK_LBUTTON;
    }
    if (KeyIsDown(VK_RBUTTON)) {
        flags |= MK_RBUTTON;
    }
    if (KeyIsDown(VK_MBUTTON)) {
        flags |= MK_MBUTTON;
    }
    if (KeyIsDown(VK_SHIFT)) {
        flags |= MK_SHIFT;
    }
    if (KeyIsDown(VK_CONTROL)) {
        flags |= MK_CONTROL;
    }
    return flags;
}

BYTE CharacterForKey(UINT vk) {
    const bool shift = KeyWasDown(VK_SHIFT);
    // Ctrl together with Alt does not count as Ctrl, so such a combination still gives the plain
    // or shifted character.
    const bool control = KeyWasDown(VK_CONTROL) && !KeyWasDown(VK_MENU);
    if (vk >= 'A' && vk <= 'Z') {
        if (control) {
            // Control characters run from 1 for Ctrl+A to 26 for Ctrl+Z.
            return static_cast<BYTE>(vk - 'A' + 1);
        }
        // Shift and Caps Lock cancel each other for letters; digits and punctuation below look at
        // Shift alone.
        const bool caps = (WinSys().syncKeys[VK_CAPITAL] & kToggled) != 0;
        return static_cast<BYTE>((shift != caps) ? vk : vk - 'A' + 'a');
    }
    if (control) {
        return 0;
    }
    if (vk >= '0' && vk <= '9') {
        // Indexed by digit, starting from 0: Shift+2 gives '@'.
        static const char shifted[] = ")!@#$%^&*(";
        return static_cast<BYTE>(shift ? shifted[vk - '0'] : vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        return static_cast<BYTE>('0' + (vk - VK_NUMPAD0));
    }
    struct KPair {
        UINT vk;
        char plain, shifted;
    };
    static const KPair table[] = {
        {VK_SPACE, ' ', ' '},      {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},
        {VK_TAB, '\t', '\t'},      {VK_ESCAPE, 27, 27},      {VK_OEM_1, ';', ':'},
        {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
        {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},
        {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},
        {VK_OEM_7, '\'', '"'},     {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},
        {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},   {VK_DIVIDE, '/', '/'},
    };
    for (const KPair& p : table) {
        if (p.vk == vk) {
            return static_cast<BYTE>(shift ? p.shifted : p.plain);
        }
    }
    return 0;
}

void KInputRouter::KeyDown(UINT vk, UINT scanCode, bool extended) {
    vk &= 0xFF;
    // Must be read before the table changes, or each first press would look like an auto-repeat in
    // bit 30.
    const bool previous = KeyIsDown(static_cast<int>(vk));
    SetKeyWithSides(vk, true);
    SendKey(vk, scanCode, extended, true, previous);
}

void KInputRouter::KeyUp(UINT vk, UINT scanCode, bool extended) {
    vk &= 0xFF;
    SetKeyWithSides(vk, false);
    // A release reports the key as previously down, whatever the table held.
    SendKey(vk, scanCode, extended, false, true);
}

void KInputRouter::Char(BYTE ch) {
    bool systemKey = false;
    // Characters go only to a focus window; with just an active window they are dropped.
    if (HWND target = KeyboardTarget(systemKey); target && !systemKey) {
        PostInputMessage(target, WM_CHAR, ch, 1);
    }
}

void KInputRouter::MouseMove(POINT screen) {
    // Stored before posting, because the message is stamped with this position.
    WinSys().cursorPos = screen;
    if (KWindow* w = MouseTarget(screen)) {
        if (int hit = NonClientHit(w, screen); hit != HTNOWHERE) {
            PostInputMessage(w->hwnd, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), PackScreenPoint(screen));
            return;
        }
        POINT client = screen;
        ScreenToClient(w->hwnd, &client);
        PostInputMessage(w->hwnd, WM_MOUSEMOVE, CurrentMouseKeyFlags(), PackClientPoint(client));
    }
}

void KInputRouter::MouseButton(KMouseButton button, bool down, POINT screen) {
    WinSys().cursorPos = screen;
    KButtonMessages m = MessagesFor(button);
    // Recorded even when no window takes the press, so the key table does not miss a button that
    // goes down or up outside the windows.
    SetKey(m.vk, down);
    KWindow* w = MouseTarget(screen);
    if (!w) {
        return;
    }
    if (int hit = NonClientHit(w, screen); hit != HTNOWHERE) {
        if (UINT message = NonClientButtonMessage(button, down)) {
            PostInputMessage(w->hwnd, message, static_cast<WPARAM>(hit), PackScreenPoint(screen));
        }
        return;
    }
    POINT client = screen;
    ScreenToClient(w->hwnd, &client);
    UINT message = m.up;
    if (down) {
        const bool wantsDoubleClicks = w->cls && (w->cls->style & CS_DBLCLKS);
        // The click memory is updated first, also for classes without CS_DBLCLKS; such a window
        // gets a second plain press instead of the double-click.
        message = (IsSecondClick(w, m.down, screen) && wantsDoubleClicks) ? m.dblclk : m.down;
    }
    PostInputMessage(w->hwnd, message, CurrentMouseKeyFlags(), PackClientPoint(client));
}

void KInputRouter::MouseWheel(POINT screen, int delta) {
    bool systemKey = false;
    // The wheel follows the keyboard target, not the window under the pointer.
    HWND target = KeyboardTarget(systemKey);
    if (!target) {
        return;
    }
    WPARAM wParam =
        MAKEWPARAM(static_cast<WORD>(CurrentMouseKeyFlags()), static_cast<WORD>(static_cast<SHORT>(delta)));
    // The point stays in screen coordinates, as WM_MOUSEWHEEL requires; the helper only does the
    // packing.
    PostInputMessage(target, WM_MOUSEWHEEL, wParam, PackClientPoint(screen));
}

void KInputRouter::CloseRequested(HWND topLevel) {
    KWindow* w = LookupWindow(topLevel);
    // A disabled window, such as the owner of a modal dialog, ignores its close button. Otherwise
    // the request is queued, and DefWindowProcA turns it into WM_CLOSE.
    if (w && IsEnabledForInput(w)) {
        PostInputMessage(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

void KInputRouter::ResizeRequested(HWND topLevel, int clientWidth, int clientHeight) {
    KWindow* w = LookupWindow(topLevel);
    if (!w || !IsEnabledForInput(w)) {
        return;
    }
    // The frame keeps its insets and the bars shown now; the window system bounds the size.
    RECT frame;
    RECT client;
    GetWindowRect(topLevel, &frame);
    GetClientRect(topLevel, &client);
    // Adds what the window now has around its client area: for a frame 108 wide around a client
    // area of 100, a request for 640 gives 648. The sum is made in 64 bits so that a huge request
    // is capped instead of overflowing.
    const int64_t width = int64_t{clientWidth} + (frame.right - frame.left) - client.right;
    const int64_t height = int64_t{clientHeight} + (frame.bottom - frame.top) - client.bottom;
    constexpr int64_t kLimit = 0x7FFFFFFF;
    SetWindowPos(topLevel, HWND(), 0, 0, static_cast<int>(std::min(width, kLimit)),
                 static_cast<int>(std::min(height, kLimit)), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void KInputRouter::FocusChanged(HWND topLevel, bool gained) {
    // Only a gain acts; losing the focus leaves the active window as it is.
    if (gained && LookupWindow(topLevel)) {
        SetActiveWindow(topLevel);
    }
}

void KInputRouter::DialogAnswer(int button, const std::string& text) {
    PushDialogAnswer(button, text);
}

void KInputRouter::EndRequested(const std::string& reason) {
    SetRunEndReason(reason);
    PostQuitMessage(0);
}

SHORT GetAsyncKeyState(int vk) {
    return KeyIsDown(vk) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetKeyState(int vk) {
    BYTE state = WinSys().syncKeys[vk & 0xFF];
    // A key that is down makes the result negative, as callers test for: down and toggled gives
    // 0xFF81.
    return static_cast<SHORT>(((state & kDown) ? 0xFF80 : 0) | (state & kToggled));
}

BOOL GetKeyboardState(LPBYTE keys) {
    if (!keys) {
        return FALSE;
    }
    // The caller's buffer must hold as many bytes as the table has entries.
    std::copy(WinSys().syncKeys.begin(), WinSys().syncKeys.end(), keys);
    return TRUE;
}

BOOL SetKeyboardState(LPBYTE keys) {
    if (!keys) {
        return FALSE;
    }
    // Changes only the message-time state; the live table is untouched, and the next input message
    // taken replaces this with its own snapshot.
    std::copy(keys, keys + WinSys().syncKeys.size(), WinSys().syncKeys.begin());
    return TRUE;
}
