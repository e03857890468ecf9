// Window classes, windows, their geometry, visibility, painting, focus, capture and activation.
#include "platform/WinRect.h"
#include "platform/WinTime.h"
#include "platform/WindowSurfaces.h"
#include "platform/winsys/Caret.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/FrameMetrics.h"
#include "platform/winsys/ScrollBars.h"
#include "platform/winsys/WinSysState.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Folds only A to Z, whatever the locale: bytes above 127 pass through unchanged, so two names
// that differ in an accented letter's case stay different.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Class names compare without regard to case, as window class names do.
bool SameClassName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // The size check above lets one index bound serve both strings.
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// A class name argument is either a string or a class atom packed into the pointer value. The atom
// form must be told apart before anything reads through the pointer, so the macro decides which
// comparison runs. Null is turned away first, since it would also count as a packed number.
std::shared_ptr<KWindowClass> FindClass(LPCSTR name) {
    if (!name) {
        return nullptr;
    }
    for (auto& cls : WinSys().classes) {
        if (IS_INTRESOURCE(name) ? cls->atom == reinterpret_cast<uintptr_t>(name)
                                 : SameClassName(cls->name, name)) {
            return cls;
        }
    }
    return nullptr;
}

// Validates a class and adds it to the table, answering its atom, or 0 on refusal. The tests run
// left to right, so the name's first character is read only once the pointer is known to be
// neither null nor an atom. A name already registered, in whatever case, is refused, which keeps
// FindClass from having two candidates for one name.
ATOM AddClass(const KWindowClass& proposed, LPCSTR name) {
    if (!name || IS_INTRESOURCE(name) || !*name || !proposed.proc || proposed.clsExtra < 0 ||
        proposed.wndExtra < 0 || proposed.wndExtra > 40960) {
        return 0;
    }
    if (FindClass(name)) {
        return 0;
    }
    KWinSys& sys = WinSys();
    auto cls = std::make_shared<KWindowClass>(proposed);
    cls->name = name;
    cls->atom = sys.nextAtom++;
    sys.classes.push_back(cls);
    return cls->atom;
}

// Popups and overlapped windows both count as top-level; an owner does not change that, because
// only WS_CHILD is tested.
bool IsTopLevel(const KWindow* w) {
    return !(w->style & WS_CHILD);
}

void InvalidateWindowArea(KWindow* w, const RECT* clientArea, bool erase);

// The client area moved to the origin, so `right` and `bottom` can be read directly as its width
// and height.
RECT ClientSizeRect(const KWindow* w) {
    RECT c = ClientRectInWindow(w);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The smallest rectangle around both. An empty one is ignored rather than merged, otherwise
// {0,0,0,0} joined with {10,10,20,20} would stretch to {0,0,20,20} instead of staying
// {10,10,20,20}.
RECT Union(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) {
        return b;
    }
    if (RectEmpty(b)) {
        return a;
    }
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// A top-level surface holds the client area and the scroll bars beside it, so both reach the screen.
void ResizeSurfaceToClient(KWindow* w) {
    // Child and message-only windows are created without a surface, so for them nothing happens
    // here.
    if (w->surface) {
        RECT inner = InnerRectInWindow(w);
        w->surface->Resize(inner.right - inner.left, inner.bottom - inner.top);
    }
}

// Answers the live list, not a copy, so callers can reorder it in place. `parent` is set only for
// child windows; an owned popup keeps its link in `owner` and is therefore found among the
// top-level windows.
std::vector<HWND>& SiblingsOf(KWindow* w) {
    if (KWindow* parent = LookupWindow(w->parent)) {
        return parent->children;
    }
    return WinSys().topLevels;
}

void RemoveFrom(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

// Puts a window into its siblings' order (topmost first) at the position asked, kept inside its band:
// topmost windows stay above every window that is not.
void InsertInZOrder(std::vector<HWND>& siblings, size_t position, HWND hwnd, bool topmost) {
    // `band` counts the topmost windows at the front of the list. With two topmost windows
    // followed by a normal one, band is 2: a normal window asked for position 0 lands at 2, and a
    // topmost one asked for position 3 is pulled back to 2.
    size_t band = 0;
    while (band < siblings.size()) {
        const KWindow* sibling = LookupWindow(siblings[band]);
        if (!sibling || !(sibling->exStyle & WS_EX_TOPMOST))
            break;
        ++band;
    }
    position = std::min(position, siblings.size());
    position = topmost ? std::min(position, band) : std::max(position, band);
    siblings.insert(siblings.begin() + std::ptrdiff_t(position), hwnd);
}

void LogWindow(const char* ev, const KWindow* w) {
    KWindowNotice n = NoticeFor(w);
    KLogRecord record(ev);
    record.Int("hwnd", w->hwnd.id).Str("class", n.className).Str("title", n.title).Rect("rect", n.windowRect);
    // The index is negative until the window is first shown, so records written before then leave
    // it out.
    if (w->shownIndex >= 0) {
        record.Int("index", w->shownIndex);
    }
    LogEvent(record);
}

// The windows that own a surface and are reported to the backend. Message-only windows sit in the
// top-level list too, hence the second test.
bool IsScreenWindow(const KWindow* w) {
    return IsTopLevel(w) && !w->messageOnly;
}

// A top-level window is never larger than the maximum tracking size; a child lies inside its parent's
// surface and needs no pixels of its own.
RECT SizedRect(const KWindow* w, int x, int y, int width, int height) {
    // The sums are made in 64 bits because callers pass arbitrary ints: x and width of
    // 2,000,000,000 each would overflow a 32-bit LONG. The edge is capped at the largest LONG
    // instead, and a negative width or height counts as 0.
    int64_t right = int64_t{x} + std::max(width, 0);
    int64_t bottom = int64_t{y} + std::max(height, 0);
    if (IsScreenWindow(w)) {
        right = std::min<int64_t>(right, int64_t{x} + GetSystemMetrics(SM_CXMAXTRACK));
        bottom = std::min<int64_t>(bottom, int64_t{y} + GetSystemMetrics(SM_CYMAXTRACK));
    }
    constexpr int64_t kLimit = std::numeric_limits<LONG>::max();
    return RECT{x, y, static_cast<LONG>(std::min(right, kLimit)),
                static_cast<LONG>(std::min(bottom, kLimit))};
}

void SendSizeAndMove(KWindow* w) {
    // Sends WM_SIZE with the client size, then WM_MOVE with the client area's upper left corner.
    // For a child that corner is relative to the parent's client area, as its `rect` is; for a
    // top-level window it is on screen. Each value is cut to 16 bits, so -5 travels as 0xFFFB and
    // the receiver has to sign-extend it.
    RECT c = ClientSizeRect(w);
    WPARAM kind = w->minimized ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    CallProc(w, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
    // The WM_SIZE handler may have destroyed the window, so it is looked up again before the
    // second message.
    if (KWindow* still = LookupWindow(w->hwnd)) {
        RECT inWindow = ClientRectInWindow(still);
        LONG x = still->rect.left + inWindow.left;
        LONG y = still->rect.top + inWindow.top;
        CallProc(still, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
}

KWindowPaintHooks& PaintHooks() {
    static KWindowPaintHooks hooks;
    return hooks;
}

// Frees focus, capture and activation held by a window that goes away or can no longer take input.
void DropInputStateOf(KWindow* w, bool includeActivation) {
    // Callers choose what becomes of activation: destruction passes true, while hiding and
    // disabling pass false. Hiding deals with activation itself, and a disabled window may remain
    // the active one.
    KWinSys& sys = WinSys();
    // Focus or capture held by a descendant counts too, since a child cannot keep input when the
    // window around it goes away.
    auto within = [&](HWND h) { return h == w->hwnd || IsChild(w->hwnd, h); };
    if (sys.capture && within(sys.capture)) {
        ReleaseCapture();
    }
    if (sys.focus && within(sys.focus)) {
        HWND old = sys.focus;
        // Focus is cleared before the message goes out, so a handler that asks for the focus
        // during WM_KILLFOCUS already finds none.
        sys.focus = HWND();
        if (KWindow* o = LookupWindow(old)) {
            CallProc(o, WM_KILLFOCUS, 0, 0);
        }
    }
    if (includeActivation && sys.active == w->hwnd) {
        sys.active = HWND();
    }
}

// Chooses a new active window, but only while none is active, so a choice made by a handler in the
// meantime stands. The owner comes first, which returns the user from a closed dialog to the
// window behind it; otherwise the highest visible, enabled window is taken. DestroyWindow passes a
// bare record holding just the handle and the owner, so no other field of `gone` may be relied on
// here.
void ActivateNextAfter(KWindow* gone) {
    KWinSys& sys = WinSys();
    if (sys.active) {
        return;
    }
    KWindow* owner = LookupWindow(gone->owner);
    if (owner && IsVisibleOnScreen(owner) && IsEnabledForInput(owner)) {
        SetActiveWindow(owner->hwnd);
        return;
    }
    for (HWND h : sys.topLevels) {
        KWindow* w = LookupWindow(h);
        if (w && w != gone && !w->messageOnly && IsVisibleOnScreen(w) && IsEnabledForInput(w)) {
            SetActiveWindow(h);
            return;
        }
    }
}

void DestroyRecursively(KWindow* w);

// The last step of destruction. The notice and the sibling list both need the window's data, so
// they come before the erase, which frees the KWindow itself. Every pointer to it is dangling
// afterwards.
void FinishDestruction(HWND hwnd) {
    KWinSys& sys = WinSys();
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return;
    }
    // The backend hears of a window only when it is first shown, so one that never was shown is
    // removed without a notice.
    if (IsScreenWindow(w) && w->shownIndex >= 0) {
        sys.backend->WindowDestroyed(NoticeFor(w));
    }
    KillTimersOf(hwnd);
    ForgetCaretOf(hwnd);
    RemoveFrom(SiblingsOf(w), hwnd);
    sys.windows.erase(hwnd.id);
}

void DestroyRecursively(KWindow* w) {
    KWinSys& sys = WinSys();
    const HWND hwnd = w->hwnd;
    // Set before any message is sent: a handler that calls DestroyWindow on this window again gets
    // FALSE, and the loops below skip windows already on their way out. This also keeps `w` valid
    // until FinishDestruction runs.
    w->destroying = true;
    LogWindow("window_destroy", w);
    if (IsScreenWindow(w) && IsVisibleOnScreen(w)) {
        // The bit is cleared first so that the notice describes the window as no longer visible.
        w->style &= ~WS_VISIBLE;
        sys.backend->WindowHidden(NoticeFor(w));
    }
    DropInputStateOf(w, true);
    // Handles are gathered before anything is destroyed, because each destruction removes an entry
    // from the top-level list being walked. Every one is looked up again later, as destroying one
    // owned window may take others with it.
    std::vector<HWND> owned;
    for (HWND h : sys.topLevels) {
        KWindow* t = LookupWindow(h);
        if (t && t->owner == hwnd && !t->destroying) {
            owned.push_back(h);
        }
    }
    for (HWND h : owned) {
        if (KWindow* t = LookupWindow(h); t && !t->destroying) {
            DestroyRecursively(t);
        }
    }
    // A copy, since each destroyed child removes itself from the parent's own list.
    std::vector<HWND> children = w->children;
    for (HWND h : children) {
        if (KWindow* c = LookupWindow(h); c && !c->destroying) {
            DestroyRecursively(c);
        }
    }
    // Whatever a procedure throws, the window leaves the table, so a stale handle stays harmless.
    struct KFinish {
        HWND hwnd;
        ~KFinish() { FinishDestruction(hwnd); }
    } finish{hwnd};
    // `finish` is destroyed only when the function ends, so the handle can still be looked up
    // during both messages, WM_NCDESTROY included.
    if (KWindow* self = LookupWindow(hwnd)) {
        CallProc(self, WM_DESTROY, 0, 0);
    }
    if (KWindow* self = LookupWindow(hwnd)) {
        CallProc(self, WM_NCDESTROY, 0, 0);
    }
}

// Finds the innermost visible window under a screen point. Children are ordered topmost first, so
// the first one hit wins and the search goes down into it without returning to its siblings. When
// no child is hit, `w` itself is the answer, so the result is never null for a valid window.
KWindow* DeepestChildAt(KWindow* w, POINT screen, bool skipDisabled) {
    for (HWND h : w->children) {
        KWindow* c = LookupWindow(h);
        if (!c || !(c->style & WS_VISIBLE) || (skipDisabled && (c->style & WS_DISABLED))) {
            continue;
        }
        POINT origin = ClientOriginOnScreen(w);
        RECT frame = Offset(c->rect, origin.x, origin.y);
        // Left and top edges belong to the window, right and bottom do not. A child from 10 to 20
        // contains 10 but not 20, so two children that touch never both claim a point.
        if (screen.x >= frame.left && screen.x < frame.right && screen.y >= frame.top &&
            screen.y < frame.bottom) {
            return DeepestChildAt(c, screen, skipDisabled);
        }
    }
    return w;
}

// A child's `rect` is relative to its parent's client area, so the parent's client origin is
// added; that origin is worked out through this function again, up to the top-level window. With a
// parent client area starting at (104,123), a child at (10,10) lies at (114,133).
RECT FrameOnScreen(const KWindow* w) {
    if (KWindow* parent = LookupWindow(w->parent)) {
        POINT o = ClientOriginOnScreen(parent);
        return Offset(w->rect, o.x, o.y);
    }
    return w->rect;
}

// Applies a change of visibility. The style bit changes first, because the notices, the log and
// the search for the next active window all read it. A child only causes repainting; a top-level
// window is also reported to the backend and may give up activation.
void ShowChanged(KWindow* w, bool show) {
    KWinSys& sys = WinSys();
    if (show) {
        w->style |= WS_VISIBLE;
    } else {
        w->style &= ~WS_VISIBLE;
    }
    if (!IsScreenWindow(w)) {
        if (KWindow* parent = LookupWindow(w->parent); parent && !show) {
            // The child's rectangle is already in the parent's client coordinates, so it can be
            // invalidated there as it stands.
            RECT area = w->rect;
            InvalidateWindowArea(parent, &area, true);
        }
        if (show) {
            InvalidateWindowArea(w, nullptr, true);
            DrawScrollBars(w);
        }
        return;
    }
    if (show) {
        // The number is given at the first show and kept through later hiding and showing. Other
        // methods also use it as the sign that the backend knows this window.
        if (w->shownIndex < 0) {
            w->shownIndex = sys.shownCounter++;
        }
        LogWindow("window_show", w);
        sys.backend->WindowShown(NoticeFor(w));
        InvalidateWindowArea(w, nullptr, true);
        DrawScrollBars(w);
        if (w->surface) {
            // The whole surface is marked, so the next present covers all of it even where nothing
            // has been painted since the window was hidden.
            RECT all{0, 0, w->surface->width, w->surface->height};
            w->damage.push_back(all);
        }
    } else {
        LogWindow("window_hide", w);
        sys.backend->WindowHidden(NoticeFor(w));
        DropInputStateOf(w, false);
        if (sys.active == w->hwnd) {
            // Activation has to be cleared first, because ActivateNextAfter does nothing while a
            // window is active. This window is already invisible and cannot be chosen again.
            sys.active = HWND();
            ActivateNextAfter(w);
        }
    }
}

void InvalidateWindowArea(KWindow* w, const RECT* clientArea, bool erase) {
    // Adds an area to what the window must repaint; null means the whole client area. The request
    // is clipped to the client area, and one that falls outside it leaves the window untouched.
    const RECT all = ClientSizeRect(w);
    RECT area = all;
    if (clientArea) {
        IntersectRect(&area, clientArea, &all);
    }
    if (RectEmpty(area)) {
        return;
    }
    // Only one bounding rectangle is kept, so {0,0,10,10} and {90,90,100,100} together become
    // {0,0,100,100}. The erase request sticks: a later call without it does not cancel an earlier
    // one.
    w->invalid = w->hasInvalid ? Union(w->invalid, area) : area;
    w->hasInvalid = true;
    w->invalidErase = w->invalidErase || erase;
    if (w->style & WS_CLIPCHILDREN) {
        return;
    }
    // Without WS_CLIPCHILDREN the parent paints under its children, so they are painted again over it.
    for (HWND h : w->children) {
        KWindow* c = LookupWindow(h);
        if (!c || !(c->style & WS_VISIBLE)) {
            continue;
        }
        RECT childArea;
        IntersectRect(&childArea, &area, &c->rect);
        if (RectEmpty(childArea)) {
            continue;
        }
        RECT inChild = ClientRectInWindow(c);
        // Shifts the overlap from the parent's client coordinates to the child's. For a frameless
        // child at {40,40,80,80} and an area of {0,0,50,50}, the overlap {40,40,50,50} becomes
        // {0,0,10,10}. Where a frame is covered the result can start below zero, and the recursive
        // call clips that away.
        RECT local = Offset(childArea, -(c->rect.left + inChild.left), -(c->rect.top + inChild.top));
        InvalidateWindowArea(c, &local, erase);
    }
}

void PlaceWindow(KWindow* w, RECT newRect, bool repaint) {
    const RECT old = w->rect;
    const bool moved = old.left != newRect.left || old.top != newRect.top;
    const bool sized = (old.right - old.left) != (newRect.right - newRect.left) ||
                       (old.bottom - old.top) != (newRect.bottom - newRect.top);
    // An unchanged rectangle sends no messages and repaints nothing, so repeating the same
    // placement costs nothing.
    if (!moved && !sized) {
        return;
    }
    // The new rectangle must be stored before the calls below, which derive the surface size and
    // the client area from it.
    w->rect = newRect;
    ResizeSurfaceToClient(w);
    // After shrinking, the pending area could reach past the new client edge. It is clipped, and
    // dropped if nothing of it is left.
    if (sized && w->hasInvalid) {
        const RECT client = ClientSizeRect(w);
        IntersectRect(&w->invalid, &w->invalid, &client);
        w->hasInvalid = !RectEmpty(w->invalid);
    }
    if (IsScreenWindow(w)) {
        NoteTopLevelMovedOrResized(w);
    } else if (KWindow* parent = LookupWindow(w->parent); parent && repaint && (w->style & WS_VISIBLE)) {
        // The old place is invalidated in the parent so that it paints over what the child leaves
        // behind. Both rectangles are in the parent's client coordinates.
        RECT uncovered = old;
        InvalidateWindowArea(parent, &uncovered, true);
    }
    if (repaint && sized) {
        InvalidateWindowArea(w, nullptr, true);
    }
    if (sized) {
        DrawScrollBars(w);
        CallProc(w, WM_WINDOWPOSCHANGED, 0, 0);
    }
    SendSizeAndMove(w);
}

} // namespace

// ---- Shared helpers of the window system ----

KWindow* LookupWindow(HWND hwnd) {
    // The pointer is borrowed from the window table and stays valid until the window is erased
    // there. Since any message can lead to a destruction, callers keep the handle across CallProc
    // and look the window up again. Null and stale handles both answer null.
    if (!hwnd) {
        return nullptr;
    }
    auto& windows = WinSys().windows;
    auto it = windows.find(hwnd.id);
    return it == windows.end() ? nullptr : it->second.get();
}

// Accepts null, so the result of a failed lookup can be passed straight in. A child whose parent
// can no longer be found also gives null.
KWindow* TopLevelOf(KWindow* w) {
    while (w && (w->style & WS_CHILD)) {
        w = LookupWindow(w->parent);
    }
    return w;
}

// Needs the visible bit on the window and on each parent up to the top-level one. The walk ends
// there, so a hidden owner does not count. Being covered by another window or lying off the screen
// makes no difference; null answers false.
bool IsVisibleOnScreen(const KWindow* w) {
    for (; w; w = LookupWindow(w->parent)) {
        if (!(w->style & WS_VISIBLE) || w->messageOnly) {
            return false;
        }
        if (!(w->style & WS_CHILD)) {
            return true;
        }
    }
    return false;
}

// The same walk for WS_DISABLED: a child of a disabled window takes no input even if its own bit
// is clear.
bool IsEnabledForInput(const KWindow* w) {
    for (; w; w = LookupWindow(w->parent)) {
        if (w->style & WS_DISABLED) {
            return false;
        }
        if (!(w->style & WS_CHILD)) {
            return true;
        }
    }
    return false;
}

// The area inside the frame, scroll bars included, relative to the window's upper left corner. A
// window smaller than its frame gets an empty area instead of a negative one: with insets of 4 on
// each side and a width of 6, right would be 2 and is raised to left, 4.
RECT InnerRectInWindow(const KWindow* w) {
    RECT insets = w->messageOnly ? RECT{} : FrameInsets(w->style, w->exStyle, false);
    RECT r{insets.left, insets.top, (w->rect.right - w->rect.left) - insets.right,
           (w->rect.bottom - w->rect.top) - insets.bottom};
    if (r.right < r.left) {
        r.right = r.left;
    }
    if (r.bottom < r.top) {
        r.bottom = r.top;
    }
    return r;
}

// Scroll bars lie inside the frame at the right and the bottom, and take their width from the client.
RECT ClientRectInWindow(const KWindow* w) {
    RECT r = InnerRectInWindow(w);
    if (w->messageOnly) {
        return r;
    }
    if (w->style & WS_VSCROLL) {
        // The limit keeps the width at 0 or more when the window is narrower than the bar itself.
        r.right = std::max(r.left, r.right - kScrollBarWidth);
    }
    if (w->style & WS_HSCROLL) {
        r.bottom = std::max(r.top, r.bottom - kScrollBarWidth);
    }
    return r;
}

// Called after something changed the frame or the scroll bars, with the client rectangle in window
// coordinates as it was before. Nothing but the bars is redrawn if the right and bottom edges
// stayed where they were.
void NoteFrameChanged(KWindow* w, const RECT& oldClient) {
    const RECT client = ClientRectInWindow(w);
    if (client.right == oldClient.right && client.bottom == oldClient.bottom) {
        DrawScrollBars(w);
        return;
    }
    ResizeSurfaceToClient(w);
    const RECT size = ClientSizeRect(w);
    if (w->hasInvalid) {
        IntersectRect(&w->invalid, &w->invalid, &size);
        w->hasInvalid = !RectEmpty(w->invalid);
    }
    // What a bar gave back to the client area has to be painted.
    const LONG oldWidth = oldClient.right - oldClient.left, oldHeight = oldClient.bottom - oldClient.top;
    // Only the gained strip is invalidated. Growing from 100 by 80 to 116 by 80 marks
    // {100,0,116,80}; if the height grows as well, the two strips merge into one bounding
    // rectangle.
    if (size.right > oldWidth) {
        RECT strip{oldWidth, 0, size.right, size.bottom};
        InvalidateWindowArea(w, &strip, true);
    }
    if (size.bottom > oldHeight) {
        RECT strip{0, oldHeight, size.right, size.bottom};
        InvalidateWindowArea(w, &strip, true);
    }
    DrawScrollBars(w);
    CallProc(w, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(size.right), static_cast<WORD>(size.bottom)));
}

// This and FrameOnScreen call each other in turn, one step up the parent chain at a time, and end
// at a window without a parent.
POINT ClientOriginOnScreen(const KWindow* w) {
    RECT frame = FrameOnScreen(w);
    RECT inWindow = ClientRectInWindow(w);
    return POINT{frame.left + inWindow.left, frame.top + inWindow.top};
}

// Runs the procedure at once on the caller's stack, not through the message queue. The procedure
// is read from the window at each call, so one replaced through GWLP_WNDPROC receives the very
// next message. Without a procedure the answer is 0.
LRESULT CallProc(KWindow* w, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = w->proc;
    return proc ? proc(w->hwnd, message, wParam, lParam) : 0;
}

// A snapshot for the backend and the log, with all rectangles in screen coordinates. `innerRect`
// has the size of the window's surface, while `clientRect` leaves out the scroll bars.
KWindowNotice NoticeFor(const KWindow* w) {
    KWindowNotice n;
    n.hwnd = w->hwnd;
    n.index = w->shownIndex;
    n.className = w->cls ? w->cls->name : std::string();
    n.title = w->title;
    n.windowRect = FrameOnScreen(w);
    POINT origin = ClientOriginOnScreen(w);
    RECT c = ClientSizeRect(w);
    n.clientRect = Offset(c, origin.x, origin.y);
    RECT inner = InnerRectInWindow(w);
    RECT frame = n.windowRect;
    n.innerRect = Offset(inner, frame.left, frame.top);
    n.visible = IsVisibleOnScreen(w);
    n.topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    return n;
}

void NoteTopLevelMovedOrResized(KWindow* w) {
    // A window that has never been shown may move freely without notice; its position goes out
    // with the first WindowShown.
    if (w->shownIndex >= 0) {
        LogWindow("window_move", w);
        WinSys().backend->WindowMoved(NoticeFor(w));
    }
}

std::vector<HWND> VisibleTopLevelWindowsBottomUp() {
    std::vector<HWND> result;
    auto& tops = WinSys().topLevels;
    // The list is kept topmost first, so walking it backwards gives the order in which windows
    // must be drawn over each other.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        KWindow* w = LookupWindow(*it);
        if (w && IsScreenWindow(w) && IsVisibleOnScreen(w)) {
            result.push_back(*it);
        }
    }
    return result;
}

bool GetWindowScreenGeometry(HWND hwnd, RECT& frame, RECT& client, bool& caption) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return false;
    }
    KWindowNotice n = NoticeFor(w);
    frame = n.windowRect;
    client = n.clientRect;
    // WS_CAPTION consists of two bits, one of which is WS_BORDER. Comparing against the full mask
    // keeps a window with a plain border from passing as one with a caption.
    caption = (w->style & WS_CAPTION) == WS_CAPTION;
    return true;
}

// ---- Surfaces ----

KSurface* GetWindowDrawSurface(HWND hwnd, POINT* clientOriginOnSurface, RECT* clientRectOnSurface) {
    // All windows of one tree draw on the surface of their top-level window, whose pixel (0,0) is
    // that window's client origin. The answers are this window's client origin on that surface and
    // the part of it that may be drawn on. Either output may be null. Without a surface, as in a
    // message-only tree, the answer is null.
    KWindow* w = LookupWindow(hwnd);
    KWindow* top = TopLevelOf(w);
    if (!w || !top || !top->surface) {
        return nullptr;
    }
    POINT topOrigin = ClientOriginOnScreen(top);
    POINT origin = ClientOriginOnScreen(w);
    origin.x -= topOrigin.x;
    origin.y -= topOrigin.y;
    RECT visible = Offset(ClientSizeRect(w), origin.x, origin.y);
    // Each ancestor's client area cuts the visible part further, so a child reaching past its
    // parent cannot draw outside it. The rectangle can end up empty while the surface is still
    // answered.
    for (KWindow* a = LookupWindow(w->parent); a; a = LookupWindow(a->parent)) {
        POINT ao = ClientOriginOnScreen(a);
        const RECT ancestor = Offset(ClientSizeRect(a), ao.x - topOrigin.x, ao.y - topOrigin.y);
        IntersectRect(&visible, &visible, &ancestor);
    }
    if (clientOriginOnSurface) {
        *clientOriginOnSurface = origin;
    }
    if (clientRectOnSurface) {
        *clientRectOnSurface = visible;
    }
    return top->surface.get();
}

std::vector<RECT> ClippedChildrenOnSurface(HWND hwnd) {
    std::vector<RECT> clipped;
    KWindow* w = LookupWindow(hwnd);
    KWindow* top = TopLevelOf(w);
    if (!w || !top || !(w->style & WS_CLIPCHILDREN))
        return clipped;
    // The result uses the same surface coordinates as GetWindowDrawSurface. Direct children are
    // enough here, since whatever they contain is clipped to them.
    const POINT topOrigin = ClientOriginOnScreen(top);
    const POINT origin = ClientOriginOnScreen(w);
    for (HWND h : w->children) {
        const KWindow* c = LookupWindow(h);
        if (c && (c->style & WS_VISIBLE))
            clipped.push_back(Offset(c->rect, origin.x - topOrigin.x, origin.y - topOrigin.y));
    }
    return clipped;
}

void MarkWindowSurfaceDamaged(HWND hwnd, const RECT& rectOnSurface) {
    KWindow* top = TopLevelOf(LookupWindow(hwnd));
    if (!top || !top->surface) {
        return;
    }
    const RECT surface{0, 0, top->surface->width, top->surface->height};
    RECT r;
    // Drawing may reach beyond the surface, so the damage is cut to its bounds and an empty rest
    // is dropped.
    IntersectRect(&r, &rectOnSurface, &surface);
    if (RectEmpty(r)) {
        return;
    }
    // A few rectangles are presented as they are; many are merged so the list stays short.
    if (top->damage.size() >= 16) {
        RECT all = r;
        for (const RECT& d : top->damage) {
            all = Union(all, d);
        }
        top->damage.assign(1, all);
    } else {
        top->damage.push_back(r);
    }
}

void PresentDamagedWindows() {
    KWinSys& sys = WinSys();
    for (auto& [id, w] : sys.windows) {
        if (w->damage.empty() || !w->surface) {
            continue;
        }
        // Damage of a hidden window is dropped without being presented. Nothing is lost by that,
        // because showing a top-level window marks its whole surface again.
        if (IsVisibleOnScreen(w.get())) {
            sys.backend->Present(w->hwnd, *w->surface, w->damage.data(), w->damage.size());
        }
        w->damage.clear();
    }
}

void SetWindowPaintHooks(const KWindowPaintHooks& hooks) {
    PaintHooks() = hooks;
}
const KWindowPaintHooks& GetWindowPaintHooks() {
    return PaintHooks();
}

// ---- Classes ----

namespace {

// The fields both forms of a class description share.
template <class ClassDescription> KWindowClass ClassFrom(const ClassDescription& wc) {
    // The name and the atom are left for AddClass to fill in, and the small icon for
    // RegisterClassExA, as only the extended form has one.
    KWindowClass c;
    c.style = wc.style;
    c.proc = wc.lpfnWndProc;
    c.clsExtra = wc.cbClsExtra;
    c.wndExtra = wc.cbWndExtra;
    c.instance = wc.hInstance;
    c.icon = wc.hIcon;
    c.cursor = wc.hCursor;
    c.background = wc.hbrBackground;
    return c;
}

} // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        return 0;
    }
    return AddClass(ClassFrom(*wc), wc->lpszClassName);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // The size has to match exactly; a structure whose size field was not filled in is refused.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        return 0;
    }
    KWindowClass c = ClassFrom(*wc);
    c.iconSmall = wc->hIconSm;
    return AddClass(c, wc->lpszClassName);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto cls = FindClass(className);
    if (!cls) {
        return FALSE;
    }
    KWinSys& sys = WinSys();
    for (auto& [id, w] : sys.windows) {
        // Windows share ownership of their class, so comparing the pointers shows whether it is in
        // use. A window being destroyed still counts until it has left the table.
        if (w->cls == cls) {
            return FALSE; // a class in use stays registered
        }
    }
    sys.classes.erase(std::remove(sys.classes.begin(), sys.classes.end(), cls), sys.classes.end());
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc) {
    auto cls = FindClass(className);
    if (!cls || !wc) {
        return FALSE;
    }
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbClsExtra = cls->clsExtra;
    wc->cbWndExtra = cls->wndExtra;
    wc->hInstance = cls->instance;
    wc->hIcon = cls->icon;
    wc->hCursor = cls->cursor;
    wc->hbrBackground = cls->background;
    wc->lpszMenuName = nullptr;
    // Points into the registered class instead of copying, so the caller may use the name only as
    // long as the class stays registered.
    wc->lpszClassName = cls->name.c_str();
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || !buffer || size <= 0) {
        return 0;
    }
    // One byte is held back for the terminator. With a size of 5, "Button" is cut to "Butt" and
    // the answer is 4, which does not count the terminator.
    size_t n = std::min<size_t>(w->cls->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// ---- Creation and destruction ----

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Builds the window hidden, enters it into the tables, then sends WM_NCCREATE, WM_CREATE,
    // WM_SIZE and WM_MOVE, and shows it last if asked. Each of these runs foreign code that can
    // destroy the window, so from the first message on it is looked up by handle again and again.
    // A null handle tells the caller that creation failed.
    KWinSys& sys = WinSys();
    auto cls = FindClass(className);
    if (!cls) {
        return HWND();
    }
    const bool messageOnly = parent == HWND_MESSAGE;
    KWindow* parentWindow = messageOnly ? nullptr : LookupWindow(parent);
    // A child needs a live parent for its coordinates and its sibling list. For other windows the
    // parent is optional and merely becomes the owner.
    if ((style & WS_CHILD) && !parentWindow) {
        return HWND();
    }
    if (!(style & (WS_CHILD | WS_POPUP)) && !messageOnly) {
        style |= WS_CAPTION | WS_CLIPSIBLINGS; // an overlapped window always has a caption and a border
    }
    if (messageOnly) {
        // A message-only window has no place on screen, so it can be neither a child nor visible.
        style &= ~(WS_CHILD | WS_VISIBLE);
    }
    auto window = std::make_unique<KWindow>();
    KWindow* w = window.get();
    w->hwnd = HWND(sys.nextWindowId);
    sys.nextWindowId += 4;
    w->cls = cls;
    w->proc = cls->proc;
    // The visible bit is held back so that ShowWindow at the end sees a real change. Were it set
    // here, the window would get no index and the backend would never be told of it.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->messageOnly = messageOnly;
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->title = windowName ? windowName : "";
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child the menu argument carries the control ID instead of a menu.
        w->id = menu.id;
    } else if (parentWindow) {
        // An owner is always a top-level window: given a button as the parent of a popup, the
        // window containing that button becomes the owner.
        w->owner = TopLevelOf(parentWindow)->hwnd;
    }
    // Only x is tested, so with CW_USEDEFAULT there the y argument is ignored. The same holds for
    // width and height below, where a 640 by 480 screen gives 480 by 360.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = sys.screen.width * 3 / 4;
        height = sys.screen.height * 3 / 4;
    }
    // Style and the message-only flag must be set by now, because they decide whether the size
    // limit for top-level windows applies.
    w->rect = SizedRect(w, x, y, width, height);
    if (IsScreenWindow(w)) {
        w->surface = std::make_unique<KSurface>();
        ResizeSurfaceToClient(w);
    }
    const HWND hwnd = w->hwnd;
    // Ownership passes to the table here. `w` remains usable, since moving the unique_ptr does not
    // move the window it points to.
    sys.windows.emplace(hwnd.id, std::move(window));
    if (parentWindow && (style & WS_CHILD)) {
        parentWindow->children.insert(parentWindow->children.begin(), hwnd);
    } else {
        // Message-only windows enter this list as well, so code that walks it has to test for
        // them.
        InsertInZOrder(sys.topLevels, 0, hwnd, (w->exStyle & WS_EX_TOPMOST) != 0);
    }
    LogWindow("window_create", w);

    // Lives on this stack frame, so a handler may read it only during the two creation messages.
    // Position and size are the resolved ones, with the CW_USEDEFAULT values already replaced.
    CREATESTRUCTA cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = messageOnly ? HWND_MESSAGE : parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    // A zero answer to WM_NCCREATE refuses the window, and so does a handler that destroyed it. In
    // the latter case the DestroyWindow call finds nothing and has no effect.
    if (!CallProc(w, WM_NCCREATE, 0, csParam) || !LookupWindow(hwnd)) {
        DestroyWindow(hwnd);
        return HWND();
    }
    // Here only -1 refuses; unlike WM_NCCREATE, a zero answer means that creation may go on.
    if (CallProc(LookupWindow(hwnd), WM_CREATE, 0, csParam) == -1 || !LookupWindow(hwnd)) {
        DestroyWindow(hwnd);
        return HWND();
    }
    SendSizeAndMove(LookupWindow(hwnd));
    if ((style & WS_VISIBLE) && LookupWindow(hwnd)) {
        ShowWindow(hwnd, SW_SHOW);
    }
    // The size, move and show messages can also end in destruction, and then no dead handle is
    // handed out.
    return LookupWindow(hwnd) ? hwnd : HWND();
}

BOOL DestroyWindow(HWND hwnd) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || w->destroying) {
        return FALSE;
    }
    // Has to be read now, because destruction clears the active window.
    const bool wasActive = WinSys().active == hwnd;
    KWindow copyForActivation; // only the owner link is needed once the window is gone
    copyForActivation.owner = w->owner;
    copyForActivation.hwnd = hwnd;
    DestroyRecursively(w);
    if (wasActive) {
        ActivateNextAfter(&copyForActivation);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return LookupWindow(hwnd) ? TRUE : FALSE;
}

// True at any depth, but not for the window itself. The walk follows parents only, so an owned
// popup is not a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
    KWindow* w = LookupWindow(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = LookupWindow(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return HWND();
    }
    // For a window that is not a child this answers the owner, which is null if it has none.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetDesktopWindow() {
    return HWND(0x00000010u);
}

HWND GetWindow(HWND hwnd, UINT relation) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return HWND();
    }
    if (relation == GW_OWNER) {
        return (w->style & WS_CHILD) ? HWND() : w->owner;
    }
    if (relation == GW_CHILD) {
        return w->children.empty() ? HWND() : w->children.front();
    }
    std::vector<HWND>& siblings = SiblingsOf(w);
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (relation) {
    // The window is itself in this list, so the first and last entries exist. First means topmost,
    // and "next" goes downwards in the z-order.
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return (it == siblings.end() || it + 1 == siblings.end()) ? HWND() : *(it + 1);
    case GW_HWNDPREV:
        return (it == siblings.begin() || it == siblings.end()) ? HWND() : *(it - 1);
    default:
        return HWND();
    }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return HWND();
    }
    if (flags == GA_PARENT) {
        return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
    }
    KWindow* top = TopLevelOf(w);
    if (flags == GA_ROOTOWNER) {
        // Owners are stored as top-level windows, so following the owner links alone reaches the
        // root owner. Flags other than GA_PARENT and GA_ROOTOWNER answer the plain top-level
        // window.
        while (KWindow* owner = LookupWindow(top->owner)) {
            top = owner;
        }
    }
    return top->hwnd;
}

// ---- Window data ----

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return static_cast<LONG_PTR>(w->instance.id);
    case GWLP_HWNDPARENT:
        return static_cast<LONG_PTR>(GetParent(hwnd).id);
    case GWLP_ID:
        return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
        // Goes through the signed 32-bit type, so a style with the highest bit set, such as
        // WS_POPUP, comes back negative.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    default:
        // The sign is tested before the cast, as a negative index would turn into a huge one. The
        // whole value must fit: with 8 extra bytes and an 8-byte LONG_PTR, index 0 is accepted and
        // 4 is not. memcpy is used because the offset need not be aligned.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR value;
            std::memcpy(&value, w->extra.data() + index, sizeof value);
            return value;
        }
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return 0;
    }
    // Read before the switch overwrites it, since the earlier value is the answer.
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID:
        w->id = static_cast<UINT_PTR>(value);
        break;
    case GWL_STYLE: {
        const DWORD keep = WS_CHILD; // a window does not change kind after creation
        w->style = (static_cast<DWORD>(value) & ~keep) | (w->style & keep);
        break;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    default:
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            std::memcpy(w->extra.data() + index, &value, sizeof value);
        } else {
            return 0;
        }
    }
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    KWindow* w = LookupWindow(hwnd);
    // Extra bytes are handled here in LONG size rather than passed on. Where LONG_PTR has 8 bytes,
    // a class with 4 extra bytes would otherwise have its only slot refused. Negative indices name
    // fixed fields and go to the pointer-sized version.
    if (w && index >= 0) {
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            return 0;
        }
        LONG value;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    KWindow* w = LookupWindow(hwnd);
    if (w && index >= 0) {
        // Uses the same slot size as GetWindowLongA, so a write touches 4 bytes and leaves the
        // neighbouring slot alone.
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            return 0;
        }
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    w->title = text ? text : "";
    // A title set before the first show needs no notice, because WindowShown carries the current
    // one.
    if (IsScreenWindow(w) && w->shownIndex >= 0) {
        LogWindow("window_title", w);
        WinSys().backend->WindowTitleChanged(NoticeFor(w));
    }
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || !buffer || size <= 0) {
        return 0;
    }
    size_t n = std::min<size_t>(w->title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int GetWindowTextLengthA(HWND hwnd) {
    KWindow* w = LookupWindow(hwnd);
    return w ? static_cast<int>(w->title.size()) : 0;
}

// ---- Showing, moving, geometry ----

BOOL ShowWindow(HWND hwnd, int command) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    // This is the window's own bit, not whether it can be seen: a child with the bit set inside a
    // hidden parent counts as visible here and in the answer.
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    const bool show = command != SW_HIDE;
    if (command == SW_MAXIMIZE && IsTopLevel(w) && !(w->style & WS_MAXIMIZE)) {
        // The bit is set before the window is placed, so the WM_SIZE sent from there already
        // reports SIZE_MAXIMIZED.
        w->style |= WS_MAXIMIZE;
        RECT insets = FrameInsets(w->style, w->exStyle, false);
        KScreenInfo s = WinSys().screen;
        // The frame is pushed off the screen so that the inner area fills it exactly. With insets
        // of 4, 24, 4 and 4 on a 640 by 480 screen the window becomes {-4,-24,644,484}.
        PlaceWindow(w, RECT{-insets.left, -insets.top, s.width + insets.right, s.height + insets.bottom},
                    true);
    } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && (w->style & WS_MAXIMIZE)) {
        w->style &= ~WS_MAXIMIZE;
    }
    // Maximizing sends messages, after which the window may be gone.
    if (!(w = LookupWindow(hwnd))) {
        return FALSE;
    }
    w->minimized = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    if (show != wasVisible) {
        // The handler hears of the change before it happens; the visible bit is still the old one
        // during WM_SHOWWINDOW.
        CallProc(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!(w = LookupWindow(hwnd))) {
            return wasVisible;
        }
        ShowChanged(w, show);
    }
    // Children are never activated by showing them, nor is a window shown with one of the commands
    // that ask to leave activation alone.
    const bool activates = show && IsScreenWindow(w) && command != SW_SHOWNA &&
                           command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
                           command != SW_MINIMIZE;
    if (activates && WinSys().active != hwnd) {
        SetActiveWindow(hwnd);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    return IsVisibleOnScreen(LookupWindow(hwnd)) ? TRUE : FALSE;
}
BOOL IsIconic(HWND hwnd) {
    KWindow* w = LookupWindow(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) {
    KWindow* w = LookupWindow(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    PlaceWindow(w, SizedRect(w, x, y, width, height), repaint != FALSE);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    const bool wasTopmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    if (!(flags & SWP_NOZORDER)) {
        std::vector<HWND>& siblings = SiblingsOf(w);
        // The window leaves the list first, so positions below count only the others. Moving A
        // behind B in A, B, C searches B, C, finds B at 0 and inserts at 1, which gives B, A, C.
        RemoveFrom(siblings, hwnd);
        if (insertAfter == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
        } else if (insertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~WS_EX_TOPMOST;
        }
        // Position 0 also serves HWND_TOP and the two topmost values, none of which names a window
        // to go behind. InsertInZOrder then moves the position into the right band.
        size_t position = 0;
        if (insertAfter == HWND_BOTTOM) {
            position = siblings.size();
        } else if (KWindow* after = LookupWindow(insertAfter); after && after != w) {
            auto it = std::find(siblings.begin(), siblings.end(), insertAfter);
            position = it == siblings.end() ? 0 : size_t(it - siblings.begin()) + 1;
        }
        InsertInZOrder(siblings, position, hwnd, (w->exStyle & WS_EX_TOPMOST) != 0);
    }
    // Move and size are combined into one rectangle and applied in a single step, so handlers get
    // one round of messages and never see the new position with the old size.
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        r = SizedRect(w, x, y, r.right - r.left, r.bottom - r.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        r = SizedRect(w, r.left, r.top, width, height);
    }
    PlaceWindow(w, r, !(flags & SWP_NOREDRAW));
    // A window shown on the display keeps above the others there too once it becomes topmost.
    if (wasTopmost != ((w->exStyle & WS_EX_TOPMOST) != 0) && w->shownIndex >= 0)
        WinSys().backend->WindowMoved(NoticeFor(w));
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
    }
    // The messages sent on the way may have destroyed the window, and then the answer is FALSE.
    return IsWindow(hwnd);
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || !rect) {
        return FALSE;
    }
    *rect = ClientSizeRect(w);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || !rect) {
        return FALSE;
    }
    *rect = FrameOnScreen(w);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || !point) {
        return FALSE;
    }
    POINT o = ClientOriginOnScreen(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || !point) {
        return FALSE;
    }
    POINT o = ClientOriginOnScreen(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{}, b{};
    if (KWindow* w = LookupWindow(from)) {
        a = ClientOriginOnScreen(w);
    }
    if (KWindow* w = LookupWindow(to)) {
        b = ClientOriginOnScreen(w);
    }
    // A null or unknown handle leaves its origin at (0,0), which stands for the screen. From a
    // client origin of (100,50) to one of (30,20) the shift is (70,30), so the point (5,5) becomes
    // (75,35).
    const LONG dx = a.x - b.x;
    const LONG dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        return FALSE;
    }
    // Grows a wanted client rectangle to the frame around it, the reverse of InnerRectInWindow.
    // Scroll bars are not included, so a window that has them needs their width added.
    RECT insets = FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    // Goes from the topmost window down and stops at the first one containing the point. A
    // disabled child is passed over in favour of what lies around it, while a disabled top-level
    // window is still answered.
    for (HWND h : WinSys().topLevels) {
        KWindow* w = LookupWindow(h);
        if (!w || w->messageOnly || !(w->style & WS_VISIBLE)) {
            continue;
        }
        const RECT& f = w->rect;
        if (point.x >= f.left && point.x < f.right && point.y >= f.top && point.y < f.bottom) {
            return DeepestChildAt(w, point, true)->hwnd;
        }
    }
    return HWND();
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    KWindow* p = LookupWindow(parent);
    if (!p) {
        return HWND();
    }
    // The point is in the parent's client coordinates. Outside the client area the answer is null;
    // inside it, the topmost direct child that the flags do not skip, or the parent itself.
    // Grandchildren are not searched.
    RECT client = ClientSizeRect(p);
    if (point.x < client.left || point.x >= client.right || point.y < client.top ||
        point.y >= client.bottom) {
        return HWND();
    }
    for (HWND h : p->children) {
        KWindow* c = LookupWindow(h);
        if (!c || ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) ||
            ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) ||
            ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))) {
            continue;
        }
        if (point.x >= c->rect.left && point.x < c->rect.right && point.y >= c->rect.top &&
            point.y < c->rect.bottom) {
            return h;
        }
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

// ---- Painting ----

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    InvalidateWindowArea(w, rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    if (!rect) {
        w->hasInvalid = false;
        w->invalidErase = false;
        return TRUE;
    }
    // A bounding rectangle can only shrink when whole sides are validated.
    RECT& inv = w->invalid;
    // With {0,0,100,100} pending, validating {0,0,100,40} leaves {0,40,100,100}. Validating
    // {20,20,40,40} changes nothing, as the rest could not be described by one rectangle. Too much
    // may thus be painted again, but never too little.
    if (rect->left <= inv.left && rect->right >= inv.right) {
        if (rect->top <= inv.top && rect->bottom > inv.top) {
            inv.top = rect->bottom;
        } else if (rect->bottom >= inv.bottom && rect->top < inv.bottom) {
            inv.bottom = rect->top;
        }
    } else if (rect->top <= inv.top && rect->bottom >= inv.bottom) {
        if (rect->left <= inv.left && rect->right > inv.left) {
            inv.left = rect->right;
        } else if (rect->right >= inv.right && rect->left < inv.right) {
            inv.right = rect->left;
        }
    }
    if (RectEmpty(inv)) {
        w->hasInvalid = false;
        w->invalidErase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    if (rect) {
        *rect = w->hasInvalid ? w->invalid : RECT{};
    }
    // Only reports the pending area; it stays pending until it is validated or BeginPaint takes
    // it.
    return w->hasInvalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    // The list grows while it is walked, hence the index instead of iterators. Parents come before
    // their children and lower siblings before higher ones, so what lies on top is painted last.
    std::vector<HWND> order{hwnd};
    for (size_t i = 0; i < order.size(); ++i) {
        if (KWindow* c = LookupWindow(order[i])) {
            order.insert(order.end(), c->children.rbegin(), c->children.rend());
        }
    }
    for (HWND h : order) {
        // Looked up again, because an earlier WM_PAINT may have destroyed this window or already
        // painted it.
        KWindow* c = LookupWindow(h);
        if (c && c->hasInvalid && IsVisibleOnScreen(c)) {
            CallProc(c, WM_PAINT, 0, 0);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || !paint) {
        return HDC();
    }
    *paint = PAINTSTRUCT{};
    // The pending area is handed to the caller and cleared before the erase message or any
    // drawing. Anything invalidated from now on therefore counts for a next WM_PAINT instead of
    // being lost.
    paint->rcPaint = w->hasInvalid ? w->invalid : RECT{};
    const bool erase = w->invalidErase;
    w->hasInvalid = false;
    w->invalidErase = false;
    // Whatever painted over a child's bars (a parent without WS_CLIPCHILDREN) is painted over again.
    DrawScrollBars(w);
    // The caret stays off the surface until EndPaint shows it again, so each BeginPaint needs its
    // EndPaint.
    HideCaretForPaint(hwnd);
    const KWindowPaintHooks& hooks = GetWindowPaintHooks();
    paint->hdc = hooks.acquirePaintDC ? hooks.acquirePaintDC(hwnd) : HDC();
    paint->fErase = erase ? TRUE : FALSE;
    if (erase && paint->hdc) {
        // A nonzero answer means the handler erased the background. fErase stays TRUE only if that
        // is still left for the caller to do.
        paint->fErase = CallProc(w, WM_ERASEBKGND, static_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    }
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    const KWindowPaintHooks& hooks = GetWindowPaintHooks();
    if (paint && paint->hdc && hooks.releasePaintDC) {
        hooks.releasePaintDC(hwnd, paint->hdc);
    }
    ShowCaretAfterPaint(hwnd);
    return TRUE;
}

// ---- Enabling, focus, capture, activation ----

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return FALSE;
    }
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // WM_ENABLE is sent only when the state really changes. The answer is the state before the
    // call, so TRUE means the window was disabled.
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        CallProc(w, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        DropInputStateOf(w, false);
        // Giving up capture and focus sends messages, so the window is looked up again before it
        // is told.
        if (KWindow* still = LookupWindow(hwnd)) {
            CallProc(still, WM_ENABLE, FALSE, 0);
        }
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    KWindow* w = LookupWindow(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Moves the focus and answers the window that had it on entry. A null handle takes the focus away
// from all windows; an unknown or message-only one changes nothing and answers null.
HWND SetFocus(HWND hwnd) {
    KWinSys& sys = WinSys();
    const HWND old = sys.focus;
    KWindow* w = LookupWindow(hwnd);
    if (hwnd && (!w || w->messageOnly)) {
        return HWND();
    }
    if (old == hwnd) {
        return old;
    }
    if (w) {
        KWindow* top = TopLevelOf(w);
        if (top->style & WS_DISABLED) {
            return HWND();
        }
        // The window's top-level window must be active before it can hold the focus. Handlers of
        // the activation often set the focus themselves, and if they already chose this window
        // there is nothing left to do.
        if (sys.active != top->hwnd) {
            SetActiveWindow(top->hwnd);
            if (sys.focus == hwnd) {
                return old;
            }
        }
    }
    // Read again instead of using `old`, because activation may have moved the focus. The window
    // that holds it now is the one that has to hear WM_KILLFOCUS.
    const HWND previous = sys.focus;
    sys.focus = hwnd;
    if (KWindow* o = LookupWindow(previous)) {
        CallProc(o, WM_KILLFOCUS, static_cast<WPARAM>(hwnd), 0);
    }
    // If the WM_KILLFOCUS handler moved the focus elsewhere, that inner call has already sent its
    // own messages, and this window must not be told it has the focus.
    if (KWindow* n = LookupWindow(hwnd); n && sys.focus == hwnd) {
        CallProc(n, WM_SETFOCUS, static_cast<WPARAM>(previous), 0);
    }
    return old;
}

HWND GetFocus() {
    return WinSys().focus;
}

HWND SetCapture(HWND hwnd) {
    KWinSys& sys = WinSys();
    const HWND old = sys.capture;
    // An unknown handle leaves the capture where it is; ReleaseCapture is the way to end it.
    if (!LookupWindow(hwnd) || old == hwnd) {
        return old;
    }
    sys.capture = hwnd;
    if (KWindow* o = LookupWindow(old)) {
        CallProc(o, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
    }
    return old;
}

BOOL ReleaseCapture() {
    KWinSys& sys = WinSys();
    const HWND old = sys.capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no holder and
    // the calls do not go on endlessly.
    sys.capture = HWND();
    if (KWindow* o = LookupWindow(old)) {
        CallProc(o, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() {
    return WinSys().capture;
}

// Makes a top-level window active and raises it, then tells the old window before the new one. The
// focus is not touched here; that is left to the handlers or to SetFocus.
HWND SetActiveWindow(HWND hwnd) {
    KWinSys& sys = WinSys();
    const HWND old = sys.active;
    KWindow* w = LookupWindow(hwnd);
    if (!w || w->messageOnly || (w->style & WS_CHILD) || old == hwnd) {
        return old;
    }
    sys.active = hwnd;
    std::vector<HWND>& tops = sys.topLevels;
    RemoveFrom(tops, hwnd);
    // Raised to the front of its own band, so a normal window still stays below the topmost ones.
    InsertInZOrder(tops, 0, hwnd, (w->exStyle & WS_EX_TOPMOST) != 0);
    if (KWindow* o = LookupWindow(old)) {
        CallProc(o, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(hwnd));
    }
    // Skipped if the old window's handler destroyed this window or activated another one.
    if (KWindow* n = LookupWindow(hwnd); n && sys.active == hwnd) {
        CallProc(n, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(old));
    }
    return old;
}

HWND GetActiveWindow() {
    return WinSys().active;
}
BOOL SetForegroundWindow(HWND hwnd) {
    if (!LookupWindow(hwnd)) {
        return FALSE;
    }
    // A child is accepted and stands for its top-level window, since SetActiveWindow ignores
    // children.
    SetActiveWindow(GetAncestor(hwnd, GA_ROOT));
    return TRUE;
}
HWND GetForegroundWindow() {
    return WinSys().active;
}
