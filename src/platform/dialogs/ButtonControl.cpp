// The push button: pressed by the mouse, the space bar or BM_CLICK; the default button has a dark frame.
// The automatic radio button: a round mark beside its text, checked when clicked, which unchecks the other
// radio buttons of its group.
#include "platform/dialogs/DialogInternal.h"

namespace {

// What one button remembers between messages. Whether it is a radio button or the default one is
// not kept here but read from the window style each time, so a style change takes effect at once.
struct KButtonState {
    KControlFont font;
    bool pushed = false;
    bool focused = false;
    // Set while a space press that began on this button is still held; only then does the release
    // count as a click.
    bool spaceDown = false;
    bool checked = false;
};

// One table for all buttons, built on first use. The window procedure looks its entry up for each
// message.
KControlStates<KButtonState>& States() {
    static KControlStates<KButtonState> states;
    return states;
}

// The type is a number within BS_TYPEMASK, not a set of flags, so the masked value is compared as
// a whole.
bool IsDefault(HWND hwnd) {
    return (static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

bool IsRadio(HWND hwnd) {
    return (static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// Repaints only on a real change, so repeated mouse moves or auto-repeated key presses cause no
// extra painting.
void SetPushed(HWND hwnd, KButtonState& s, bool pushed) {
    if (s.pushed != pushed) {
        s.pushed = pushed;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

bool ContainsClientPoint(HWND hwnd, LPARAM lParam) {
    RECT r;
    GetClientRect(hwnd, &r);
    // The casts to SHORT keep the sign. With the mouse captured the pointer may lie left of or
    // above the button: a low word of 0xFFFF must read as -1, not 65535.
    const int x = static_cast<SHORT>(LOWORD(lParam));
    const int y = static_cast<SHORT>(HIWORD(lParam));
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

std::string TextOf(HWND hwnd) {
    const int length = GetWindowTextLengthA(hwnd);
    // One byte more than the text, because GetWindowTextA also writes the closing zero; the resize
    // below takes it off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// A white circle of 12 pixels with a shadowed rim, a black dot inside when checked, the text beside it.
void PaintRadio(HWND hwnd, HDC hdc, const KButtonState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillSysColour(hdc, r, COLOR_3DFACE);
    // Centres the 12-pixel mark: in a client area 20 high, top is (0 + 20 - 12) / 2 = 4.
    const int top = (r.top + r.bottom - 12) / 2;
    // Selecting a stock pen first serves to fetch the DC's own pen, which is put back at the end.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HPEN rim = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    SelectObject(hdc, rim);
    HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_WINDOW));
    Ellipse(hdc, r.left, top, r.left + 12, top + 12);
    if (s.checked) {
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        // The dot is 4 pixels wide and starts 4 pixels in, which leaves the same margin on each
        // side of the 12-pixel circle.
        Ellipse(hdc, r.left + 4, top + 4, r.left + 8, top + 8);
    }
    SelectObject(hdc, oldBrush);
    // The rim pen must be out of the DC before it is deleted; GDI does not delete a pen that is
    // still selected.
    SelectObject(hdc, oldPen);
    DeleteObject(rim);
    const std::string text = TextOf(hwnd);
    // 12 pixels of circle and a gap of 4.
    RECT label{r.left + 16, r.top, r.right, r.bottom};
    HGDIOBJ oldFont = SelectControlFont(hdc, s.font.font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // DT_CALCRECT draws nothing and shrinks this copy to the size of the text, so the focus dots
    // can hug the words instead of the whole control.
    RECT measured = label;
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &measured,
              DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SelectObject(hdc, oldFont);
    if (s.focused) {
        const int height = measured.bottom - measured.top;
        // One pixel of air round the text, centred like the text itself: with a client height of
        // 20 and text 13 high the dots run from 3 - 1 = 2 to 16 + 1 = 17.
        RECT focus{label.left - 1, (r.top + r.bottom - height) / 2 - 1, measured.right + 1,
                   (r.top + r.bottom + height) / 2 + 1};
        DrawFocusDots(hdc, focus);
    }
}

void Paint(HWND hwnd, const KButtonState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (IsRadio(hwnd)) {
        PaintRadio(hwnd, hdc, s);
        EndPaint(hwnd, &ps);
        return;
    }
    RECT r;
    GetClientRect(hwnd, &r);
    FillSysColour(hdc, r, COLOR_3DFACE);
    if (IsDefault(hwnd)) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        // The dark frame takes the outermost pixel, so the edge, label and focus dots all move in
        // by one.
        InflateRect(&r, -1, -1);
    }
    DrawEdge3D(hdc, r, s.pushed);
    const std::string text = TextOf(hwnd);
    const int length = static_cast<int>(text.size());
    RECT label = r;
    if (s.pushed) {
        // The label shifts with the sunken edge, which makes the button look pressed in.
        OffsetRect(&label, 1, 1);
    }
    HGDIOBJ oldFont = SelectControlFont(hdc, s.font.font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(hdc, text.c_str(), length, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(hdc, oldFont);
    if (s.focused) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusDots(hdc, focus);
    }
    EndPaint(hwnd, &ps);
}

// Only the type bits change; other style bits, in the window or in the value passed, are kept or
// ignored respectively. The repaint shows or removes the dark frame.
void SetDefaultStyle(HWND hwnd, DWORD buttonStyle) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (buttonStyle & BS_TYPEMASK)));
    InvalidateRect(hwnd, nullptr, TRUE);
}

void SetChecked(HWND hwnd, KButtonState& s, bool checked) {
    if (s.checked != checked) {
        s.checked = checked;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// A click: an automatic radio button checks itself and unchecks the others of its group, then the
// parent hears of it.
void Click(HWND hwnd, KButtonState& s) {
    if (IsRadio(hwnd)) {
        SetChecked(hwnd, s, true);
        const HWND dialog = GetParent(hwnd);
        // The group walk wraps round, so it ends on coming back to this button, or on null.
        // BM_SETCHECK sends no notification, so unchecking the others does not start further
        // clicks.
        for (HWND other = GetNextDlgGroupItem(dialog, hwnd, FALSE); other && other != hwnd;
             other = GetNextDlgGroupItem(dialog, other, FALSE))
            if (IsRadio(other))
                SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    // This comes last because the parent may do anything in reply, even destroy this button and
    // with it the state `s` refers to.
    NotifyParent(hwnd, BN_CLICKED);
}

} // namespace

LRESULT CALLBACK ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The reference stays valid only as long as the window's entry does; WM_NCDESTROY, handled in
    // the shared part below, drops it.
    KButtonState& s = States().ForMessage(hwnd, message);
    LRESULT result = 0;
    if (HandleSharedControlMessage(States(), s, &Paint, kRepaintOnText | kRepaintOnEnable, hwnd, message,
                                   wParam, lParam, result)) {
        return result;
    }
    switch (message) {
    // Tells the dialog manager what kind of button this is, so that it can move the default frame
    // and treat radio buttons as a group.
    case WM_GETDLGCODE:
        if (IsRadio(hwnd))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON | (IsDefault(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = message == WM_SETFOCUS;
        if (!s.focused) {
            // Losing the focus cancels a half-done space press, so letting the key go afterwards
            // does not click.
            s.spaceDown = false;
            SetPushed(hwnd, s, false);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        // With the capture the button still hears of moves and of the release outside its area.
        SetCapture(hwnd);
        SetPushed(hwnd, s, true);
        return 0;
    case WM_MOUSEMOVE:
        // While the press lasts, dragging off the button raises it and dragging back pushes it in
        // again.
        if (GetCapture() == hwnd) {
            SetPushed(hwnd, s, ContainsClientPoint(hwnd, lParam));
        }
        return 0;
    case WM_LBUTTONUP: {
        // Decided before anything is undone: the lines below clear both the pushed state and the
        // capture that this test reads.
        const bool click = GetCapture() == hwnd && s.pushed && ContainsClientPoint(hwnd, lParam);
        SetPushed(hwnd, s, false);
        if (GetCapture() == hwnd) {
            // The capture goes before the click is reported, since the parent may open a dialog in
            // reply, which needs the mouse.
            ReleaseCapture();
        }
        if (click) {
            Click(hwnd, s);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            s.spaceDown = true;
            SetPushed(hwnd, s, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s.spaceDown) {
            s.spaceDown = false;
            // Raised before the click for the same reason as with the mouse: the state may be gone
            // once Click returns.
            SetPushed(hwnd, s, false);
            Click(hwnd, s);
            return 0;
        }
        break;
    case BM_CLICK:
        Click(hwnd, s);
        return 0;
    case BM_GETCHECK:
        return s.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Any value but BST_CHECKED unchecks. The parent is not told, unlike after a click.
        SetChecked(hwnd, s, wParam == BST_CHECKED);
        return 0;
    case BM_SETSTYLE:
        SetDefaultStyle(hwnd, static_cast<DWORD>(wParam));
        return 0;
    case BM_GETSTATE:
        return (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(hwnd, s, wParam != 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
