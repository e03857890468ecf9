/*
 * Scrolls by copying a DC's pixels onto itself and reports the area left uncovered. ScrollDC and
 * ScrollWindowEx each work out an area, a limit and an offset in device units, and ScrollPixels
 * does the move. WriteUpdate then hands the uncovered region to the caller, and ScrollWindowEx can
 * also invalidate it.
 */
#include "platform/WinUser.h"
#include "platform/gdi/GdiInternal.h"

#include <algorithm>

namespace {

RECT Intersection(const RECT& a, const RECT& b) {
    RECT r;
    IntersectRect(&r, &a, &b);
    return r;
}

// Moves the pixels of area (device coordinates) by (dx, dy) inside limit, and answers the part of the
// area that no moved pixel covers.
KRegion ScrollPixels(HDC hdc, KDC& dc, const RECT& area, const RECT& limit, int dx, int dy) {
    const RECT visible = Intersection(area, limit);
    const RECT moved{visible.left + dx, visible.top + dy, visible.right + dx, visible.bottom + dy};
    // With area and limit both 100 by 50 and dy = -10, moved covers rows -10 to 40 and target 0 to
    // 40, which leaves rows 40 to 50 uncovered.
    const RECT target = Intersection(moved, limit);
    // A shift as large as the limit leaves no target: nothing is copied and all of visible counts
    // as uncovered.
    if (target.right > target.left && target.bottom > target.top) {
        // Pixels are addressed in device coordinates, whatever the DC's mapping.
        const KDcState saved = dc.state;
        dc.state.mapMode = MM_TEXT;
        dc.state.windowOrg = dc.state.viewportOrg = POINT{};
        dc.state.hasClip = true;
        dc.state.clip = KRegion(target);
        BitBlt(hdc, target.left, target.top, target.right - target.left, target.bottom - target.top, hdc,
               target.left - dx, target.top - dy, SRCCOPY);
        // Puts back the caller's mapping, origins and clip in one step.
        dc.state = saved;
    }
    return KRegion::Combine(KRegion(visible), KRegion(target), KRegionOp::Diff);
}

// Both outputs are optional, and each is filled on its own.
void WriteUpdate(const KRegion& uncovered, HRGN update, RECT* updateRect) {
    if (auto region = FindObjectOf<KRegionObject>(update, OBJ_REGION))
        region->region = uncovered;
    if (updateRect)
        *updateRect = uncovered.Box();
}

} // namespace

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
    KDC* dc = FindDC(hdc);
    KTarget target;
    if (!dc || !AcquireTarget(*dc, target))
        return FALSE;
    const RECT bounds = target.visible.Box();
    const RECT area = scroll ? LogicalRectToDevice(dc->state, *scroll) : bounds;
    const RECT limit = Intersection(clip ? LogicalRectToDevice(dc->state, *clip) : bounds, bounds);
    // The difference of two converted points cancels the origin: at two device units to one
    // logical and an origin of 30, dx = 5 gives 40 - 30 = 10.
    const int ddx = LogicalToDevice(dc->state, POINT{dx, 0}).x - LogicalToDevice(dc->state, POINT{0, 0}).x;
    const int ddy = LogicalToDevice(dc->state, POINT{0, dy}).y - LogicalToDevice(dc->state, POINT{0, 0}).y;
    WriteUpdate(ScrollPixels(hdc, *dc, area, limit, ddx, ddy), update, updateRect);
    return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags) {
    RECT client;
    if (!GetClientRect(hwnd, &client))
        return ERROR;
    HDC hdc = CreateWindowDC(hwnd);
    KDC* dc = FindDC(hdc);
    if (!dc)
        return ERROR;
    // Client coordinates serve directly as the window DC's device coordinates, so nothing is
    // converted here.
    const RECT area = scroll ? *scroll : client;
    const RECT limit = Intersection(clip ? *clip : client, client);
    const KRegion uncovered = ScrollPixels(hdc, *dc, area, limit, dx, dy);
    ReleaseDC(hwnd, hdc);
    WriteUpdate(uncovered, update, updateRect);
    if (flags & SW_INVALIDATE) {
        // Invalidates piece by piece, not by the bounding box: moving a 100 by 100 area by (10,
        // 10) uncovers an L of two rectangles, and the moved pixels need no repaint.
        for (const KBand& band : uncovered.Bands())
            for (const KSpan& span : band.spans) {
                const RECT r{span.left, band.top, span.right, band.bottom};
                InvalidateRect(hwnd, &r, (flags & SW_ERASE) ? TRUE : FALSE);
            }
    }
    return uncovered.Complexity();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // A scroll that uncovers nothing returns NULLREGION, which differs from ERROR and so counts as
    // success.
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, HRGN(), nullptr, SW_INVALIDATE | SW_ERASE) != ERROR;
}
