/*
 * Carries out the region and clip calls by looking up handles and leaving the geometry to KRegion
 * and the shape builders. A new region goes through MakeRegion, which registers it and gives back
 * its handle. Selecting, intersecting and excluding all end in CombineClip, which changes the pair
 * hasClip and clip in the DC's state. That clip is kept in device coordinates, so calls that take
 * logical rectangles convert them first. Visibility queries ask AcquireTarget for the visible
 * region instead of reading the clip themselves.
 */
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/ShapeRegions.h"
#include "platform/metafile/MetaRecorder.h"

#include <algorithm>

namespace {

HRGN MakeRegion(KRegion region) {
    auto object = std::make_shared<KRegionObject>();
    object->region = std::move(region);
    return HRGN(RegisterObject(object));
}

// A region too detailed to build within the creation limit fails, as one the system cannot allocate.
HRGN MakeRegion(KRegion region, const KShapeLimit& limit) {
    // The shape builders answer an empty region when the budget runs out, so without this test the
    // caller would get a valid handle to an empty shape.
    return limit.exhausted ? HRGN() : MakeRegion(std::move(region));
}

// The pointer owns nothing: callers test it for null, use it within one call and do not keep it.
KRegionObject* RegionOf(HRGN handle) {
    return FindObjectOf<KRegionObject>(handle, OBJ_REGION).get();
}

std::vector<KPointF> ToPointsF(const POINT* points, size_t count) {
    std::vector<KPointF> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = KPointF{double(points[i].x), double(points[i].y)};
    return out;
}

// Applies a combine mode to a DC's clip; no clip stands for the whole device.
int CombineClip(KDC& dc, const KRegion* region, int mode) {
    KDcState& s = dc.state;
    if (mode == RGN_COPY) {
        // No region clears hasClip, while an empty region sets it and so clips everything away.
        s.hasClip = region != nullptr;
        s.clip = region ? *region : KRegion();
    } else {
        // A failed call leaves the clip as it was.
        if (!region || mode < RGN_AND || mode > RGN_DIFF)
            return ERROR;
        if (!s.hasClip) {
            // The device's whole area, so that AND and DIFF work against everything.
            s.clip = KRegion(RECT{-(1 << 27), -(1 << 27), 1 << 27, 1 << 27});
            s.hasClip = true;
        }
        // The order follows the mode values, RGN_AND = 1 to RGN_DIFF = 4, so RGN_DIFF picks
        // ops[3]; the range check above keeps the index inside the table.
        static constexpr KRegionOp ops[] = {KRegionOp::And, KRegionOp::Or, KRegionOp::Xor, KRegionOp::Diff};
        s.clip = KRegion::Combine(s.clip, *region, ops[mode - 1]);
    }
    // Reached only after RGN_COPY without a region: the whole device counts as one rectangle.
    if (!s.hasClip)
        return SIMPLEREGION;
    return s.clip.Complexity();
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return MakeRegion(KRegion(RECT{left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : HRGN();
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    // An ellipse is a round box whose corners take up its full width and height, leaving no
    // straight sides. The sizes are taken in 64 bits because a box from -2000000000 to 2000000000
    // is 4000000000 wide, too much for an int.
    KShapeLimit limit = CreationLimit();
    KRegion region = RoundBoxRegion(RECT{left, top, right, bottom}, std::abs(int64_t(right) - left),
                                    std::abs(int64_t(bottom) - top), limit);
    return MakeRegion(std::move(region), limit);
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : HRGN();
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    KShapeLimit limit = CreationLimit();
    // RoundBoxRegion cuts corners down to the box: 30 by 30 corners on a 100 by 20 box become 30
    // by 20, with radii 15 and 10. A zero corner size gives the plain rectangle.
    KRegion region = RoundBoxRegion(RECT{left, top, right, bottom}, cornerWidth, cornerHeight, limit);
    return MakeRegion(std::move(region), limit);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    const INT counts[1] = {count};
    return CreatePolyPolygonRgn(points, counts, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
    // PolygonRegion treats 2 (WINDING) as nonzero winding and any other number as alternate, so
    // unknown modes have to be stopped here.
    if (!points || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return HRGN();
    std::vector<int> sizes;
    size_t total = 0;
    for (int i = 0; i < polygons; ++i) {
        // A negative count must fail before the sum, as the cast to size_t would make the total
        // huge and the copy would read far past the points.
        if (counts[i] < 0)
            return HRGN();
        sizes.push_back(counts[i]);
        // The polygons lie one after another in points: counts of 3 and 4 give a total of 7, the
        // second polygon starting at point 3.
        total += static_cast<size_t>(counts[i]);
    }
    KShapeLimit limit = CreationLimit();
    KRegion region = PolygonRegion(ToPointsF(points, total), sizes, fillMode, limit);
    return MakeRegion(std::move(region), limit);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    KRegionObject* d = RegionOf(dst);
    KRegionObject* ra = RegionOf(a);
    if (!d || !ra)
        return ERROR;
    // A copy reads only the first source, so b is looked up after this and may be null.
    if (mode == RGN_COPY) {
        d->region = ra->region;
        return d->region.Complexity();
    }
    KRegionObject* rb = RegionOf(b);
    if (!rb || mode < RGN_AND || mode > RGN_DIFF)
        return ERROR;
    static constexpr KRegionOp ops[] = {KRegionOp::And, KRegionOp::Or, KRegionOp::Xor, KRegionOp::Diff};
    // Combine builds a new region before the assignment, so dst may be the same handle as a or b.
    d->region = KRegion::Combine(ra->region, rb->region, ops[mode - 1]);
    return d->region.Complexity();
}

int OffsetRgn(HRGN region, int dx, int dy) {
    KRegionObject* r = RegionOf(region);
    if (!r)
        return ERROR;
    r->region.Offset(dx, dy);
    return r->region.Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y) {
    KRegionObject* r = RegionOf(region);
    return r && r->region.Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    KRegionObject* r = RegionOf(region);
    if (!r || !rect)
        return FALSE;
    // Callers may give the corners in either order: {10, 10, 0, 0} is tested as {0, 0, 10, 10}.
    const RECT n{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                 std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    return r->region.Intersects(n);
}

int GetRgnBox(HRGN region, RECT* box) {
    KRegionObject* r = RegionOf(region);
    if (!r || !box)
        return ERROR;
    *box = r->region.Box();
    // The box also covers any gaps; SIMPLEREGION tells the caller that the region fills it.
    return r->region.Complexity();
}

BOOL EqualRgn(HRGN a, HRGN b) {
    KRegionObject* ra = RegionOf(a);
    KRegionObject* rb = RegionOf(b);
    // ERROR is 0, so a handle that is not a region reads as FALSE.
    if (!ra || !rb)
        return ERROR;
    return ra->region == rb->region;
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    KRegionObject* r = RegionOf(region);
    if (!r)
        return FALSE;
    // The handle stays the same; only the region behind it is replaced.
    r->region.SetRect(RECT{left, top, right, bottom});
    return TRUE;
}

// ---- Clipping ----

int SelectClipRgn(HDC hdc, HRGN region) {
    return ExtSelectClipRgn(hdc, region, RGN_COPY);
}

// The region is in device coordinates; a null region with RGN_COPY removes the clip.
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    KDC* dc = FindDC(hdc);
    if (!dc)
        return ERROR;
    // A null handle and an unknown one are kept apart: passed on as null, an unknown handle with
    // RGN_COPY would remove the clip instead of failing.
    KRegionObject* r = region ? RegionOf(region) : nullptr;
    if (region && !r)
        return ERROR;
    // The clip takes a copy, so later changes to the caller's region do not reach the DC.
    return CombineClip(*dc, r ? &r->region : nullptr, mode);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::IntersectClipRect(hdc, left, top, right, bottom);
    KDC* dc = FindDC(hdc);
    if (!dc)
        return ERROR;
    // Converted with the mapping of this moment; a later change of mapping does not move the clip.
    const KRegion area(LogicalRectToDevice(dc->state, RECT{left, top, right, bottom}));
    return CombineClip(*dc, &area, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::ExcludeClipRect(hdc, left, top, right, bottom);
    KDC* dc = FindDC(hdc);
    if (!dc)
        return ERROR;
    const KRegion area(LogicalRectToDevice(dc->state, RECT{left, top, right, bottom}));
    return CombineClip(*dc, &area, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    KDC* dc = FindDC(hdc);
    if (!dc)
        return ERROR;
    if (!dc->state.hasClip)
        return SIMPLEREGION;
    const int ddx = LogicalWidthToDevice(dc->state, dx), ddy = LogicalWidthToDevice(dc->state, dy);
    dc->state.clip.Offset(dx < 0 ? -std::abs(ddx) : std::abs(ddx), dy < 0 ? -std::abs(ddy) : std::abs(ddy));
    return dc->state.clip.Complexity();
}

// The box of what may be drawn, in logical coordinates.
int GetClipBox(HDC hdc, RECT* box) {
    KDC* dc = FindDC(hdc);
    if (!dc || !box)
        return ERROR;
    KTarget target;
    KRegion visible;
    // If no target can be had, a screen DC answers the whole screen and other kinds an empty
    // region.
    if (AcquireTarget(*dc, target))
        visible = target.visible;
    else if (dc->kind == KDcKind::Screen)
        visible = KRegion(RECT{0, 0, ScreenWidth(), ScreenHeight()});
    const RECT d = visible.Box();
    // The mapping may flip an axis, so both corners are converted and then sorted again into a
    // proper rectangle.
    const POINT a = DeviceToLogical(dc->state, POINT{d.left, d.top});
    const POINT b = DeviceToLogical(dc->state, POINT{d.right, d.bottom});
    *box = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return visible.Complexity();
}

int GetClipRgn(HDC hdc, HRGN out) {
    KDC* dc = FindDC(hdc);
    KRegionObject* r = RegionOf(out);
    if (!dc || !r)
        return -1;
    // Zero means that there is no clip, and the caller's region is left untouched.
    if (!dc->state.hasClip)
        return 0;
    r->region = dc->state.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    KDC* dc = FindDC(hdc);
    KTarget target;
    if (!dc || !AcquireTarget(*dc, target))
        return FALSE;
    const POINT p = LogicalToDevice(dc->state, POINT{x, y});
    return target.visible.Contains(p.x, p.y);
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    KDC* dc = FindDC(hdc);
    KTarget target;
    if (!dc || !rect || !AcquireTarget(*dc, target))
        return FALSE;
    return target.visible.Intersects(LogicalRectToDevice(dc->state, *rect));
}
