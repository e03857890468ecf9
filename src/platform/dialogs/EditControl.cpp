// The single-line edit control: typing, caret and selection by keys and mouse, password characters,
// automatic horizontal scrolling, copy and paste through the clipboard.
#include "platform/WinMemory.h"
#include "platform/dialogs/DialogInternal.h"
#include "platform/dialogs/EditBuffer.h"

#include <cstring>

namespace {

constexpr int kInset = 3; // border and margin between the frame and the text
constexpr char kDefaultPasswordChar = '*';

struct KEditState {
    KEditBuffer buffer;
    KControlFont font;
    char passwordChar = 0;
    bool focused = false;
};

KControlStates<KEditState>& States() {
    static KControlStates<KEditState> states;
    return states;
}

// What the control shows: the text, or as many password characters.
std::string ShownText(const KEditState& s) {
    return s.passwordChar ? std::string(s.buffer.Text().size(), s.passwordChar) : s.buffer.Text();
}

RECT TextArea(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return RECT{r.left + kInset, r.top + kInset, r.right - kInset, r.bottom - kInset};
}

// Measures what is displayed, so caret, selection and mouse positions in a password field follow
// the password characters. `from` must not be greater than `to`.
int ShownWidth(const KEditState& s, size_t from, size_t to) {
    const std::string shown = ShownText(s);
    return TextWidthOf(s.font.font, shown.c_str() + from, static_cast<int>(to - from));
}

// To be called after any change of text, caret or password character, since each can move the
// caret out of the visible part.
void ScrollAndRepaint(HWND hwnd, KEditState& s) {
    const RECT area = TextArea(hwnd);
    s.buffer.ScrollToCaret(area.right - area.left,
                           [&](size_t from, size_t to) { return ShownWidth(s, from, to); });
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The window text follows the buffer, so that GetWindowText reads what was typed; a password stays out
// of it, since window texts are logged. WM_GETTEXT reads the buffer itself.
void MirrorText(HWND hwnd, const KEditState& s) {
    SetWindowTextA(hwnd, s.passwordChar ? "" : s.buffer.Text().c_str());
}

// The parent is told last, so a handler of EN_UPDATE or EN_CHANGE that reads the control already
// finds the new text.
void TextChanged(HWND hwnd, KEditState& s) {
    MirrorText(hwnd, s);
    ScrollAndRepaint(hwnd, s);
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
}

void Replace(HWND hwnd, KEditState& s, const std::string& text) {
    const bool fitted = s.buffer.ReplaceSelection(text);
    TextChanged(hwnd, s);
    // Sent after the part that did fit has been inserted and announced.
    if (!fitted) {
        NotifyParent(hwnd, EN_MAXTEXT);
    }
}

// The text of a password field never leaves it. A clipboard that cannot be opened leaves it as it was.
void Copy(HWND hwnd, const KEditState& s) {
    // The clipboard is opened as the last condition, so leaving early never means leaving it open.
    if (s.passwordChar || !s.buffer.HasSelection() || !OpenClipboard(hwnd)) {
        return;
    }
    const std::string text = s.buffer.SelectedText();
    // One byte more for the terminating null that CF_TEXT needs. The clipboard requires a moveable
    // block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // The old contents are dropped only when the new text is ready, so a failed allocation
        // does not lose them. After SetClipboardData the block belongs to the clipboard, which is
        // why only the other branch frees it.
        EmptyClipboard();
        SetClipboardData(CF_TEXT, block);
    } else {
        GlobalFree(block);
    }
    CloseClipboard();
}

bool ClipboardText(HWND hwnd, std::string& text) {
    if (!OpenClipboard(hwnd)) {
        return false;
    }
    HGLOBAL block = GetClipboardData(CF_TEXT);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (bytes) {
        // Copied while the block is locked, because it belongs to the clipboard and may not be
        // used after closing it. The copy ends at the first null.
        text = bytes;
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes != nullptr;
}

void Cut(HWND hwnd, KEditState& s) {
    if (s.passwordChar || !s.buffer.HasSelection()) {
        return;
    }
    Copy(hwnd, s);
    Replace(hwnd, s, std::string());
}

// A pasted line ends at its first line break: a single-line field holds one line.
void Paste(HWND hwnd, KEditState& s) {
    std::string clip;
    if (!ClipboardText(hwnd, clip)) {
        return;
    }
    // "one\r\ntwo" inserts "one". Text without a line break goes in whole, and text that begins
    // with one merely removes the selection.
    Replace(hwnd, s, clip.substr(0, clip.find_first_of("\r\n")));
}

size_t PositionAt(HWND hwnd, const KEditState& s, int x) {
    const RECT area = TextArea(hwnd);
    const size_t length = s.buffer.Text().size();
    size_t position = s.buffer.FirstVisible();
    while (position < length) {
        const int left = ShownWidth(s, s.buffer.FirstVisible(), position);
        const int right = ShownWidth(s, s.buffer.FirstVisible(), position + 1);
        // A character's middle decides the side. For a first character 10 pixels wide, a click 4
        // pixels into the text area lands before it and one at 5 pixels after it. A point left of
        // the field gives the first visible character, one beyond the text gives its end.
        if (area.left + (left + right) / 2 > x) {
            break;
        }
        ++position;
    }
    return position;
}

void MoveCaret(HWND hwnd, KEditState& s, size_t position, bool extend) {
    s.buffer.MoveCaretTo(position, extend);
    ScrollAndRepaint(hwnd, s);
}

bool IsShiftDown() {
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}
bool IsControlDown() {
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool HandleKey(HWND hwnd, KEditState& s, UINT vk) {
    const bool shift = IsShiftDown();
    switch (vk) {
    case VK_LEFT:
        s.buffer.MoveLeft(shift);
        ScrollAndRepaint(hwnd, s);
        return true;
    case VK_RIGHT:
        s.buffer.MoveRight(shift);
        ScrollAndRepaint(hwnd, s);
        return true;
    case VK_HOME:
        MoveCaret(hwnd, s, 0, shift);
        return true;
    case VK_END:
        MoveCaret(hwnd, s, s.buffer.Text().size(), shift);
        return true;
    case VK_DELETE:
        // The older key pairs work beside the control characters in HandleChar: Shift+Delete cuts,
        // Ctrl+Insert copies and Shift+Insert pastes. Insert alone is used up without effect.
        if (shift) {
            Cut(hwnd, s);
        } else if (s.buffer.DeleteForward()) {
            TextChanged(hwnd, s);
        }
        return true;
    case VK_INSERT:
        if (IsControlDown()) {
            Copy(hwnd, s);
        } else if (shift) {
            Paste(hwnd, s);
        }
        return true;
    default:
        return false;
    }
}

// With Ctrl held, a letter arrives in WM_CHAR as its position in the alphabet: C is 3, V is 22, X
// is 24.
constexpr BYTE kCtrlC = 0x03, kCtrlV = 0x16, kCtrlX = 0x18, kBackspace = 0x08;

// Control codes not named here, such as Tab, Enter and Escape, are ignored, as is 0x7F. Each other
// byte is inserted as one character and replaces the selection.
void HandleChar(HWND hwnd, KEditState& s, BYTE ch) {
    if (ch == kBackspace) {
        if (s.buffer.DeleteBackward()) {
            TextChanged(hwnd, s);
        }
    } else if (ch == kCtrlC) {
        Copy(hwnd, s);
    } else if (ch == kCtrlV) {
        Paste(hwnd, s);
    } else if (ch == kCtrlX) {
        Cut(hwnd, s);
    } else if (ch >= 0x20 && ch != 0x7F) {
        Replace(hwnd, s, std::string(1, static_cast<char>(ch)));
    }
}

void Paint(HWND hwnd, KEditState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    FillSysColour(hdc, client, enabled ? COLOR_WINDOW : COLOR_3DFACE);
    DrawEdge3D(hdc, client, true);
    const RECT area = TextArea(hwnd);
    // Keeps partly visible characters from being drawn over the margin and the edge.
    HRGN clip = CreateRectRgn(area.left, area.top, area.right, area.bottom);
    SelectClipRgn(hdc, clip);
    HGDIOBJ oldFont = SelectControlFont(hdc, s.font.font);
    SetBkMode(hdc, TRANSPARENT);
    const std::string shown = ShownText(s);
    const size_t first = s.buffer.FirstVisible();
    // A position scrolled off to the left counts as the first visible one. Without the maximum,
    // `to - from` in ShownWidth would wrap below zero.
    auto xOf = [&](size_t position) { return area.left + ShownWidth(s, first, std::max(first, position)); };
    if (s.focused && s.buffer.HasSelection()) {
        RECT selection{xOf(s.buffer.SelectionStart()), area.top, xOf(s.buffer.SelectionEnd()), area.bottom};
        FillSysColour(hdc, selection, COLOR_HIGHLIGHT);
    }
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    TextOutA(hdc, area.left, area.top, shown.c_str() + first, static_cast<int>(shown.size() - first));
    if (s.focused && s.buffer.HasSelection()) {
        // The selected characters again, in the highlight's text colour, clipped to the highlight.
        HRGN selected = CreateRectRgn(xOf(s.buffer.SelectionStart()), area.top, xOf(s.buffer.SelectionEnd()),
                                      area.bottom);
        // Replaces the text area's clipping, so the second drawing recolours just the selected
        // part. Both drawings start at the same point, so the characters coincide.
        SelectClipRgn(hdc, selected);
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutA(hdc, area.left, area.top, shown.c_str() + first, static_cast<int>(shown.size() - first));
        DeleteObject(selected);
    } else if (s.focused) {
        // The caret is a bar one pixel wide, drawn only with the focus and without a selection.
        const int x = xOf(s.buffer.Caret());
        FillSysColour(hdc, RECT{x, area.top, x + 1, area.top + LineHeightOf(s.font.font)}, COLOR_WINDOWTEXT);
    }
    SelectObject(hdc, oldFont);
    // The clipping is removed before the device context is handed back. Selecting a region copies
    // it, so both regions can be deleted freely.
    SelectClipRgn(hdc, HRGN());
    DeleteObject(clip);
    EndPaint(hwnd, &ps);
}

LRESULT HandleEditMessage(HWND hwnd, KEditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_GETSEL: {
        const DWORD start = static_cast<DWORD>(s.buffer.SelectionStart());
        const DWORD end = static_cast<DWORD>(s.buffer.SelectionEnd());
        // Either pointer may be null. The packed return value has only 16 bits for each offset, so
        // positions above 65535 need the pointers.
        if (wParam) {
            *reinterpret_cast<DWORD*>(wParam) = start;
        }
        if (lParam) {
            *reinterpret_cast<DWORD*>(lParam) = end;
        }
        return static_cast<LRESULT>(MAKELONG(start, end));
    }
    case EM_SETSEL:
        // The signed conversion keeps -1 negative, which KEditBuffer::Select reads as removing the
        // selection.
        s.buffer.Select(static_cast<long>(static_cast<INT_PTR>(wParam)), static_cast<long>(lParam));
        ScrollAndRepaint(hwnd, s);
        return 0;
    case EM_REPLACESEL:
        Replace(hwnd, s, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        return 0;
    case EM_LIMITTEXT:
        s.buffer.SetLimit(static_cast<size_t>(wParam));
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s.buffer.Limit());
    case EM_SETPASSWORDCHAR:
        s.passwordChar = static_cast<char>(wParam);
        // Works in both directions: setting a character empties the window text, and setting 0
        // puts the real text back.
        MirrorText(hwnd, s);
        ScrollAndRepaint(hwnd, s);
        return 0;
    case EM_GETPASSWORDCHAR:
        return static_cast<BYTE>(s.passwordChar);
    case EM_GETFIRSTVISIBLELINE:
        // For a single-line control this message asks for a character index and not for a line.
        return static_cast<LRESULT>(s.buffer.FirstVisible());
    default:
        return -1;
    }
}

LRESULT CopyText(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        return 0;
    }
    // `size` counts the terminating null: "hello" into 4 bytes gives "hel" and the answer 3.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

} // namespace

LRESULT CALLBACK EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KEditState& s = States().ForMessage(hwnd, message);
    LRESULT result = 0;
    // Messages common to the controls are tried first; one handled there does not reach the switch
    // below.
    if (HandleSharedControlMessage(States(), s, &Paint, kRepaintOnEnable, hwnd, message, wParam, lParam,
                                   result)) {
        return result;
    }
    switch (message) {
    case WM_CREATE: {
        char title[1024] = {};
        GetWindowTextA(hwnd, title, sizeof title);
        s.buffer.SetText(title);
        // The window text given at creation is now in the buffer, so for a password field it is
        // wiped from the window.
        if (GetWindowLongA(hwnd, GWL_STYLE) & ES_PASSWORD) {
            s.passwordChar = kDefaultPasswordChar;
            MirrorText(hwnd, s);
        }
        return 0;
    }
    case WM_SETTEXT:
        s.buffer.SetText(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        TextChanged(hwnd, s);
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s.buffer.Text().size());
    case WM_GETTEXT:
        return CopyText(s.buffer.Text(), reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETDLGCODE:
        // The selection flag makes the dialog select the whole text when the focus arrives. Tab is
        // not asked for, so it still leaves the field.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
        s.focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_CHAR:
        HandleChar(hwnd, s, static_cast<BYTE>(wParam));
        return 0;
    case WM_KEYDOWN:
        return HandleKey(hwnd, s, static_cast<UINT>(wParam)) ? 0
                                                             : DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // Captures the mouse so that a drag goes on selecting outside the control. The coordinate
        // is then negative to the left of it, hence the signed cast below.
        SetCapture(hwnd);
        MoveCaret(hwnd, s, PositionAt(hwnd, s, static_cast<SHORT>(LOWORD(lParam))), (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) {
            // Extends from the anchor that the button press set.
            MoveCaret(hwnd, s, PositionAt(hwnd, s, static_cast<SHORT>(LOWORD(lParam))), true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        s.buffer.SelectAll();
        ScrollAndRepaint(hwnd, s);
        return 0;
    case WM_COPY:
        Copy(hwnd, s);
        return 0;
    case WM_CUT:
        Cut(hwnd, s);
        return 0;
    case WM_PASTE:
        Paste(hwnd, s);
        return 0;
    case WM_CLEAR:
        if (s.buffer.HasSelection()) {
            Replace(hwnd, s, std::string());
        }
        return 0;
    default:
        break;
    }
    // Relies on the handled edit messages lying numerically between these two.
    if (message >= EM_GETSEL && message <= EM_GETLIMITTEXT) {
        return HandleEditMessage(hwnd, s, message, wParam, lParam);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
