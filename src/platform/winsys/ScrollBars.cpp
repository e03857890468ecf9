// Standard window scroll bars: their numbers, their place beside the client area, the classic drawing
// with our GDI, and the press that scrolls, repeating while the button is held.
#include "platform/winsys/ScrollBars.h"

#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "platform/WindowSurfaces.h"
#include "platform/winsys/FrameMetrics.h"
#include "platform/winsys/WinSysState.h"

#include <algorithm>
#include <cstring>

namespace {

// Floor for the proportional thumb: a page of 10 in a range of 1,000,000 on a track 200 long would
// otherwise divide down to 0.
constexpr int kMinThumb = 8;
// A held arrow or page area repeats after a pause, then steadily.
constexpr UINT kFirstRepeatMs = 250;
// The first tick of kRepeatTimer swaps the longer pause for this one, so a held arrow then scrolls
// up to 20 times a second.
constexpr UINT kRepeatMs = 50;
// The timer of a press on a bar; its messages are taken by the tracking loop and never dispatched.
constexpr UINT_PTR kRepeatTimer = 0xFFFF5C01u;

// The bar number indexes KWindow::scroll, so SB_CTL and SB_BOTH have to be turned away before any
// lookup.
bool IsStandardBar(int bar) {
    return bar == SB_HORZ || bar == SB_VERT;
}

DWORD StyleBitOf(int bar) {
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

// The style bit alone decides whether a bar is on show; the state's `exists` flag only says that
// its numbers are meaningful.
bool BarShown(const KWindow* w, int bar) {
    return !w->messageOnly && (w->style & StyleBitOf(bar)) != 0;
}

// Counts both ends, so 0..99 gives 100. The sum is done in 64 bits because a range over all of int
// does not fit in 32, and a reversed range counts as 0.
int64_t RangeOf(const KScrollBarState& s) {
    return s.max >= s.min ? int64_t(s.max) - s.min + 1 : 0;
}

// The greatest position: the page's last line shows the range's last.
int MaxScrollPos(const KScrollBarState& s) {
    // With 0..99 and a page of 10 the greatest position is 99 - 9 = 90. A page of 0 takes nothing
    // off, and the result never falls below min, which keeps the bounds of the clamps that use it
    // in order.
    const int64_t top = int64_t(s.max) - (s.page ? int64_t(s.page) - 1 : 0);
    return static_cast<int>(std::max<int64_t>(s.min, top));
}

// A page as large as the range leaves only one position: 0..99 with a page of 100 has nothing to
// scroll, with 99 it has two positions.
bool HasSomethingToScroll(const KScrollBarState& s) {
    return s.max > s.min && (s.page == 0 || RangeOf(s) > int64_t(s.page));
}

// Cuts the page to the range first, because the greatest position depends on the page. With 0..99,
// page 10 and pos 95 the position becomes 90; a reversed range ends with page 0 and pos at min.
void Normalise(KScrollBarState& s) {
    const int64_t range = RangeOf(s);
    if (int64_t(s.page) > range) {
        s.page = static_cast<UINT>(range);
    }
    s.pos = std::clamp(s.pos, s.min, MaxScrollPos(s));
}

// Three things can disable a whole bar: being kept on show with nothing to scroll, both arrows
// switched off through EnableScrollBar, or numbers that leave no room to move.
bool BarEnabled(const KScrollBarState& s) {
    return !s.disabledNoScroll && (s.disabledArrows & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH &&
           HasSomethingToScroll(s);
}

// The result is in frame coordinates, measured from the window's own top left corner. A hidden bar
// gives an empty rectangle, which no hit test matches and PaintNonClient skips.
RECT BarRectInWindow(const KWindow* w, int bar) {
    if (!BarShown(w, bar)) {
        return RECT{};
    }
    const RECT client = ClientRectInWindow(w);
    const RECT inner = InnerRectInWindow(w);
    if (bar == SB_VERT) {
        // The bar fills the strip between the client edge and the inner edge, but only along the
        // client's height; the corner where two bars meet belongs to neither.
        return RECT{client.right, client.top, inner.right, client.bottom};
    }
    return RECT{client.left, client.bottom, client.right, inner.bottom};
}

// Where the arrows and the thumb lie along a bar of a given length.
struct KBarLayout {
    // Length of each of the two arrow buttons; they are always equal.
    int arrow = 0;
    int track = 0;
    bool hasThumb = false;
    // Measured from the start of the bar, so it already includes the first arrow.
    int thumbStart = 0;
    int thumbSize = 0;
};

// The one source of bar geometry: drawing, hit testing and dragging all call it, so what is seen
// and what is pressed agree. With arrows of 16, a bar of 232, range 0..99, page 10 and pos 45, the
// track is 200, the thumb 200 * 10 / 100 = 20, and it starts at 16 + 180 * 45 / 90 = 106.
KBarLayout LayoutBar(const KScrollBarState& s, int length) {
    KBarLayout l;
    // A bar too short for two full arrows splits its length between them, leaving a track of 0 or
    // 1.
    l.arrow = length < 2 * kScrollBarWidth ? length / 2 : kScrollBarWidth;
    l.track = length - 2 * l.arrow;
    // BarEnabled also guarantees max > min here, so the range used as divisor below cannot be 0.
    if (!BarEnabled(s)) {
        return l;
    }
    const int64_t range = RangeOf(s);
    int64_t thumb = s.page == 0 ? kScrollBarWidth : int64_t(l.track) * s.page / range;
    thumb = std::max<int64_t>(thumb, kMinThumb);
    // A track shorter than the minimum thumb shows no thumb at all; the arrows still work.
    if (thumb > l.track) {
        return l;
    }
    l.hasThumb = true;
    l.thumbSize = static_cast<int>(thumb);
    const int top = MaxScrollPos(s);
    // During a drag the thumb follows the pointer's position even if the application has not moved
    // `pos` yet. The clamp matters because the application may change the range in the middle of a
    // drag, leaving trackPos outside it.
    const int pos = std::clamp(s.tracking ? s.trackPos : s.pos, s.min, top);
    // The thumb's free travel is the track less the thumb itself, so the greatest position puts
    // its end exactly against the second arrow.
    const int64_t span = l.track - thumb;
    l.thumbStart =
        l.arrow +
        (top > s.min ? static_cast<int>(span * (int64_t(pos) - s.min) / (int64_t(top) - s.min)) : 0);
    return l;
}

int LengthOf(const RECT& r, int bar) {
    return bar == SB_VERT ? r.bottom - r.top : r.right - r.left;
}

int AlongBar(POINT p, const RECT& r, int bar) {
    return bar == SB_VERT ? p.y - r.top : p.x - r.left;
}

// ---- The press being tracked, drawn pressed ----

struct KTrack {
    // Kept as a handle and looked up again at each step, since the window can be destroyed by its
    // own handling of a scroll message.
    HWND hwnd;
    int bar = SB_VERT;
    KScrollPart part = KScrollPart::None;
    POINT pointer; // frame coordinates
    int grab = 0;  // where along the thumb it was taken
};
// Points at the KTrack on TrackScrollBar's stack while a press lasts, and is null otherwise. It
// tells drawing which part is pressed and stops a second press from starting inside the first.
KTrack* gTrack = nullptr;

// Compares both window and bar, so a press on one bar does not darken the other bar of the same
// window.
KScrollPart PressedPart(const KWindow* w, int bar) {
    return gTrack && gTrack->hwnd == w->hwnd && gTrack->bar == bar ? gTrack->part : KScrollPart::None;
}

// ---- Drawing ----

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A classic raised button face: light and white above and left, dark grey and black below and right.
void DrawRaisedBox(HDC dc, const RECT& r) {
    Fill(dc, r, GetSysColor(COLOR_3DFACE));
    // A box under two pixels either way has no room for edges and stays plain face colour.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) {
        return;
    }
    // The light lines stop one pixel short, so the dark lines own the top right and bottom left
    // corners. The second pair repeats this one pixel further in.
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, GetSysColor(COLOR_3DLIGHT));
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, GetSysColor(COLOR_3DLIGHT));
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, GetSysColor(COLOR_3DDKSHADOW));
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, GetSysColor(COLOR_3DDKSHADOW));
    Fill(dc, RECT{r.left + 1, r.top + 1, r.right - 2, r.top + 2}, GetSysColor(COLOR_3DHIGHLIGHT));
    Fill(dc, RECT{r.left + 1, r.top + 1, r.left + 2, r.bottom - 2}, GetSysColor(COLOR_3DHIGHLIGHT));
    Fill(dc, RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_3DSHADOW));
    Fill(dc, RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_3DSHADOW));
}

// A pressed arrow is flat with a dark grey rim, its glyph one pixel down and right.
void DrawFlatBox(HDC dc, const RECT& r) {
    // The whole box is filled with the rim colour and the face is then laid over all but one pixel
    // on each side.
    Fill(dc, r, GetSysColor(COLOR_3DSHADOW));
    Fill(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_3DFACE));
}

enum class KArrow { Up, Down, Left, Right };

void DrawTriangle(HDC dc, const POINT (&points)[3], COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    // The pen has the brush's colour, so the outline that Polygon draws becomes part of the solid
    // triangle.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    // The old objects go back into the DC first, because a GDI object must not be deleted while it
    // is selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Places the triangle around the middle of the button, its size a quarter of the shorter side and
// at least 1. An up arrow in a 16 by 16 button at the origin, unshifted, has half = 4, cx = 7 and
// cy = 8, giving the points (3,10), (11,10) and (7,5).
void DrawGlyph(HDC dc, const RECT& r, KArrow arrow, int shift, COLORREF colour) {
    const int cx = (r.left + r.right) / 2 + shift - (arrow == KArrow::Left || arrow == KArrow::Right ? 0 : 1);
    const int cy = (r.top + r.bottom) / 2 + shift - (arrow == KArrow::Up || arrow == KArrow::Down ? 0 : 1);
    const int half = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
    POINT p[3];
    switch (arrow) {
    case KArrow::Up:
        p[0] = {cx - half, cy + half / 2}, p[1] = {cx + half, cy + half / 2}, p[2] = {cx, cy - half / 2 - 1};
        break;
    case KArrow::Down:
        p[0] = {cx - half, cy - half / 2}, p[1] = {cx + half, cy - half / 2}, p[2] = {cx, cy + half / 2 + 1};
        break;
    case KArrow::Left:
        p[0] = {cx + half / 2, cy - half}, p[1] = {cx + half / 2, cy + half}, p[2] = {cx - half / 2 - 1, cy};
        break;
    case KArrow::Right:
        p[0] = {cx - half / 2, cy - half}, p[1] = {cx - half / 2, cy + half}, p[2] = {cx + half / 2 + 1, cy};
        break;
    }
    DrawTriangle(dc, p, colour);
}

void DrawArrowButton(HDC dc, const RECT& r, KArrow arrow, bool pressed, bool enabled) {
    if (pressed) {
        DrawFlatBox(dc, r);
    } else {
        DrawRaisedBox(dc, r);
    }
    const int shift = pressed ? 1 : 0;
    if (enabled) {
        DrawGlyph(dc, r, arrow, shift, GetSysColor(COLOR_BTNTEXT));
        return;
    }
    // A disabled glyph is engraved: white below and right, grey above.
    DrawGlyph(dc, r, arrow, 1, GetSysColor(COLOR_3DHIGHLIGHT));
    // Drawn second and without the shift, so the grey covers the white except along the lower
    // right edge.
    DrawGlyph(dc, r, arrow, 0, GetSysColor(COLOR_3DSHADOW));
}

// The track is a checkerboard of white and the face colour; a pressed page area is darker.
void DrawTrack(HDC dc, const RECT& r, bool pressed) {
    // Either page area is empty when the thumb stands at that end of the track.
    if (r.right <= r.left || r.bottom <= r.top) {
        return;
    }
    static const WORD kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
    HBRUSH brush = CreatePatternBrush(pattern);
    // A monochrome pattern brush takes its two colours from the DC when it fills: clear bits get
    // the text colour, set bits the background colour. Both must therefore be set before FillRect.
    SetTextColor(dc, pressed ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_3DFACE));
    SetBkColor(dc, pressed ? GetSysColor(COLOR_3DSHADOW) : GetSysColor(COLOR_3DHIGHLIGHT));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    DeleteObject(pattern);
}

// Lets the drawing code think only in distances along the bar; `width` is the bar's thickness,
// whichever way it runs.
RECT Along(int bar, int width, int from, int to) {
    return bar == SB_VERT ? RECT{0, from, width, to} : RECT{from, 0, to, width};
}

// Draws from (0, 0) in a bitmap of the bar's own size. A pressed arrow or page area looks
// different, while a held thumb keeps its raised face and shows the press only by moving.
void RenderBar(HDC dc, int bar, int width, int length, const KScrollBarState& s, KScrollPart pressed) {
    const KBarLayout l = LayoutBar(s, length);
    const bool enabled = BarEnabled(s);
    // One arrow can be disabled alone; the thumb and the page areas then stay in use.
    const bool upEnabled = enabled && !(s.disabledArrows & ESB_DISABLE_LTUP);
    const bool downEnabled = enabled && !(s.disabledArrows & ESB_DISABLE_RTDN);
    const bool vertical = bar == SB_VERT;
    DrawArrowButton(dc, Along(bar, width, 0, l.arrow), vertical ? KArrow::Up : KArrow::Left,
                    pressed == KScrollPart::LineUp, upEnabled);
    DrawArrowButton(dc, Along(bar, width, length - l.arrow, length), vertical ? KArrow::Down : KArrow::Right,
                    pressed == KScrollPart::LineDown, downEnabled);
    // Without a thumb there are no page areas to tell apart, so the whole track is drawn
    // unpressed.
    if (!l.hasThumb) {
        DrawTrack(dc, Along(bar, width, l.arrow, length - l.arrow), false);
        return;
    }
    const int thumbEnd = l.thumbStart + l.thumbSize;
    DrawTrack(dc, Along(bar, width, l.arrow, l.thumbStart), pressed == KScrollPart::PageUp);
    DrawTrack(dc, Along(bar, width, thumbEnd, length - l.arrow), pressed == KScrollPart::PageDown);
    DrawRaisedBox(dc, Along(bar, width, l.thumbStart, thumbEnd));
}

RECT Offset(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

POINT FrameOriginOnScreen(const KWindow* w) {
    RECT frame{};
    GetWindowRect(w->hwnd, &frame);
    return POINT{frame.left, frame.top};
}

// Draws a rectangle of the window's frame with `paint` (given a DC over a bitmap of the rectangle's size)
// and copies it onto the top-level surface, inside what the window's parents let it show.
template <class Paint> void PaintNonClient(KWindow* w, const RECT& inWindow, Paint paint) {
    const int width = inWindow.right - inWindow.left, height = inWindow.bottom - inWindow.top;
    KWindow* top = TopLevelOf(w);
    if (width <= 0 || height <= 0 || !top || !top->surface) {
        return;
    }
    KSurface& surface = *top->surface;
    const POINT topOrigin = ClientOriginOnScreen(top);
    const POINT frame = FrameOriginOnScreen(w);
    // From here on rectangles are relative to the top-level window's client origin, which is how
    // its surface is addressed.
    const RECT target = Offset(inWindow, frame.x - topOrigin.x, frame.y - topOrigin.y);
    const RECT whole{0, 0, surface.width, surface.height};
    RECT clip;
    IntersectRect(&clip, &target, &whole);
    // Each ancestor's client area cuts the rectangle further, so a child scrolled partly out of
    // its parent does not paint its bar over the parent's neighbours.
    for (KWindow* a = LookupWindow(w->parent); a; a = LookupWindow(a->parent)) {
        RECT client{};
        GetClientRect(a->hwnd, &client);
        const POINT o = ClientOriginOnScreen(a);
        const RECT ancestor = Offset(client, o.x - topOrigin.x, o.y - topOrigin.y);
        IntersectRect(&clip, &clip, &ancestor);
    }
    // IntersectRect zeroes the whole rectangle when nothing overlaps, so testing one axis covers
    // both.
    if (clip.right <= clip.left) {
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down: row 0 in memory is the top row, matching the
    // row arithmetic of the copy.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
    if (!dc || !bitmap || !bits) {
        DeleteObject(bitmap);
        DeleteDC(dc);
        return;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    paint(dc, width, height);
    // GDI may batch its drawing; the pixels must have arrived before they are read straight from
    // memory.
    GdiFlush();
    // Must match the row padding of the bitmap: at 24 bits a row 17 pixels wide holds 51 bytes and
    // occupies 52.
    const int32_t stride = KSurface::StrideFor(width);
    const auto* rows = static_cast<const uint8_t*>(bits);
    for (LONG y = clip.top; y < clip.bottom; ++y) {
        // Skips the rows and pixels that clipping took off the top and left, at three bytes a
        // pixel. `clip` lies inside `target`, so the offsets are never negative.
        const uint8_t* from =
            rows + static_cast<size_t>(y - target.top) * stride + (clip.left - target.left) * 3;
        std::memcpy(surface.Row(y) + clip.left * 3, from, static_cast<size_t>(clip.right - clip.left) * 3);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    MarkWindowSurfaceDamaged(top->hwnd, clip);
}

void DrawBar(KWindow* w, int bar) {
    const RECT r = BarRectInWindow(w, bar);
    const KScrollBarState state = w->scroll[bar];
    const KScrollPart pressed = PressedPart(w, bar);
    PaintNonClient(w, r, [&](HDC dc, int width, int height) {
        if (bar == SB_VERT) {
            RenderBar(dc, bar, width, height, state, pressed);
        } else {
            // For a horizontal bar the bitmap's height is the thickness and its width the length,
            // hence the swap.
            RenderBar(dc, bar, height, width, state, pressed);
        }
    });
}

// ---- Numbers and visibility ----

KScrollBarState* StateOf(HWND hwnd, int bar, KWindow** window = nullptr) {
    // The pointer returned leads into the window itself, so it is good only while that window
    // lives.
    KWindow* w = LookupWindow(hwnd);
    if (!w || !IsStandardBar(bar)) {
        return nullptr;
    }
    if (window) {
        *window = w;
    }
    return &w->scroll[bar];
}

// A bar exists once the window had the style or a scroll call made it; a window without one has no range.
bool BarExists(const KWindow* w, int bar) {
    return w->scroll[bar].exists || (w->style & StyleBitOf(bar));
}

// A bar made by a scroll call on a window created without it starts with nothing to scroll.
void MakeBarExist(KWindow* w, int bar) {
    // Numbers are reset only when the bar is new; a bar that already exists keeps its range, page
    // and position.
    if (!BarExists(w, bar)) {
        w->scroll[bar] = KScrollBarState{};
        w->scroll[bar].max = 0;
    }
    w->scroll[bar].exists = true;
}

void ShowBar(HWND hwnd, int bar, bool show) {
    KWindow* w = LookupWindow(hwnd);
    // Returning when nothing changes avoids a needless frame change each time a scroll call
    // confirms the present state.
    if (!w || w->messageOnly || BarShown(w, bar) == show) {
        return;
    }
    // Must come before the style bit changes. Once the bit is set the bar would count as existing
    // and miss its reset; once it is cleared only the `exists` flag keeps the numbers readable.
    MakeBarExist(w, bar);
    // Taken before the style changes, because NoteFrameChanged is handed the client area as it
    // was.
    const RECT oldClient = ClientRectInWindow(w);
    if (show) {
        w->style |= StyleBitOf(bar);
    } else {
        w->style &= ~StyleBitOf(bar);
    }
    NoteFrameChanged(w, oldClient);
}

void RedrawBar(HWND hwnd, int bar) {
    KWindow* w = LookupWindow(hwnd);
    // A child draws onto the surface it shares with its top-level window, so it must be visible; a
    // top-level window is drawn either way.
    if (w && BarShown(w, bar) && (!(w->style & WS_CHILD) || IsVisibleOnScreen(w))) {
        DrawBar(w, bar);
    }
}

// After the numbers changed: a bar with something to scroll is shown; one without is hidden, or
// shown disabled when asked to stay.
void ApplyVisibility(HWND hwnd, int bar, bool keepDisabled) {
    KScrollBarState* s = StateOf(hwnd, bar);
    if (!s) {
        return;
    }
    // The flag is set before ShowBar in every branch, since BarEnabled reads it when the bar is
    // drawn.
    if (HasSomethingToScroll(*s)) {
        s->disabledNoScroll = false;
        ShowBar(hwnd, bar, true);
    } else if (keepDisabled) {
        s->disabledNoScroll = true;
        ShowBar(hwnd, bar, true);
    } else {
        s->disabledNoScroll = false;
        ShowBar(hwnd, bar, false);
    }
}

// ---- Tracking ----

WORD ScrollCodeFor(KScrollPart part) {
    switch (part) {
    case KScrollPart::LineUp:
        return SB_LINEUP;
    case KScrollPart::LineDown:
        return SB_LINEDOWN;
    case KScrollPart::PageUp:
        return SB_PAGEUP;
    case KScrollPart::PageDown:
        return SB_PAGEDOWN;
    // Thumb and None have no repeating code. The callers pass only arrows and page areas, so this
    // branch is not reached during a press.
    default:
        return SB_ENDSCROLL;
    }
}

void SendScroll(const KTrack& t, WORD code, int position) {
    if (KWindow* w = LookupWindow(t.hwnd)) {
        // The message carries only the low 16 bits of the position: 70000 arrives as 4464.
        // GetScrollInfo with SIF_TRACKPOS gives the full value during a drag.
        CallProc(w, t.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
                 0);
    }
}

// A held arrow or page area goes on only while the pointer stays on it; a page area stops once the
// thumb has come under the pointer.
void Repeat(const KTrack& t) {
    KWindow* w = LookupWindow(t.hwnd);
    // The part is worked out afresh at each tick from the current numbers, as the last scroll may
    // have moved the thumb.
    if (w && ScrollBarPartAt(w, t.bar, t.pointer) == t.part) {
        SendScroll(t, ScrollCodeFor(t.part), 0);
    }
}

void DragThumb(const KTrack& t) {
    KWindow* w = LookupWindow(t.hwnd);
    if (!w) {
        return;
    }
    KScrollBarState& s = w->scroll[t.bar];
    const RECT r = BarRectInWindow(w, t.bar);
    const KBarLayout l = LayoutBar(s, LengthOf(r, t.bar));
    const int span = l.track - l.thumbSize;
    if (!l.hasThumb || span <= 0) {
        return;
    }
    // Subtracting the grab keeps the thumb at the same spot under the pointer. With arrows of 16
    // and a grab of 4, a pointer 110 along the bar gives an offset of 90; beyond either end the
    // offset stays at 0 or span.
    const int offset = std::clamp(AlongBar(t.pointer, r, t.bar) - t.grab - l.arrow, 0, span);
    const int64_t steps = int64_t(MaxScrollPos(s)) - s.min;
    // Adding half the span rounds to the nearest position. With 90 steps over a span of 180,
    // offset 90 gives 8190 / 180 = 45 and offset 91 gives 8280 / 180 = 46. 64-bit steps keep the
    // product from overflowing on wide ranges.
    const int position = static_cast<int>(s.min + (steps * offset + span / 2) / span);
    // Pointer moves too small to change the position send nothing and redraw nothing.
    if (position == s.trackPos) {
        return;
    }
    // Stored before drawing and sending: DrawBar places the thumb by it, and the window's handler
    // may ask for it. `pos` itself is left to the application.
    s.trackPos = position;
    DrawBar(w, t.bar);
    SendScroll(t, SB_THUMBTRACK, position);
}

POINT ClientPointToWindow(const KWindow* w, LPARAM lParam) {
    const RECT client = ClientRectInWindow(w);
    // The coordinates are read as signed, because a captured pointer can lie left of or above the
    // client area.
    return POINT{client.left + GET_X_LPARAM(lParam), client.top + GET_Y_LPARAM(lParam)};
}

POINT ScreenPointToWindow(const KWindow* w, LPARAM lParam) {
    const POINT frame = FrameOriginOnScreen(w);
    return POINT{GET_X_LPARAM(lParam) - frame.x, GET_Y_LPARAM(lParam) - frame.y};
}

// These messages carry screen coordinates, unlike their client counterparts, so they need the
// other conversion.
bool IsNonClient(UINT message) {
    return message == WM_NCMOUSEMOVE || message == WM_NCLBUTTONUP;
}

bool IsPointerMessage(UINT message) {
    return message == WM_MOUSEMOVE || message == WM_LBUTTONUP || IsNonClient(message);
}

// Ends the press however the loop is left: timer, capture, the thumb's drawing.
struct KTrackEnd {
    KTrack& track;
    ~KTrackEnd() {
        KillTimer(track.hwnd, kRepeatTimer);
        // The capture may have passed to another window meanwhile; it is released only if still
        // ours.
        if (GetCapture() == track.hwnd) {
            ReleaseCapture();
        }
        // Cleared before the redraw so the part is drawn unpressed. With `tracking` off as well,
        // the thumb returns to `pos`, which snaps it back if the application ignored the drag.
        gTrack = nullptr;
        if (KWindow* w = LookupWindow(track.hwnd)) {
            w->scroll[track.bar].tracking = false;
            RedrawBar(track.hwnd, track.bar);
        }
    }
};

// Takes messages until the button goes up; answers false when the press ended otherwise.
bool RunTrackingLoop(KTrack& t) {
    bool firstRepeat = true;
    for (;;) {
        MSG msg;
        const BOOL got = GetMessageA(&msg, HWND(), 0, 0);
        if (got == 0) {
            // The quit message has been consumed here, so it is posted again for the application's
            // own loop to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        KWindow* w = LookupWindow(t.hwnd);
        if (got < 0 || !w) {
            return false;
        }
        if (msg.hwnd == t.hwnd && msg.message == WM_TIMER && msg.wParam == kRepeatTimer) {
            if (firstRepeat) {
                // Setting a timer with the same window and number replaces the running one, so
                // only the interval changes.
                SetTimer(t.hwnd, kRepeatTimer, kRepeatMs, nullptr);
                firstRepeat = false;
            }
            // A release outside every window before the capture was taken reached no one.
            if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000) && !GetInputState()) {
                return true;
            }
            // The thumb keeps the timer too, but only for the check on a lost release above; its
            // movement comes from pointer messages.
            if (t.part != KScrollPart::Thumb) {
                Repeat(t);
            }
        } else if (msg.hwnd == t.hwnd && IsPointerMessage(msg.message)) {
            // Input routed before the press took the capture still names the bar, in screen coordinates.
            t.pointer = IsNonClient(msg.message) ? ScreenPointToWindow(w, msg.lParam)
                                                 : ClientPointToWindow(w, msg.lParam);
            if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
                // The release does not drag once more, so the final position is the one from the
                // last pointer move.
                return true;
            }
            if (t.part == KScrollPart::Thumb) {
                DragThumb(t);
            }
        } else {
            // Everything else is dispatched as usual, so painting and other windows go on during
            // the press.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Checked after every message, since a scroll handler or a dispatched message may have
        // destroyed the window or taken the capture away. The press then counts as cancelled.
        if (!IsWindow(t.hwnd) || GetCapture() != t.hwnd) {
            return false;
        }
    }
}

bool PartEnabled(const KScrollBarState& s, KScrollPart part) {
    if (!BarEnabled(s)) {
        return false;
    }
    if (part == KScrollPart::LineUp) {
        return !(s.disabledArrows & ESB_DISABLE_LTUP);
    }
    if (part == KScrollPart::LineDown) {
        return !(s.disabledArrows & ESB_DISABLE_RTDN);
    }
    // The thumb and the page areas depend only on the bar as a whole, not on either arrow.
    return true;
}

} // namespace

// ---- The window system's side ----

void DrawScrollBars(KWindow* w) {
    if (!w || w->messageOnly || ((w->style & WS_CHILD) && !IsVisibleOnScreen(w))) {
        return;
    }
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (BarShown(w, bar)) {
            DrawBar(w, bar);
        }
    }
    // With both bars on show the square between their ends belongs to neither, and is filled here
    // with the face colour.
    if (BarShown(w, SB_HORZ) && BarShown(w, SB_VERT)) {
        const RECT client = ClientRectInWindow(w);
        const RECT inner = InnerRectInWindow(w);
        PaintNonClient(w, RECT{client.right, client.bottom, inner.right, inner.bottom},
                       [](HDC dc, int width, int height) {
                           Fill(dc, RECT{0, 0, width, height}, GetSysColor(COLOR_3DFACE));
                       });
    }
}

// Answers in the codes of WM_NCHITTEST. HTVSCROLL and HTHSCROLL are the two that TrackScrollBar
// accepts; the corner between the bars gives HTSIZE and anything else HTNOWHERE.
int ScrollBarHitTest(const KWindow* w, POINT screen) {
    if (!w || w->messageOnly || !(w->style & (WS_HSCROLL | WS_VSCROLL))) {
        return HTNOWHERE;
    }
    const POINT frame = FrameOriginOnScreen(w);
    const POINT p{screen.x - frame.x, screen.y - frame.y};
    auto inside = [&](const RECT& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    if (inside(BarRectInWindow(w, SB_VERT))) {
        return HTVSCROLL;
    }
    if (inside(BarRectInWindow(w, SB_HORZ))) {
        return HTHSCROLL;
    }
    const RECT client = ClientRectInWindow(w);
    const RECT inner = InnerRectInWindow(w);
    if (BarShown(w, SB_HORZ) && BarShown(w, SB_VERT) &&
        inside(RECT{client.right, client.bottom, inner.right, inner.bottom})) {
        return HTSIZE;
    }
    return HTNOWHERE;
}

// Takes a point in frame coordinates. The arrows are tested first, so they answer even on a bar
// without a thumb, where the track between them is None.
KScrollPart ScrollBarPartAt(const KWindow* w, int bar, POINT p) {
    const RECT r = BarRectInWindow(w, bar);
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) {
        return KScrollPart::None;
    }
    const int length = LengthOf(r, bar);
    const KBarLayout l = LayoutBar(w->scroll[bar], length);
    const int along = AlongBar(p, r, bar);
    if (along < l.arrow) {
        return KScrollPart::LineUp;
    }
    if (along >= length - l.arrow) {
        return KScrollPart::LineDown;
    }
    if (!l.hasThumb) {
        return KScrollPart::None;
    }
    if (along < l.thumbStart) {
        return KScrollPart::PageUp;
    }
    return along < l.thumbStart + l.thumbSize ? KScrollPart::Thumb : KScrollPart::PageDown;
}

// Runs a whole press and returns only when it is over. The order is fixed: mark the press, take
// the capture, scroll once or take hold of the thumb, start the timer, then loop. The window
// procedure runs inside all this, so the window is looked up again afterwards.
void TrackScrollBar(HWND hwnd, int hitCode, POINT screen) {
    KWindow* w = LookupWindow(hwnd);
    if (!w || gTrack || (hitCode != HTVSCROLL && hitCode != HTHSCROLL)) {
        return;
    }
    KTrack t;
    t.hwnd = hwnd;
    t.bar = hitCode == HTVSCROLL ? SB_VERT : SB_HORZ;
    const POINT frame = FrameOriginOnScreen(w);
    t.pointer = POINT{screen.x - frame.x, screen.y - frame.y};
    t.part = ScrollBarPartAt(w, t.bar, t.pointer);
    KScrollBarState& s = w->scroll[t.bar];
    if (t.part == KScrollPart::None || !PartEnabled(s, t.part)) {
        return;
    }
    gTrack = &t;
    // Declared after `t`, so it is destroyed first and clears gTrack while `t` still exists. It
    // runs after the closing messages are sent, which lets their handlers still read the track
    // position.
    KTrackEnd end{t};
    SetCapture(hwnd);
    if (t.part == KScrollPart::Thumb) {
        const RECT r = BarRectInWindow(w, t.bar);
        // Taken while the layout still uses `pos`. A press 110 along the bar on a thumb starting
        // at 106 gives a grab of 4.
        t.grab = AlongBar(t.pointer, r, t.bar) - LayoutBar(s, LengthOf(r, t.bar)).thumbStart;
        s.tracking = true;
        s.trackPos = s.pos;
        DrawBar(w, t.bar);
    } else {
        DrawBar(w, t.bar);
        SendScroll(t, ScrollCodeFor(t.part), 0);
    }
    // Started after the first scroll has been handled, so a slow handler does not use up the pause
    // before repeating.
    SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
    const bool released = RunTrackingLoop(t);
    KWindow* still = LookupWindow(hwnd);
    if (!still) {
        return;
    }
    // A cancelled drag sends no final position, but SB_ENDSCROLL follows in both cases while the
    // window lives.
    if (t.part == KScrollPart::Thumb && released) {
        SendScroll(t, SB_THUMBPOSITION, still->scroll[t.bar].trackPos);
    }
    SendScroll(t, SB_ENDSCROLL, 0);
}

// ---- The Windows calls ----

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    KWindow* w = nullptr;
    KScrollBarState* s = StateOf(hwnd, bar, &w);
    // The structure is also accepted without its last field, nTrackPos, which this call does not
    // read.
    if (!s || !info ||
        (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        return 0;
    }
    MakeBarExist(w, bar);
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) {
        s->page = info->nPage;
    }
    if (info->fMask & SIF_POS) {
        s->pos = info->nPos;
    }
    // Done once all the new fields are in, so a position given together with a new range is judged
    // by that range and not the old one.
    Normalise(*s);
    const int position = s->pos;
    // A change of position alone never shows or hides a bar; only a new range or page can.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        ApplyVisibility(hwnd, bar, (info->fMask & SIF_DISABLENOSCROLL) != 0);
    }
    if (redraw) {
        RedrawBar(hwnd, bar);
    }
    return position;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    KWindow* w = nullptr;
    KScrollBarState* s = StateOf(hwnd, bar, &w);
    // A bar that was never made gives FALSE, and so does a mask that asks for none of the four
    // values.
    if (!s || !info || !BarExists(w, bar) || !(info->fMask & SIF_ALL)) {
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE) {
        info->nPage = s->page;
    }
    if (info->fMask & SIF_POS) {
        info->nPos = s->pos;
    }
    if (info->fMask & SIF_TRACKPOS) {
        // Outside a drag the track position is simply the current position.
        info->nTrackPos = s->tracking ? s->trackPos : s->pos;
    }
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw) {
    KWindow* w = nullptr;
    KScrollBarState* s = StateOf(hwnd, bar, &w);
    if (!s) {
        return 0;
    }
    MakeBarExist(w, bar);
    // Answers the position from before the call, unlike SetScrollInfo, which answers the new one
    // after clamping.
    const int old = s->pos;
    s->pos = position;
    Normalise(*s);
    if (redraw) {
        RedrawBar(hwnd, bar);
    }
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    KWindow* w = nullptr;
    KScrollBarState* s = StateOf(hwnd, bar, &w);
    // During a drag this is still the position last set, not the one under the pointer.
    return s && BarExists(w, bar) ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minimum;
    info.nMax = maximum;
    // The difference is taken in 64 bits so that it cannot overflow: -1 to 0x7FFFFFFF spans
    // 0x80000000 and is refused.
    if (!StateOf(hwnd, bar) || maximum < minimum || int64_t(maximum) - minimum > 0x7FFFFFFF) {
        return FALSE;
    }
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minimum, LPINT maximum) {
    KWindow* w = nullptr;
    KScrollBarState* s = StateOf(hwnd, bar, &w);
    if (!s || !minimum || !maximum) {
        return FALSE;
    }
    // A window without the bar still gets TRUE with 0 and 0, where GetScrollInfo would fail.
    const bool exists = BarExists(w, bar);
    *minimum = exists ? s->min : 0;
    *maximum = exists ? s->max : 0;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!LookupWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)) {
        return FALSE;
    }
    for (int one : {SB_HORZ, SB_VERT}) {
        if (bar == SB_BOTH || bar == one) {
            // Only the style changes for a bar that exists, so hiding it and showing it again
            // keeps its numbers.
            ShowBar(hwnd, one, show != FALSE);
        }
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (!LookupWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)) {
        return FALSE;
    }
    bool changed = false;
    for (int one : {SB_HORZ, SB_VERT}) {
        KScrollBarState* s = StateOf(hwnd, one);
        // The two low bits stand for the two arrows and replace the old setting, so 0 enables both
        // again. A call that changes nothing answers FALSE.
        if ((bar == SB_BOTH || static_cast<int>(bar) == one) && s && s->disabledArrows != (arrows & 3u)) {
            s->disabledArrows = arrows & 3u;
            changed = true;
            RedrawBar(hwnd, one);
        }
    }
    return changed ? TRUE : FALSE;
}
