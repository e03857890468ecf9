// The static control: a label drawn in the dialog's font, or a message box's icon.
#include "platform/dialogs/DialogInternal.h"

namespace {

// Draws a label or an icon and keeps the font and icon for each window. StaticControlProc fetches
// the window's state and gives the shared handler the first chance at each message, passing it
// Paint; the icon messages and the dialog code query are answered afterwards. Paint chooses by the
// SS_TYPEMASK part of the style between DrawSystemIcon and DrawTextA. The label text is not held
// here but read from the window at each painting.
struct KStaticState {
    KControlFont font;
    HICON icon;
};

KControlStates<KStaticState>& States() {
    static KControlStates<KStaticState> states;
    return states;
}

// Hand is red, exclamation yellow and any other ID blue, so an unknown icon still gets a visible
// disc.
COLORREF IconColour(uint32_t id) {
    switch (id) {
    case 32513: // IDI_HAND
        return RGB(255, 0, 0);
    case 32515: // IDI_EXCLAMATION
        return RGB(255, 255, 0);
    default: // question, asterisk, application
        return RGB(0, 0, 255);
    }
}

char IconMark(uint32_t id) {
    switch (id) {
    case 32513:
        return 'X';
    case 32514: // IDI_QUESTION
        return '?';
    case 32516: // IDI_ASTERISK
        return 'i';
    // Covers the exclamation icon and also any ID without a mark of its own, so 32512 becomes an
    // exclamation mark on a blue disc.
    default:
        return '!';
    }
}

// The system icons drawn as simple shapes: a warning triangle, else a disc, with the icon's mark.
void DrawSystemIcon(HDC hdc, const RECT& r, uint32_t id, HFONT font) {
    HBRUSH fill = CreateSolidBrush(IconColour(id));
    HGDIOBJ oldBrush = SelectObject(hdc, fill);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    if (id == 32515) {
        const POINT triangle[3] = {
            {(r.left + r.right) / 2, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
        Polygon(hdc, triangle, 3);
    } else {
        Ellipse(hdc, r.left, r.top, r.right, r.bottom);
    }
    // The old pen and brush go back first, because a brush must not be deleted while it is
    // selected into a device context.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(fill);
    HGDIOBJ oldFont = SelectControlFont(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    // Black on the yellow triangle, white on the red and blue discs, so the mark stands out.
    SetTextColor(hdc, id == 32515 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    RECT text = r;
    const char mark = IconMark(id);
    // The mark is a single character without a terminator, so the length of 1 must be given.
    // DT_VCENTER works only together with DT_SINGLELINE.
    DrawTextA(hdc, &mark, 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, oldFont);
}

UINT TextFormat(DWORD style) {
    UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    // The type is a number and not a set of flags: SS_ICON is 3, which has the bits of both
    // SS_CENTER and SS_RIGHT, so it is compared as a whole. Other types stay left-aligned, as no
    // flag is added.
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT;
        break;
    default:
        break;
    }
    // Without SS_NOPREFIX, DrawTextA takes an ampersand as the mark for underlining the next
    // character.
    return (style & SS_NOPREFIX) ? format | DT_NOPREFIX : format;
}

void Paint(HWND hwnd, const KStaticState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillSysColour(hdc, client, COLOR_3DFACE);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    if ((style & SS_TYPEMASK) == SS_ICON) {
        DrawSystemIcon(hdc, client, s.icon.id, s.font.font);
    } else {
        const int length = GetWindowTextLengthA(hwnd);
        // One extra character leaves room for the terminator that GetWindowTextA writes; the
        // drawing below uses the length without it.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        GetWindowTextA(hwnd, text.data(), length + 1);
        HGDIOBJ oldFont = SelectControlFont(hdc, s.font.font);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        DrawTextA(hdc, text.c_str(), length, &client, TextFormat(style));
        SelectObject(hdc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

} // namespace

LRESULT CALLBACK StaticControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KStaticState& s = States().ForMessage(hwnd, message);
    LRESULT result = 0;
    if (HandleSharedControlMessage(States(), s, &Paint, kRepaintOnText, hwnd, message, wParam, lParam,
                                   result)) {
        return result;
    }
    switch (message) {
    case STM_SETICON: {
        // The previous icon's ID is saved before it is replaced, because the message answers with
        // it and a caller can use it to put the old icon back.
        const HICON old = s.icon;
        s.icon = HICON(static_cast<uint32_t>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old.id);
    }
    case STM_GETICON:
        return static_cast<LRESULT>(s.icon.id);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
