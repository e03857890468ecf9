// Dialog windows made from templates, their default processing, their items and their keyboard.
#include "platform/WinCrt.h"
#include "platform/dialogs/DialogInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Resource names: integer IDs as themselves, names as their text in upper case.
std::string TemplateKey(LPCSTR name) {
    // An integer ID becomes "#" and its number, so 101 gives "#101", while "About" and "ABOUT"
    // both give "ABOUT". A null name counts as the integer 0 and gives "#0".
    if (IS_INTRESOURCE(name)) {
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    }
    std::string key = name ? name : "";
    for (char& c : key) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return key;
}

// Built at the first call, so a template can be registered while other static objects are still
// being constructed.
std::map<std::string, KDialogTemplate>& Templates() {
    static std::map<std::string, KDialogTemplate> templates;
    return templates;
}

KControlStates<KDialogData>& DialogStates() {
    static KControlStates<KDialogData> states;
    return states;
}

// Which windows have dialog data. Only the presence of an id counts: AttachDialogData adds it,
// WM_NCDESTROY removes it, and the bool itself is not read.
std::map<uint32_t, bool>& DialogWindows() {
    static std::map<uint32_t, bool> windows;
    return windows;
}

constexpr int kPointsPerInch = 72;

// The caller owns the font and must delete it. A negative height asks for the height of the
// characters without internal leading: 8 points at 96 dots per inch give MulDiv(8, 96, 72) = 11,
// so -11. A face name that is too long is cut to fit the field.
HFONT CreateDialogFont(const KDialogTemplate& dialog) {
    HDC screen = GetDC(HWND());
    LOGFONTA font;
    font.lfHeight = -MulDiv(dialog.pointSize, GetDeviceCaps(screen, LOGPIXELSY), kPointsPerInch);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", dialog.fontFace.c_str());
    ReleaseDC(HWND(), screen);
    return CreateFontIndirectA(&font);
}

// The base units of a font: the average width of the 52 letters, rounded, and the character height.
SIZE BaseUnitsOf(HFONT font) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int width = TextWidthOf(font, kLetters, 52);
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it. A total
    // of 338 gives 13, then 14 / 2 = 7.
    return SIZE{(width / 26 + 1) / 2, LineHeightOf(font)};
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// With base units of 6 by 13, an item of 50 by 14 units becomes 75 by 23 pixels. Size is scaled
// apart from position, so items of equal size stay equal wherever rounding puts their corners.
RECT DialogUnitsToPixels(const SIZE& base, short x, short y, short cx, short cy) {
    const int left = MulDiv(x, base.cx, 4);
    const int top = MulDiv(y, base.cy, 8);
    return RECT{left, top, left + MulDiv(cx, base.cx, 4), top + MulDiv(cy, base.cy, 8)};
}

// Where a dialog goes: centred on the screen (DS_CENTER), else at its position in the owner's client area.
POINT DialogPosition(const KDialogTemplate& dialog, const RECT& frame, const RECT& client, HWND owner) {
    if (dialog.style & DS_CENTER) {
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        return POINT{GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2,
                     GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2};
    }
    // The template places the client area, but a window is created by its frame. If the frame
    // starts 3 pixels left of the client area, frame.left - client.left is -3 and the window moves
    // left by that much. Without an owner the position is taken as screen coordinates.
    POINT origin{client.left, client.top};
    if (owner) {
        ClientToScreen(owner, &origin);
    }
    return POINT{origin.x + (frame.left - client.left), origin.y + (frame.top - client.top)};
}

HWND CreateItem(HWND dialog, HINSTANCE instance, const KDialogItemTemplate& item, const KDialogData& data) {
    const RECT r = DialogUnitsToPixels(data.baseUnits, item.x, item.y, item.cx, item.cy);
    // A child window has no menu, so that parameter carries the item's id, which GetDlgCtrlID
    // reads back. When creation fails, the dialog goes on with its next item.
    HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                   item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                   dialog, HMENU(static_cast<uint32_t>(item.id)), instance, nullptr);
    if (!control) {
        return HWND();
    }
    // Creation order is the tab order: each control goes below the ones made before it.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The items share the dialog's font without owning it; DefDlgProcA deletes it when the dialog
    // goes away.
    SendMessageA(control, WM_SETFONT, static_cast<WPARAM>(data.font.id), FALSE);
    return control;
}

// Reads the control's own visible flag, not whether it can be seen on screen. So it also works
// while the dialog is still hidden, as when CreateDialogIndirectParamA looks for the first tab
// stop.
bool IsTabStop(HWND control) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabStop(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (IsTabStop(c)) {
            return c;
        }
    }
    return HWND();
}

UINT DialogCodeOf(HWND control) {
    return static_cast<UINT>(SendMessageA(control, WM_GETDLGCODE, 0, 0));
}

// The focus arrives in an edit field with its whole text selected.
void FocusControl(HWND control) {
    if (DialogCodeOf(control) & DLGC_HASSETSEL) {
        SendMessageA(control, EM_SETSEL, 0, -1);
    }
    SetFocus(control);
}

// The old default must be looked up before defaultId is overwritten. The dialog code checks
// restrict BM_SETSTYLE to push buttons, as another control could take the message for something
// else. The new id is stored even if no button has it.
void SetDefaultButton(HWND dialog, KDialogData& data, int id) {
    if (HWND old = GetDlgItem(dialog, data.defaultId); old && (DialogCodeOf(old) & DLGC_DEFPUSHBUTTON)) {
        SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    data.defaultId = id;
    if (HWND button = GetDlgItem(dialog, id); button && (DialogCodeOf(button) & DLGC_UNDEFPUSHBUTTON)) {
        SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

int DefaultIdOf(HWND dialog) {
    // The answer holds the id in its low word and DC_HASDEFID in its high word. A dialog without a
    // default button answers 0, so Enter then stands for IDOK.
    const LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(static_cast<DWORD>(answer)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(answer)) : IDOK;
}

// Enter: a focused push button presses itself, otherwise the default button is pressed.
void PressEnter(HWND dialog) {
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus) &&
        (DialogCodeOf(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        SendMessageA(focus, BM_CLICK, 0, 0);
        return;
    }
    const int id = DefaultIdOf(dialog);
    HWND button = GetDlgItem(dialog, id);
    // A disabled default button swallows Enter. If no control has the id, the command is still
    // sent, with a null handle, so a dialog without an OK button can react to Enter.
    if (button && !IsWindowEnabled(button)) {
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 static_cast<LPARAM>(button.id));
}

// Serves both the Escape key and WM_CLOSE. A disabled cancel button therefore blocks both, while a
// dialog without one still gets the IDCANCEL command.
void PressEscape(HWND dialog) {
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel.id));
}

bool IsKeyDown(int vk) {
    // The high bit tells whether the key is down; the low bit is the toggle state and must not
    // count.
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool IsRadioButton(HWND control) {
    return (DialogCodeOf(control) & DLGC_RADIOBUTTON) != 0;
}

// Tabbing into a group of radio buttons lands on the checked one.
HWND CheckedRadioOfGroup(HWND dialog, HWND control) {
    if (!IsRadioButton(control))
        return control;
    // Begins with the control itself and goes round its group. The control is a visible, enabled
    // tab stop, so GetNextDlgGroupItem comes back to it and the loop ends. If no button is
    // checked, the control itself gets the focus.
    HWND c = control;
    do {
        if (IsRadioButton(c) && SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return c;
        c = GetNextDlgGroupItem(dialog, c, FALSE);
    } while (c && c != control);
    return control;
}

// The arrow keys move within the focused control's group; a radio button reached so is clicked, as
// Windows checks it.
bool MoveInGroup(HWND dialog, bool previous) {
    HWND focus = GetFocus();
    if (!focus || !IsChild(dialog, focus))
        return false;
    HWND next = GetNextDlgGroupItem(dialog, focus, previous);
    // GetNextDlgGroupItem hands back the focused control when nothing else in the group can be
    // used. The key still counts as handled, so it is not dispatched to the control.
    if (!next || next == focus)
        return true;
    FocusControl(next);
    if (IsRadioButton(next))
        SendMessageA(next, BM_CLICK, 0, 0);
    return true;
}

// The dialog's own keys; answers whether the key was one.
bool HandleDialogKey(HWND dialog, const MSG& msg) {
    // The focused control tells which keys it wants for itself. A message to the dialog window has
    // no such control, so 0 leaves every key handled below to the dialog.
    const UINT code = msg.hwnd == dialog ? 0 : DialogCodeOf(msg.hwnd);
    if (code & DLGC_WANTALLKEYS) {
        return false;
    }
    switch (msg.wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB) {
            return false;
        }
        // Tab is used up even when there is nowhere to go. Shift reverses the direction.
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), IsKeyDown(VK_SHIFT))) {
            FocusControl(CheckedRadioOfGroup(dialog, next));
        }
        return true;
    case VK_DOWN:
    case VK_RIGHT:
    case VK_UP:
    case VK_LEFT:
        // An edit control asks for the arrows, so there they move the caret and not the focus.
        if (code & DLGC_WANTARROWS) {
            return false;
        }
        return MoveInGroup(dialog, msg.wParam == VK_UP || msg.wParam == VK_LEFT);
    case VK_RETURN:
        PressEnter(dialog);
        return true;
    case VK_ESCAPE:
        PressEscape(dialog);
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Templates and data ----

void RegisterDialogTemplate(LPCSTR name, const KDialogTemplate& dialog) {
    // Stores a copy. Registering a name again replaces the template in place, so pointers already
    // handed out by FindDialogTemplate then show the new contents.
    Templates()[TemplateKey(name)] = dialog;
}

const KDialogTemplate* FindDialogTemplate(LPCSTR name) {
    auto it = Templates().find(TemplateKey(name));
    // The pointer refers to the stored template, and adding others does not move it.
    return it == Templates().end() ? nullptr : &it->second;
}

SIZE DialogTemplateBaseUnits(const KDialogTemplate& dialog) {
    HFONT font = CreateDialogFont(dialog);
    const SIZE base = BaseUnitsOf(font);
    DeleteObject(font);
    return base;
}

SIZE MeasureDialogText(const KDialogTemplate& dialog, const std::string& text, int maxWidth) {
    HFONT font = CreateDialogFont(dialog);
    HDC hdc = GetDC(HWND());
    // The old font is put back before the new one is deleted, because a font must not be deleted
    // while a device context has it selected.
    HGDIOBJ old = SelectControlFont(hdc, font);
    RECT r{0, 0, maxWidth, 0};
    // With DT_CALCRECT nothing is drawn; the call only adjusts the rectangle to the wrapped text.
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(hdc, old);
    ReleaseDC(HWND(), hdc);
    DeleteObject(font);
    // Never less than one pixel wide and one line high, so empty text still gets a usable size.
    return SIZE{std::max<LONG>(r.right - r.left, 1), std::max<LONG>(r.bottom - r.top, LineHeightOf(HFONT()))};
}

// Null for a window that is gone or was never given dialog data. Code that calls out to a dialog
// procedure must ask again afterwards, since the procedure may have destroyed the dialog and its
// data.
KDialogData* FindDialogData(HWND dialog) {
    if (!IsWindow(dialog) || !DialogWindows().count(dialog.id)) {
        return nullptr;
    }
    return &DialogStates().Of(dialog);
}

// From this call until WM_NCDESTROY, FindDialogData knows the window and DefDlgProcA gives it
// dialog behaviour.
KDialogData& AttachDialogData(HWND dialog) {
    DialogWindows()[dialog.id] = true;
    return DialogStates().Fresh(dialog);
}

// ---- Creation ----

HWND CreateDialogIndirectParamA(HINSTANCE instance, const KDialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param) {
    // Also the way out for a template name that was never registered, as CreateDialogParamA passes
    // on the null it gets.
    if (!dialog) {
        return HWND();
    }
    EnsureDialogClassesRegistered();
    HFONT font = CreateDialogFont(*dialog);
    const SIZE base = BaseUnitsOf(font);
    RECT client = DialogUnitsToPixels(base, dialog->x, dialog->y, dialog->cx, dialog->cy);
    // Kept hidden until the items exist and the procedure has seen WM_INITDIALOG, so the user does
    // not watch the dialog being built. The template's own style decides at the end whether to
    // show it.
    const DWORD style = dialog->style & ~WS_VISIBLE;
    RECT frame = client;
    // The template's size is that of the client area, so the frame is grown around it.
    AdjustWindowRectEx(&frame, style, FALSE, dialog->exStyle);
    const POINT at = DialogPosition(*dialog, frame, client, owner);
    HWND hwnd = CreateWindowExA(dialog->exStyle, WC_DIALOG, dialog->caption.c_str(), style, at.x, at.y,
                                frame.right - frame.left, frame.bottom - frame.top, owner, HMENU(), instance,
                                nullptr);
    if (!hwnd) {
        DeleteObject(font);
        return HWND();
    }
    // Messages sent during CreateWindowExA above find no data yet, and DefDlgProcA leaves them to
    // DefWindowProcA.
    KDialogData& data = AttachDialogData(hwnd);
    data.font = font;
    data.baseUnits = base;
    for (const KDialogItemTemplate& item : dialog->items) {
        HWND control = CreateItem(hwnd, instance, item, data);
        // If several items are default push buttons, the last one wins.
        if (control && (DialogCodeOf(control) & DLGC_DEFPUSHBUTTON)) {
            data.defaultId = item.id;
        }
    }
    data.proc = proc;
    HWND first = FirstTabStop(hwnd);
    // Called directly, once the items exist, so the procedure can fill them in. Without a
    // procedure the focus goes to the first tab stop, as if it had answered TRUE.
    const INT_PTR setFocus = proc ? proc(hwnd, WM_INITDIALOG, static_cast<WPARAM>(first.id), param) : TRUE;
    // Looked up again because `data` would refer to dropped state if the procedure destroyed the
    // dialog.
    KDialogData* still = FindDialogData(hwnd);
    if (!still) {
        return HWND(); // the procedure destroyed it
    }
    // The focus is not set here, only noted for WM_SETFOCUS in DefDlgProcA. It must be noted
    // before the window is activated below. A procedure that answers FALSE keeps its own choice of
    // focus.
    if (setFocus && first) {
        still->savedFocus = first;
    }
    if (dialog->style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
        SetActiveWindow(hwnd);
    }
    return hwnd;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    return CreateDialogIndirectParamA(instance, FindDialogTemplate(templateName), owner, proc, param);
}

// ---- Default processing ----

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages from before the data is attached or after it is dropped get plain window
    // processing.
    KDialogData* data = FindDialogData(dialog);
    if (!data) {
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
    switch (message) {
    case WM_CLOSE:
        // Closing does not destroy the dialog; it sends the IDCANCEL command and leaves the
        // decision to whoever handles it.
        PressEscape(dialog);
        return 0;
    case WM_SETFOCUS: {
        // The remembered control may have been destroyed meanwhile, hence the child check. If
        // there is no tab stop either, the dialog keeps the focus itself.
        HWND target =
            data->savedFocus && IsChild(dialog, data->savedFocus) ? data->savedFocus : FirstTabStop(dialog);
        if (target) {
            FocusControl(target);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(dialog, focus)) {
                data->savedFocus = focus;
            }
            return 0;
        }
        // Giving the dialog the focus leads to WM_SETFOCUS above, which passes it on to the
        // control remembered at deactivation.
        SetFocus(dialog);
        return 0;
    case WM_NEXTDLGCTL: {
        // With a nonzero lParam, wParam is the control's handle; otherwise wParam is a direction,
        // where nonzero means the previous tab stop.
        HWND target =
            lParam ? HWND(static_cast<uint32_t>(wParam)) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target) {
            FocusControl(target);
        }
        return 0;
    }
    case DM_GETDEFID:
        return data->defaultId
                   ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(data->defaultId), DC_HASDEFID))
                   : 0;
    case DM_SETDEFID:
        SetDefaultButton(dialog, *data, static_cast<int>(wParam));
        return TRUE;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(dialog, &client);
        FillSysColour(HDC(static_cast<uint32_t>(wParam)), client, COLOR_3DFACE);
        return 1;
    }
    case WM_NCDESTROY:
        // The font goes first, because its handle lives in the data that Drop discards; `data`
        // must not be used after that. The child controls are already destroyed by now, so none
        // still draws with the font.
        DeleteObject(data->font);
        DialogStates().Drop(dialog);
        DialogWindows().erase(dialog.id);
        return 0;
    default:
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    KDialogData* data = FindDialogData(dialog);
    if (!data) {
        return FALSE;
    }
    // Only records the outcome in the dialog's data. The window still exists afterwards, and a
    // second call overwrites the result.
    data->ended = true;
    data->result = result;
    // A modeless dialog is the caller's to destroy; the modal loop hides and destroys its own.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    // Converts in place. With base units of 6 by 13, the rectangle 0, 0, 4, 8 becomes 0, 0, 6, 13,
    // which is how a caller can read the base units. Coordinates and sizes must fit in 16 bits.
    KDialogData* data = FindDialogData(dialog);
    if (!data || !rect) {
        return FALSE;
    }
    *rect = DialogUnitsToPixels(data->baseUnits, static_cast<short>(rect->left),
                                static_cast<short>(rect->top), static_cast<short>(rect->right - rect->left),
                                static_cast<short>(rect->bottom - rect->top));
    return TRUE;
}

// ---- Items ----

HWND GetDlgItem(HWND dialog, int id) {
    // Looks at direct children only. If several share an id, the first in tab order is found.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) == id) {
            return c;
        }
    }
    return HWND();
}

int GetDlgCtrlID(HWND control) {
    return static_cast<int>(GetWindowLongPtrA(control, GWLP_ID));
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // The caller gets an empty string and not whatever the buffer held before.
        if (buffer && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(
        SendMessageA(item, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<BOOL>(SendMessageA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The number must reach the end of the text: "12" passes, "12a" and an empty field fail, and
    // "-5" passes only when signed. Failure returns 0, so only `translated` tells it from a real
    // zero.
    const bool ok = end != text && *end == '\0' && (isSigned || value >= 0);
    if (translated) {
        *translated = ok ? TRUE : FALSE;
    }
    return ok ? static_cast<UINT>(value) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits read differently: 0xFFFFFFFF is written as -1 when signed and as 4294967295
    // otherwise.
    const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, id, text.c_str());
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // The starting control is listed even if it is no tab stop itself, so that its neighbours
        // in the order can be found.
        if (IsTabStop(c) || c == control) {
            stops.push_back(c);
        }
    }
    if (stops.empty()) {
        return HWND();
    }
    auto it = std::find(stops.begin(), stops.end(), control);
    // With no starting control, or one that is not a direct child, the search begins at either
    // end.
    if (it == stops.end()) {
        return previous ? stops.back() : stops.front();
    }
    const size_t index = static_cast<size_t>(it - stops.begin());
    const size_t n = stops.size();
    // Wraps round at both ends; adding n keeps the unsigned index from going below zero. With
    // three stops, going back from index 0 gives (0 + 3 - 1) % 3 = 2.
    HWND next = stops[previous ? (index + n - 1) % n : (index + 1) % n];
    // Fails only if the starting control is the sole entry and is no tab stop.
    return IsTabStop(next) ? next : HWND();
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    // FALSE leaves the message to the caller's own loop. After TRUE the caller must not dispatch
    // it again, since that has been done here or the key was used up.
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) {
        return FALSE;
    }
    // A key the dialog uses is not translated, so no WM_CHAR follows from it.
    if (msg->message == WM_KEYDOWN && HandleDialogKey(dialog, *msg)) {
        return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!control || GetParent(control) != dialog)
        return HWND();
    // The group: from the last WS_GROUP control at or before this one up to the next WS_GROUP control.
    std::vector<HWND> children;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    const auto at = std::find(children.begin(), children.end(), control);
    if (at == children.end())
        return HWND();
    const auto startsGroup = [](HWND c) { return (GetWindowLongA(c, GWL_STYLE) & WS_GROUP) != 0; };
    // With five children, groups starting at 0 and 3 and the control at 1, `first` goes back to 0
    // and `end` stops at 3. Then n is 3 and index 1, so the next candidates are 2 and 0, and the
    // previous ones 0 and 2.
    size_t first = size_t(at - children.begin());
    while (first > 0 && !startsGroup(children[first]))
        --first;
    size_t end = size_t(at - children.begin()) + 1;
    while (end < children.size() && !startsGroup(children[end]))
        ++end;
    const size_t n = end - first, index = size_t(at - children.begin()) - first;
    for (size_t step = 1; step < n; ++step) {
        HWND c = children[first + (previous ? index + n - step : index + step) % n];
        const DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        if ((style & WS_VISIBLE) && !(style & WS_DISABLED))
            return c;
    }
    // No other member is visible and enabled; MoveInGroup relies on getting the same control back.
    return control;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    // Every id in the range is visited, and those without a control are skipped. A checkId outside
    // the range clears the whole group.
    for (int id = firstId; id <= lastId; ++id)
        if (HWND button = GetDlgItem(dialog, id))
            SendMessageA(button, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    return button ? static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}
