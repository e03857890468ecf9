// The dialog and control classes, and the drawing and notification helpers the controls share.
#include "platform/dialogs/DialogInternal.h"

namespace {

// The dialog's own procedure goes first; a nonzero answer is returned as the message's result, and
// zero hands the message to DefDlgProcA. `data` is not touched after the call, since the procedure
// may have destroyed the dialog.
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KDialogData* data = FindDialogData(hwnd);
    if (data && data->proc) {
        if (INT_PTR handled = data->proc(hwnd, message, wParam, lParam)) {
            return handled;
        }
    }
    return DefDlgProcA(hwnd, message, wParam, lParam);
}

// Does nothing for a class that exists, so it can be called before every dialog.
void RegisterIfMissing(LPCSTR name, WNDPROC proc, UINT style, int colourBrush) {
    WNDCLASSA existing;
    if (GetClassInfoA(HINSTANCE(), name, &existing)) {
        return;
    }
    WNDCLASSA wc;
    // CS_GLOBALCLASS lets windows of any instance use a class registered here under the null
    // instance.
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    // The std::string makes this a comparison of characters rather than of pointers.
    wc.hCursor = LoadCursorA(HINSTANCE(), name == std::string(WC_EDIT) ? IDC_IBEAM : IDC_ARROW);
    // A class background given as a system colour is the index plus one, so that index 0 differs
    // from no brush: COLOR_WINDOW, 5, is passed as 6.
    wc.hbrBackground = HBRUSH(static_cast<uint32_t>(colourBrush + 1));
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

} // namespace

void EnsureDialogClassesRegistered() {
    RegisterIfMissing(WC_DIALOG, &DialogWindowProc, CS_SAVEBITS, COLOR_3DFACE);
    RegisterIfMissing(WC_STATIC, &StaticControlProc, 0, COLOR_3DFACE);
    RegisterIfMissing(WC_BUTTON, &ButtonControlProc, 0, COLOR_3DFACE);
    // CS_DBLCLKS makes double clicks arrive as such in edits and list boxes; without it they come
    // as two plain presses.
    RegisterIfMissing(WC_EDIT, &EditControlProc, CS_DBLCLKS, COLOR_WINDOW);
    RegisterIfMissing(WC_LISTBOX, &ListBoxControlProc, CS_DBLCLKS, COLOR_WINDOW);
}

// Only the handle is stored, and nothing here deletes the font, so it must outlive its use by the
// control. WM_SETFONT repaints whatever redraw flag lParam carries.
bool HandleFontMessage(KControlFont& state, HWND hwnd, UINT message, WPARAM wParam, LRESULT& result) {
    if (message == WM_SETFONT) {
        state.font = HFONT(static_cast<uint32_t>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        result = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        result = static_cast<LRESULT>(state.font.id);
        return true;
    }
    return false;
}

bool HandleCommonControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, unsigned answers,
                                LRESULT& result) {
    switch (message) {
    case WM_SETTEXT:
        if ((answers & kRepaintOnText) == 0) {
            return false;
        }
        // The default procedure stores the text first; the repaint asked for next then shows the
        // new one.
        DefWindowProcA(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        result = TRUE;
        return true;
    case WM_ENABLE:
        if ((answers & kRepaintOnEnable) == 0) {
            return false;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        result = 0;
        return true;
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased, so a control using this must cover its whole
        // client area in its paint function.
        result = 1;
        return true;
    default:
        return false;
    }
}

// The message is sent, not posted: the parent has handled it, and may have destroyed the control,
// by the time this returns.
void NotifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (parent) {
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                     static_cast<LPARAM>(control.id));
    }
}

void FillSysColour(HDC hdc, const RECT& rect, int colourIndex) {
    FillRect(hdc, &rect, GetSysColorBrush(colourIndex));
}

void DrawEdge3D(HDC hdc, const RECT& r, bool sunken) {
    const int topLeft = sunken ? COLOR_3DSHADOW : COLOR_3DHIGHLIGHT;
    const int bottomRight = sunken ? COLOR_3DHIGHLIGHT : COLOR_3DDKSHADOW;
    FillSysColour(hdc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    FillSysColour(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    // Drawn after the top and left lines, so the two shared corners, top right and bottom left,
    // take the bottom-right colour.
    FillSysColour(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    FillSysColour(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void DrawFocusDots(HDC hdc, const RECT& r) {
    // Every other pixel of the outline, as the focus rectangle is drawn.
    const COLORREF colour = GetSysColor(COLOR_BTNTEXT);
    for (LONG x = r.left; x < r.right; x += 2) {
        SetPixel(hdc, x, r.top, colour);
        // The right and bottom of a rectangle lie just outside it, hence the - 1 for the last row
        // and column.
        SetPixel(hdc, x, r.bottom - 1, colour);
    }
    for (LONG y = r.top; y < r.bottom; y += 2) {
        SetPixel(hdc, r.left, y, colour);
        SetPixel(hdc, r.right - 1, y, colour);
    }
}

HGDIOBJ SelectControlFont(HDC hdc, HFONT font) {
    return SelectObject(hdc, font ? HGDIOBJ(font) : GetStockObject(SYSTEM_FONT));
}

int LineHeightOf(HFONT font) {
    // A null window gives the screen's DC, so text can be measured before any control exists. The
    // old font goes back before the DC is released.
    HDC hdc = GetDC(HWND());
    HGDIOBJ old = SelectControlFont(hdc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(HWND(), hdc);
    // The answer is always above zero, even if the font reports no height.
    return tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 13;
}

int TextWidthOf(HFONT font, const char* text, int count) {
    // Empty or negative counts are answered without taking a DC.
    if (count <= 0) {
        return 0;
    }
    HDC hdc = GetDC(HWND());
    HGDIOBJ old = SelectControlFont(hdc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32A(hdc, text, count, &size);
    SelectObject(hdc, old);
    ReleaseDC(HWND(), hdc);
    return static_cast<int>(size.cx);
}
