// The push button: pressed by the mouse, the space bar or BM_CLICK; the default button has a dark frame.
#include "platform/dialogs/DialogInternal.h"

namespace {

struct KButtonState {
    KControlFont font;
    bool pushed = false;
    bool focused = false;
    bool spaceDown = false;
};

KControlStates<KButtonState>& States() {
    static KControlStates<KButtonState> states;
    return states;
}

bool IsDefault(HWND hwnd) {
    return (static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

void SetPushed(HWND hwnd, KButtonState& s, bool pushed) {
    if (s.pushed != pushed) {
        s.pushed = pushed;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

bool ContainsClientPoint(HWND hwnd, LPARAM lParam) {
    RECT r;
    GetClientRect(hwnd, &r);
    const int x = static_cast<SHORT>(LOWORD(lParam));
    const int y = static_cast<SHORT>(HIWORD(lParam));
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void Paint(HWND hwnd, const KButtonState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillSysColour(hdc, r, COLOR_3DFACE);
    if (IsDefault(hwnd)) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    DrawEdge3D(hdc, r, s.pushed);
    const int length = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(hwnd, text.data(), length + 1);
    RECT label = r;
    if (s.pushed) {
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

void SetDefaultStyle(HWND hwnd, DWORD buttonStyle) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (buttonStyle & BS_TYPEMASK)));
    InvalidateRect(hwnd, nullptr, TRUE);
}

} // namespace

LRESULT CALLBACK ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KButtonState& s = States().ForMessage(hwnd, message);
    LRESULT result = 0;
    if (HandleSharedControlMessage(States(), s, &Paint, kRepaintOnText | kRepaintOnEnable, hwnd, message,
                                   wParam, lParam, result)) {
        return result;
    }
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_BUTTON | (IsDefault(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = message == WM_SETFOCUS;
        if (!s.focused) {
            s.spaceDown = false;
            SetPushed(hwnd, s, false);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        SetCapture(hwnd);
        SetPushed(hwnd, s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) {
            SetPushed(hwnd, s, ContainsClientPoint(hwnd, lParam));
        }
        return 0;
    case WM_LBUTTONUP: {
        const bool click = GetCapture() == hwnd && s.pushed && ContainsClientPoint(hwnd, lParam);
        SetPushed(hwnd, s, false);
        if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
        if (click) {
            NotifyParent(hwnd, BN_CLICKED);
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
            SetPushed(hwnd, s, false);
            NotifyParent(hwnd, BN_CLICKED);
            return 0;
        }
        break;
    case BM_CLICK:
        NotifyParent(hwnd, BN_CLICKED);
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
