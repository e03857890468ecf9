// The single-selection list box: items, the current selection by mouse and keys, notifications,
// double-click, and scrolling by keys, wheel and its vertical scroll bar.
#include "platform/WinCrt.h"
#include "platform/dialogs/DialogInternal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Keeps a list of strings for each window and answers the LB_ messages, drawing the rows and the
// scroll bar itself. ListBoxControlProc fetches the window's KListState, offers the message to the
// shared handler, then to HandleListMessage, and treats what remains as focus, mouse or key input.
// Row clicks and movement keys pass through ChooseByUser, which may notify the parent, while
// LB_SETCURSEL goes straight to SetCurrent. Both bring the row into view through SetTop, which
// clamps the first visible row. The helpers change the state and invalidate the window, and Paint
// later draws from that state.
constexpr int kBorder = 2;
constexpr int kWheelLines = 3;

struct KListState {
    KControlFont font;
    std::vector<std::string> items;
    // Index of the selected item, or LB_ERR for none. Inserting and deleting shift it so that it
    // stays on the same item.
    int current = LB_ERR;
    // Index of the first row drawn. Scrolling goes through SetTop, which holds it between 0 and
    // LastTop.
    int top = 0;
    bool focused = false;
};

// One table serves all list boxes; as a function-local static it is built on first use.
KControlStates<KListState>& States() {
    static KControlStates<KListState> states;
    return states;
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

int Count(const KListState& s) {
    return static_cast<int>(s.items.size());
}

// The signed cast makes a WPARAM of -1 negative, so it is refused instead of being taken for a
// huge index.
bool IsValidIndex(const KListState& s, WPARAM index) {
    return static_cast<INT_PTR>(index) >= 0 && static_cast<INT_PTR>(index) < Count(s);
}

int ItemHeight(const KListState& s) {
    return LineHeightOf(s.font.font);
}

// The style alone decides, so the bar keeps its space even when all items fit.
bool HasScrollBar(HWND hwnd) {
    return (StyleOf(hwnd) & WS_VSCROLL) != 0;
}

// The part of the client area that holds rows: inside the border and left of the scroll bar.
// Painting and hit testing both start from it, so rows are drawn where clicks find them.
RECT ItemArea(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    InflateRect(&r, -kBorder, -kBorder);
    if (HasScrollBar(hwnd)) {
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    }
    return r;
}

int VisibleRows(HWND hwnd, const KListState& s) {
    const RECT area = ItemArea(hwnd);
    // Counts whole rows, so 70 pixels at a height of 16 give 4. The minimum of 1 keeps paging and
    // scrolling meaningful in a box lower than one row. The item height is a divisor and must not
    // be zero.
    return std::max(1, static_cast<int>(area.bottom - area.top) / ItemHeight(s));
}

// The largest first row that still fills the box: 10 items with 4 visible rows give 6. It is 0
// when everything fits, which also keeps the bounds of SetTop's clamp in order.
int LastTop(HWND hwnd, const KListState& s) {
    return std::max(0, Count(s) - VisibleRows(hwnd, s));
}

void SetTop(HWND hwnd, KListState& s, int top) {
    top = std::clamp(top, 0, LastTop(hwnd, s));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// Scrolls as little as possible. With 4 rows and top 0, index 6 sets top to 6 - 4 + 1 = 3, so it
// becomes the last whole row; an index above the top becomes the first row. A negative index means
// no selection and leaves the scroll position alone.
void ScrollIntoView(HWND hwnd, KListState& s, int index) {
    if (index < 0) {
        return;
    }
    if (index < s.top) {
        SetTop(hwnd, s, index);
    } else if (index >= s.top + VisibleRows(hwnd, s)) {
        SetTop(hwnd, s, index - VisibleRows(hwnd, s) + 1);
    }
}

void SetCurrent(HWND hwnd, KListState& s, int index) {
    s.current = index;
    ScrollIntoView(hwnd, s, index);
    // Needed even when SetTop has already invalidated or did nothing, since the highlight moves
    // without any scrolling.
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Notify(HWND hwnd, WORD code) {
    if (StyleOf(hwnd) & LBS_NOTIFY) {
        NotifyParent(hwnd, code);
    }
}

// A choice made by the user, as opposed to LB_SETCURSEL, tells the parent.
void ChooseByUser(HWND hwnd, KListState& s, int index) {
    if (Count(s) == 0) {
        return;
    }
    // Callers may pass an index outside the list, such as -1 from the Up key on the first row; it
    // stops at the nearest end. The empty list must have returned before this, or the upper bound
    // would be -1.
    index = std::clamp(index, 0, Count(s) - 1);
    // Compared before SetCurrent overwrites the old selection. Choosing the selected row again
    // still scrolls it into view but sends no LBN_SELCHANGE.
    const bool changed = index != s.current;
    SetCurrent(hwnd, s, index);
    if (changed) {
        Notify(hwnd, LBN_SELCHANGE);
    }
}

// The index must lie between 0 and the item count; both callers see to that. A null text is stored
// as an empty string.
int InsertAt(HWND hwnd, KListState& s, int index, const char* text) {
    s.items.insert(s.items.begin() + index, text ? text : "");
    // An item inserted at or before the selected one pushes it down by one. With no selection,
    // current is -1 and the test fails for any valid index.
    if (s.current >= index) {
        ++s.current;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

// Binary search for the place after all items that compare equal, ignoring case, so equal strings
// keep the order in which they were added. The search needs the items to be in lstrcmpiA order
// already.
int SortedPosition(const KListState& s, const char* text) {
    auto it = std::upper_bound(
        s.items.begin(), s.items.end(), std::string(text ? text : ""),
        [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    return static_cast<int>(it - s.items.begin());
}

LRESULT DeleteAt(HWND hwnd, KListState& s, WPARAM index) {
    if (!IsValidIndex(s, index)) {
        return LB_ERR;
    }
    const int i = static_cast<int>(index);
    s.items.erase(s.items.begin() + i);
    // Deleting the selected item leaves nothing selected, without a notification. Deleting an
    // earlier one moves the index down with its item: selection 5 becomes 4 when item 2 goes.
    if (s.current == i) {
        s.current = LB_ERR;
    } else if (s.current > i) {
        --s.current;
    }
    // The shorter list may no longer reach the old top, so it is clamped again: with 4 rows and
    // top 6, going from 10 items to 9 lowers the top to 5.
    SetTop(hwnd, s, s.top);
    InvalidateRect(hwnd, nullptr, TRUE);
    return Count(s);
}

void ResetContent(HWND hwnd, KListState& s) {
    s.items.clear();
    s.current = LB_ERR;
    s.top = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The row under a client point, or LB_ERR below the last item or outside the items.
int IndexAt(HWND hwnd, const KListState& s, LPARAM lParam) {
    const RECT area = ItemArea(hwnd);
    // Client coordinates are signed: while the mouse is captured, a point left of or above the
    // window is negative, and without the cast it would become a large positive number.
    const int x = static_cast<SHORT>(LOWORD(lParam));
    const int y = static_cast<SHORT>(HIWORD(lParam));
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        return LB_ERR;
    }
    // The bounds test above keeps the offset from being negative. With top 5 and height 16, a
    // point 40 pixels down gives 5 + 40 / 16 = 7. A partly visible last row can be hit too.
    const int index = s.top + (y - static_cast<int>(area.top)) / ItemHeight(s);
    return index < Count(s) ? index : LB_ERR;
}

// A click on the scroll bar: its top and bottom arrows scroll a row, the track between them a page.
bool ClickScrollBar(HWND hwnd, KListState& s, LPARAM lParam) {
    const RECT area = ItemArea(hwnd);
    const int x = static_cast<SHORT>(LOWORD(lParam));
    const int y = static_cast<SHORT>(HIWORD(lParam));
    // Anything right of the rows counts as the bar, including the border beyond it. True is
    // returned even if the list is already at its end, so the click is not also tried as a row.
    if (!HasScrollBar(hwnd) || x < area.right) {
        return false;
    }
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    const int page = VisibleRows(hwnd, s);
    if (y < area.top + arrow) {
        SetTop(hwnd, s, s.top - 1);
    } else if (y >= area.bottom - arrow) {
        SetTop(hwnd, s, s.top + 1);
    } else {
        // The middle of the bar separates page up from page down, not the position of the thumb.
        SetTop(hwnd, s, y < (area.top + area.bottom) / 2 ? s.top - page : s.top + page);
    }
    return true;
}

bool HandleKey(HWND hwnd, KListState& s, UINT vk) {
    const int page = VisibleRows(hwnd, s);
    // With no selection, movement starts at the first visible row; Up and Down then select that
    // row itself instead of stepping past it.
    const int from = s.current < 0 ? s.top : s.current;
    switch (vk) {
    case VK_UP:
        ChooseByUser(hwnd, s, s.current < 0 ? from : from - 1);
        return true;
    case VK_DOWN:
        ChooseByUser(hwnd, s, s.current < 0 ? from : from + 1);
        return true;
    case VK_PRIOR:
        // Paging moves one row less than a page, so one row of context remains: from 5 with 4
        // rows, Page Up aims at 2 and Page Down at 8. ChooseByUser clamps the result.
        ChooseByUser(hwnd, s, from - page + 1);
        return true;
    case VK_NEXT:
        ChooseByUser(hwnd, s, from + page - 1);
        return true;
    case VK_HOME:
        ChooseByUser(hwnd, s, 0);
        return true;
    case VK_END:
        ChooseByUser(hwnd, s, Count(s) - 1);
        return true;
    default:
        return false;
    }
}

void PaintScrollBar(HDC hdc, HWND hwnd, const KListState& s) {
    const RECT area = ItemArea(hwnd);
    const RECT bar{area.right, area.top, area.right + GetSystemMetrics(SM_CXVSCROLL), area.bottom};
    FillSysColour(hdc, bar, COLOR_SCROLLBAR);
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    const RECT up{bar.left, bar.top, bar.right, bar.top + arrow};
    const RECT down{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    for (const RECT& r : {up, down}) {
        FillSysColour(hdc, r, COLOR_3DFACE);
        DrawEdge3D(hdc, r, false);
    }
    const int last = LastTop(hwnd, s);
    // No thumb is drawn when all items fit; the test also guards the division by last below.
    if (last > 0) {
        const int track = static_cast<int>(down.top - up.bottom);
        // The thumb's share of the track is the share of items visible, but at least half an arrow
        // high. For a track of 100, 4 of 10 rows and top 3, the thumb is 40 high and starts at 60
        // * 3 / 6 = 30; at top 6 it touches the lower arrow.
        const int thumb = std::max(arrow / 2, track * VisibleRows(hwnd, s) / std::max(1, Count(s)));
        const int y = up.bottom + (track - thumb) * s.top / last;
        const RECT knob{bar.left, y, bar.right, y + thumb};
        FillSysColour(hdc, knob, COLOR_3DFACE);
        DrawEdge3D(hdc, knob, false);
    }
}

void Paint(HWND hwnd, const KListState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillSysColour(hdc, client, COLOR_WINDOW);
    DrawEdge3D(hdc, client, true);
    const RECT area = ItemArea(hwnd);
    HGDIOBJ oldFont = SelectControlFont(hdc, s.font.font);
    SetBkMode(hdc, TRANSPARENT);
    const int height = ItemHeight(s);
    // Goes on while a row starts inside the area, so the last one may be partly visible. Its
    // rectangle is cut at the area's bottom to keep the highlight off the border.
    for (int i = s.top; i < Count(s) && area.top + (i - s.top) * height < area.bottom; ++i) {
        RECT row{area.left, area.top + (i - s.top) * height, area.right, area.top + (i - s.top + 1) * height};
        row.bottom = std::min(row.bottom, area.bottom);
        const bool selected = i == s.current;
        if (selected) {
            FillSysColour(hdc, row, COLOR_HIGHLIGHT);
        }
        SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = row;
        text.left += 2;
        const std::string& item = s.items[static_cast<size_t>(i)];
        DrawTextA(hdc, item.c_str(), static_cast<int>(item.size()), &text,
                  DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        if (selected && s.focused) {
            DrawFocusDots(hdc, row);
        }
    }
    SelectObject(hdc, oldFont);
    if (HasScrollBar(hwnd)) {
        PaintScrollBar(hdc, hwnd, s);
    }
    EndPaint(hwnd, &ps);
}

// The caller's buffer must hold the item's length plus one, since the terminator is copied as well
// but not counted in the answer. A null buffer asks for the length alone, which is how
// LB_GETTEXTLEN uses it.
LRESULT GetText(const KListState& s, WPARAM index, LPARAM buffer) {
    if (!IsValidIndex(s, index)) {
        return LB_ERR;
    }
    const std::string& item = s.items[index];
    if (buffer) {
        std::memcpy(reinterpret_cast<char*>(buffer), item.c_str(), item.size() + 1);
    }
    return static_cast<LRESULT>(item.size());
}

// The list-box messages proper; answers false for any other message.
bool HandleListMessage(HWND hwnd, KListState& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& r) {
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (message) {
    case LB_ADDSTRING:
        r = InsertAt(hwnd, s, (StyleOf(hwnd) & LBS_SORT) ? SortedPosition(s, text) : Count(s), text);
        return true;
    case LB_INSERTSTRING: {
        // -1 appends, and an index equal to the count is also accepted as the end. LBS_SORT has no
        // effect on this message.
        const INT_PTR index = static_cast<INT_PTR>(wParam);
        r = index < -1 || index > Count(s)
                ? LB_ERR
                : InsertAt(hwnd, s, index == -1 ? Count(s) : static_cast<int>(index), text);
        return true;
    }
    case LB_DELETESTRING:
        r = DeleteAt(hwnd, s, wParam);
        return true;
    case LB_RESETCONTENT:
        ResetContent(hwnd, s);
        r = LB_OKAY;
        return true;
    case LB_GETCOUNT:
        r = Count(s);
        return true;
    case LB_GETSEL:
        r = IsValidIndex(s, wParam) ? (static_cast<int>(wParam) == s.current ? 1 : 0) : LB_ERR;
        return true;
    case LB_GETCURSEL:
        r = s.current;
        return true;
    case LB_SETCURSEL:
        // -1 clears the selection and still answers LB_ERR.
        if (IsValidIndex(s, wParam) || static_cast<INT_PTR>(wParam) == -1) {
            SetCurrent(hwnd, s, static_cast<int>(static_cast<INT_PTR>(wParam)));
        }
        r = IsValidIndex(s, wParam) ? static_cast<LRESULT>(wParam) : LB_ERR;
        return true;
    case LB_GETTEXT:
        r = GetText(s, wParam, lParam);
        return true;
    case LB_GETTEXTLEN:
        r = GetText(s, wParam, 0);
        return true;
    case LB_GETTOPINDEX:
        r = s.top;
        return true;
    case LB_SETTOPINDEX:
        // A valid index may still be clamped: asking for row 9 of 10 with 4 visible sets the top
        // to 6 and answers LB_OKAY.
        r = IsValidIndex(s, wParam) ? (SetTop(hwnd, s, static_cast<int>(wParam)), LB_OKAY) : LB_ERR;
        return true;
    case LB_GETITEMHEIGHT:
        r = ItemHeight(s);
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT CALLBACK ListBoxControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KListState& s = States().ForMessage(hwnd, message);
    LRESULT result = 0;
    if (HandleSharedControlMessage(States(), s, &Paint, kRepaintOnEnable, hwnd, message, wParam, lParam,
                                   result) ||
        HandleListMessage(hwnd, s, message, wParam, lParam, result)) {
        return result;
    }
    switch (message) {
    case WM_GETDLGCODE:
        // Asks the dialog to leave the arrow keys to the list, where HandleKey moves the
        // selection, and not use them to move the focus.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        // Focus changes are reported directly through NotifyParent, so they do not depend on
        // LBS_NOTIFY.
        NotifyParent(hwnd, s.focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        // Focus is taken before the click is examined, so a click on the bar or on empty space
        // gives the list the keyboard too.
        SetFocus(hwnd);
        if (!ClickScrollBar(hwnd, s, lParam)) {
            if (int index = IndexAt(hwnd, s, lParam); index != LB_ERR) {
                ChooseByUser(hwnd, s, index);
            }
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        // The second press of a quick pair arrives as this message and not as WM_LBUTTONDOWN, so
        // rapid clicks on the arrows must scroll here as well.
        if (ClickScrollBar(hwnd, s, lParam)) {
            return 0;
        }
        if (int index = IndexAt(hwnd, s, lParam); index != LB_ERR) {
            ChooseByUser(hwnd, s, index);
            Notify(hwnd, LBN_DBLCLK);
        }
        return 0;
    case WM_MOUSEWHEEL:
        // A positive delta means the wheel turned away from the user and lowers the top: 120
        // scrolls 3 rows up, -240 scrolls 6 rows down.
        SetTop(hwnd, s, s.top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelLines);
        return 0;
    case WM_KEYDOWN:
        if (HandleKey(hwnd, s, static_cast<UINT>(wParam))) {
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
