/*
 * Turns drawing calls on a device context into pixel regions and paints them with the pen, a brush
 * or an inversion. Shape calls depend on KShapeCall::Begin, which finds the DC, its target and the
 * pen in device pixels before points and boxes are mapped from logical to device space. Outline
 * and inside are built as separate regions, because a raster operation that mixes with the target
 * gives a different result where a pixel is painted twice. PaintSolid and FillWithBrush then
 * realise the colours and hand the regions to RasterArea. The rectangle and region calls near the
 * end need no pen and go to RasterArea by a shorter path. LineTo, PolylineTo and PolyBezierTo also
 * start from the DC's current position and move it, in logical units.
 */
#include "platform/gdi/Raster.h"
#include "platform/gdi/ShapeRegions.h"
#include "platform/metafile/MetaRecorder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Cosmetic styles in pixels: on, off, on, off...
const std::vector<int>& StylePattern(int kind) {
    // Each pattern has an even number of runs, so a repeat begins with an on run again. The empty
    // list means no gaps, and callers must test for it before StyleIsOn, which divides by the sum
    // of the runs.
    static const std::vector<int> dash = {18, 6}, dot = {3, 3}, dashDot = {9, 6, 3, 6},
                                  dashDotDot = {9, 3, 3, 3, 3, 3}, solid = {};
    switch (kind) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return solid;
    }
}

// One drawing call: the DC, where it draws, and the pen in device pixels.
struct KShapeCall {
    KDC* dc = nullptr;
    KTarget target;
    int penWidth = 1;
    bool nullPen = true;
    bool insideFrame = false;
    KShapeLimit limit;

    // Has to succeed before the other members are used, since they read through dc. On false
    // nothing may be drawn.
    bool Begin(HDC hdc) {
        dc = FindDC(hdc);
        if (!dc || !AcquireTarget(*dc, target))
            return false;
        // The bounding box of the visible region, not the region itself: lines and curves are cut
        // to this box while they are worked out, and finer clipping is left to the painting.
        limit = DrawingLimit(target.visible.Box());
        const KPenObject* pen = dc->state.pen.get();
        nullPen = !pen || pen->Kind() == PS_NULL;
        insideFrame = pen && pen->Kind() == PS_INSIDEFRAME;
        // Pens of width 0 or 1 stay one pixel wide whatever the mapping. Wider ones are scaled but
        // never drop below one pixel, so a pen of width 3 that scales to 0 still draws.
        penWidth = pen && pen->width > 1 ? std::max(1, LogicalWidthToDevice(dc->state, pen->width)) : 1;
        return true;
    }
    const KDcState& State() const { return dc->state; }
    POINT Device(int x, int y) const { return LogicalToDevice(dc->state, POINT{x, y}); }
    RECT DeviceBox(int l, int t, int r, int b) const {
        return LogicalRectToDevice(dc->state, RECT{l, t, r, b});
    }
    uint8_t Rop() const { return Rop3FromRop2(dc->state.rop2); }
    // Answers PS_NULL without touching the pen when nullPen is set, as the DC may have no pen
    // object at all.
    int PenKind() const { return nullPen ? PS_NULL : dc->state.pen->Kind(); }
};

// Paints area in one colour using the DC's current binary raster operation. An empty area returns
// before any pattern is realised.
void PaintSolid(KShapeCall& call, const KRegion& area, COLORREF color) {
    if (area.IsEmpty())
        return;
    KPatternRows pattern;
    RealizeSolid(call.State(), call.target, color, pattern);
    RasterArea(call.target, area, call.Rop(), &pattern, nullptr);
}

// The hatch lines of area: a hatched brush with a transparent background paints only these.
KRegion HatchLines(const KRegion& area, int hatch, POINT origin) {
    // The hatch repeats every 8 pixels from origin. Adding 8 after the first remainder keeps the
    // index in 0 to 7 for pixels left of or above it: an offset of -3 gives -3 + 8 = 5. Bit 0x80
    // is column 0 of a row, so column 5 tests 0x04.
    std::vector<POINT> pixels;
    for (const KBand& band : area.Bands())
        for (int32_t y = band.top; y < band.bottom; ++y)
            for (const KSpan& span : band.spans)
                for (int32_t x = span.left; x < span.right; ++x)
                    if (kHatchRows[hatch][((y - origin.y) % 8 + 8) % 8] &
                        (0x80 >> (((x - origin.x) % 8 + 8) % 8)))
                        pixels.push_back(POINT{x, y});
    return RegionFromPixels(std::move(pixels));
}

// Paints area with the DC's raster operation, or nothing if there is no brush, the brush is
// BS_NULL or it can't be realised. Callers can therefore pass the DC's brush unchecked.
void FillWithBrush(KShapeCall& call, const KRegion& area, const KBrushObject* brush) {
    if (!brush || area.IsEmpty() || brush->style == BS_NULL)
        return;
    if (brush->style == BS_HATCHED && call.State().bkMode == TRANSPARENT) {
        // The lines are found pixel by pixel, so only over what can be seen.
        KRegion seen = area;
        seen.IntersectRect(call.limit.box);
        // Only the line pixels become part of the painted region, so the gaps of the hatch keep
        // what the target already shows. In opaque mode the whole area goes through RealizeBrush
        // instead.
        PaintSolid(call, HatchLines(seen, brush->hatch, call.State().brushOrg), brush->color);
        return;
    }
    KPatternRows pattern;
    if (RealizeBrush(call.State(), call.target, *brush, pattern))
        RasterArea(call.target, area, call.Rop(), &pattern, nullptr);
}

// Whether the brush is a solid one of the pen's colour and the pen leaves no gaps: then the outline and the
// inside of a figure, painted each once either way, can go in one pass.
bool PaintsLikeItsPen(const KShapeCall& call, const KRegion& off) {
    // Reads the pen without a test, so the caller has to rule out a null pen first, as PolyPolygon
    // does.
    const KBrushObject* brush = call.State().brush.get();
    return brush && brush->style == BS_SOLID && brush->color == call.State().pen->color && off.IsEmpty();
}

// Whether the pixel `order` pixels along a styled line is in one of the style's on runs.
bool StyleIsOn(const std::vector<int>& style, int64_t order) {
    // Takes the distance within one period and walks the runs; even ones are on. For 9, 6, 3, 6
    // and order 40 the period is 24, leaving 16; minus 9 is 7, minus 6 is 1, which falls in run 2,
    // so the pixel is on. The remainder is less than the period, which is what ends the loop
    // below.
    int period = 0;
    for (int run : style)
        period += run;
    int64_t at = order % period;
    for (size_t part = 0;; ++part) {
        if (at < style[part])
            return part % 2 == 0;
        at -= style[part];
    }
}

// The pixels a pen puts on a polyline of device points; styled one-pixel pens split into on and off runs.
// Lines are cut to what can be seen, their pixels still counted from the start for the style.
void StrokePixels(KShapeCall& call, const std::vector<POINT>& pts, bool closed, KRegion& on, KRegion& off) {
    // Adds to on and off without clearing them, so several polylines can share one pair, as
    // PolyPolygon does. An open line needs two points; a closed one has as many segments as
    // points, the last leading back to the first.
    const size_t n = pts.size();
    if (n < 2 && !closed)
        return;
    const size_t segments = closed ? n : n - 1;
    if (call.penWidth > 1) {
        // Wide pens ignore the style: each segment's stroke goes into on, and off is left alone.
        // The union makes overlapping joints count once.
        for (size_t i = 0; i < segments; ++i)
            on = KRegion::Combine(on, WideSegmentRegion(pts[i], pts[(i + 1) % n], call.penWidth, call.limit),
                                  KRegionOp::Or);
        return;
    }
    const std::vector<int>& style = StylePattern(call.PenKind());
    std::vector<POINT> onPixels, offPixels;
    // Counts pixels across all segments, so a dash runs on round a corner instead of starting
    // again. A segment leaves out its end point, which the next one draws, so a joint is counted
    // once.
    int64_t order = 0;
    for (size_t i = 0; i < segments; ++i) {
        const POINT a = pts[i], b = pts[(i + 1) % n];
        const KLineSteps steps = LineStepsInside(a, b, call.limit.box);
        if (style.empty() && (a.x == b.x || a.y == b.y)) {
            // A solid line along a row or a column puts one rectangle of pixels.
            if (steps.first < steps.last) {
                // The line may run left or up, so the two end pixels are sorted, and one is added
                // because right and bottom are exclusive. From (10,5) to (4,5), wholly visible,
                // the pixels are x = 10 down to 5, giving left 5 and right 11.
                const POINT p = LinePixel(a, b, steps.first), q = LinePixel(a, b, steps.last - 1);
                const RECT run{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + 1,
                               std::max(p.y, q.y) + 1};
                on = KRegion::Combine(on, KRegion(run), KRegionOp::Or);
            }
            order += steps.count;
            continue;
        }
        for (int64_t step = steps.first; step < steps.last; ++step)
            (style.empty() || StyleIsOn(style, order + step) ? onPixels : offPixels)
                .push_back(LinePixel(a, b, step));
        // Adds the full length, not just the visible steps; otherwise the dashes would shift as
        // parts of the line get clipped.
        order += steps.count;
    }
    // The first line of a figure needs no merging with what is not there yet.
    auto add = [](KRegion& into, std::vector<POINT> pixels) {
        KRegion region = RegionFromPixels(std::move(pixels));
        into = into.IsEmpty() ? std::move(region) : KRegion::Combine(into, region, KRegionOp::Or);
    };
    add(on, std::move(onPixels));
    if (!offPixels.empty())
        add(off, std::move(offPixels));
}

// Gaps of a styled pen are painted in the background colour only in OPAQUE mode; otherwise they
// are left as they were. The null test comes first because the pen is read for its colour.
void PaintPen(KShapeCall& call, const KRegion& on, const KRegion& off) {
    if (call.nullPen)
        return;
    PaintSolid(call, on, call.State().pen->color);
    if (call.State().bkMode == OPAQUE)
        PaintSolid(call, off, call.State().bkColor);
}

// Collects the whole polyline before painting, so a line that crosses itself touches the shared
// pixels once for each colour rather than once for each segment.
void StrokeAndPaint(KShapeCall& call, const std::vector<POINT>& pts, bool closed) {
    KRegion on, off;
    StrokePixels(call, pts, closed, on, off);
    PaintPen(call, on, off);
}

// A closed figure: the pen's ring between outer and inner, and the brush inside.
void PaintFigure(KShapeCall& call, const KRegion& outer, const KRegion& inner) {
    // With no pen there is no ring to leave room for, so the brush takes the whole outer region.
    if (call.nullPen) {
        FillWithBrush(call, outer, call.State().brush.get());
        return;
    }
    FillWithBrush(call, inner, call.State().brush.get());
    // The ring is outer minus inner and the brush took only inner, so no pixel gets both pen and
    // brush. With an XOR-like raster operation an overlap would show.
    PaintSolid(call, KRegion::Combine(outer, inner, KRegionOp::Diff), call.State().pen->color);
}

// Outer and inner boxes of a pen drawn around a box; PS_INSIDEFRAME keeps the pen inside.
void FrameBoxes(const KShapeCall& call, const RECT& box, RECT& outer, RECT& inner) {
    // Inner is derived from outer, so the ring between them has the pen's width whether the pen
    // stays inside the box or reaches beyond it.
    outer = call.insideFrame ? box : PenOuterBox(box, call.penWidth);
    inner = ShrinkBox(outer, call.penWidth);
}

// Device y grows downwards, so it is negated: angles grow counter-clockwise as seen on the screen,
// and a point straight above the centre gives pi/2. The result lies between -pi and pi.
double AngleOf(double x, double y, double cx, double cy) {
    return std::atan2(-(y - cy), x - cx);
}

// Whether angle a lies on the arc from start going the DC's arc direction to end.
bool OnArc(double a, double start, double end, bool clockwise) {
    // Brings an angle into one turn from 0, since differences of two atan2 results can be
    // negative.
    auto norm = [](double v) {
        v = std::fmod(v, 2 * kPi);
        return v < 0 ? v + 2 * kPi : v;
    };
    // Measures both the arc's length and a's distance from start in the drawing direction, which
    // makes crossing the zero angle harmless. Counter-clockwise from 270 to 90 degrees the sweep
    // is 180: an angle of 0 is 90 along and on the arc, an angle of 180 is 270 along and off it.
    double sweep = clockwise ? norm(start - end) : norm(end - start);
    // Equal start and end angles mean the whole ellipse, not an empty arc.
    if (sweep == 0)
        sweep = 2 * kPi;
    const double at = clockwise ? norm(start - a) : norm(a - start);
    return at <= sweep;
}

// Keeps the pixels of region for which keep, called with their integer coordinates, is true. It
// visits every pixel, so the cost grows with the area; callers pass regions worked out under the
// call's limit.
KRegion FilterPixels(const KRegion& region, auto keep) {
    std::vector<POINT> pixels;
    for (const KBand& band : region.Bands())
        for (int32_t y = band.top; y < band.bottom; ++y)
            for (const KSpan& span : band.spans)
                for (int32_t x = span.left; x < span.right; ++x)
                    if (keep(double(x), double(y)))
                        pixels.push_back(POINT{x, y});
    return RegionFromPixels(std::move(pixels));
}

// Where the radial through p meets the ellipse inscribed in box.
POINT RadialPoint(const RECT& box, POINT p) {
    const double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
    const double a = (double(box.right) - box.left) / 2, b = (double(box.bottom) - box.top) / 2;
    const double dx = p.x - cx, dy = p.y - cy;
    // A point on the centre has no direction, and a box without width or height has no ellipse to
    // meet. The centre is returned, which also avoids a division by zero.
    if ((dx == 0 && dy == 0) || a <= 0 || b <= 0)
        return POINT{static_cast<LONG>(cx), static_cast<LONG>(cy)};
    // Scales the offset from the centre until it satisfies the ellipse equation, so p may lie
    // inside or outside. In a box of 100 by 50 at the origin, p = (150,25) is 100 right of the
    // centre; t is 1/2 and the result is (100,25).
    const double t = 1 / std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
    return POINT{static_cast<LONG>(std::lround(cx + t * dx)), static_cast<LONG>(std::lround(cy + t * dy))};
}

// The sides are computed in 64 bits because a box spanning much of the 32-bit plane is wider than
// an int can hold.
KRegion EllipseRegion(const RECT& box, KShapeLimit& limit) {
    return RoundBoxRegion(box, int64_t(box.right) - box.left, int64_t(box.bottom) - box.top, limit);
}

enum class KArcKind { Arc, Chord, Pie };

// The arc's pixels, the pie's sector and the chord's side are all decided at integer points, as the radial
// and secant lines run through them, so that the fill meets the pen lines that bound it.
BOOL DrawArcFigure(HDC hdc, KArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    KShapeCall call;
    if (!call.Begin(hdc))
        return FALSE;
    const RECT box = call.DeviceBox(l, t, r, b);
    const POINT ps = call.Device(xs, ys), pe = call.Device(xe, ye);
    const double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
    // The centre is cut to whole pixels, and angles are measured from it rather than from cx and
    // cy, because the pie's radial lines are drawn through this pixel. A centre at 50.5 becomes 50
    // for both.
    const POINT centre{LONG(cx), LONG(cy)};
    // The radials may be given by points anywhere; from here on only their crossings with the
    // ellipse count.
    const POINT a = RadialPoint(box, ps), e = RadialPoint(box, pe);
    auto angleAt = [&](double x, double y) { return AngleOf(x, y, centre.x, centre.y); };
    const double start = angleAt(a.x, a.y), end = angleAt(e.x, e.y);
    const bool clockwise = call.State().arcDirection == AD_CLOCKWISE;
    RECT outerBox, innerBox;
    FrameBoxes(call, box, outerBox, innerBox);
    const KRegion outer = EllipseRegion(outerBox, call.limit);
    const KRegion inner = EllipseRegion(innerBox, call.limit);
    auto onArc = [&](double x, double y) { return OnArc(angleAt(x, y), start, end, clockwise); };
    // The ring is the same as for a full ellipse, cut down to the pixels whose angle lies on the
    // arc. It is built even for a null pen; the tests further down keep it from being used then.
    KRegion pen = FilterPixels(KRegion::Combine(outer, inner, KRegionOp::Diff), onArc);
    if (kind != KArcKind::Arc) {
        KRegion fill;
        if (kind == KArcKind::Pie) {
            fill = FilterPixels(inner, onArc);
        } else if (a.x == e.x && a.y == e.y) {
            // A secant of no length has no sides to choose between, so this case must be taken out
            // before the test below.
            fill = inner; // the arc goes all the way round
        } else {
            // The side of the secant a-e on which the middle of the arc lies.
            auto side = [&](double x, double y) { return (e.x - a.x) * (y - a.y) - (e.y - a.y) * (x - a.x); };
            // Both angles lie between -pi and pi, so adding two turns keeps the fmod argument
            // positive. From 0 to pi/2 counter-clockwise the sweep is pi/2 and the middle pi/4;
            // clockwise the sweep is 3pi/2 and the middle -3pi/4, on the other side of the secant.
            double sweep = clockwise ? start - end : end - start;
            sweep = std::fmod(sweep + 4 * kPi, 2 * kPi);
            if (sweep == 0)
                sweep = 2 * kPi;
            const double middle = start + (clockwise ? -sweep : sweep) / 2;
            const double rx = (double(box.right) - box.left) / 2, ry = (double(box.bottom) - box.top) / 2;
            // Minus for y undoes the flip made in AngleOf, turning the angle back into device
            // coordinates.
            const double arcSide = side(cx + rx * std::cos(middle), cy - ry * std::sin(middle));
            fill = FilterPixels(inner, [&](double x, double y) {
                const double s = side(x, y);
                // Pixels exactly on the secant belong to the fill, so that without a pen the chord
                // reaches its edge; with a pen, those it draws are taken out again below.
                return s == 0 || (s > 0) == (arcSide > 0);
            });
        }
        // Runs from the arc's end back to its start, through the centre for a pie, closing the
        // outline the ring began.
        const std::vector<POINT> closing =
            kind == KArcKind::Pie ? std::vector<POINT>{e, centre, a} : std::vector<POINT>{e, a};
        KRegion on, off;
        StrokePixels(call, closing, false, on, off);
        pen = KRegion::Combine(pen, on, KRegionOp::Or);
        // The brush gives up the pixels the pen will paint, so the order of the two paints doesn't
        // matter and neither mixes with the other.
        if (!call.nullPen)
            fill = KRegion::Combine(fill, pen, KRegionOp::Diff);
        FillWithBrush(call, fill, call.State().brush.get());
    }
    if (!call.nullPen)
        PaintSolid(call, pen, call.State().pen->color);
    return TRUE;
}

// Expects three control points for each curve, the third being the end point. Start comes first in
// the result, and points that round to the same pixel as the one before are dropped; a curve that
// collapses to one pixel leaves a single point, for which StrokePixels draws nothing.
std::vector<POINT> FlattenBezier(POINT start, const POINT* controls, size_t segments) {
    std::vector<POINT> out{start};
    POINT p0 = start;
    for (size_t s = 0; s < segments; ++s) {
        const POINT p1 = controls[3 * s], p2 = controls[3 * s + 1], p3 = controls[3 * s + 2];
        // The path along the control points is at least as long as the curve, so it serves as an
        // upper estimate. One step is taken for two pixels of it: a length of 100 gives 50 steps,
        // while very short and very long curves are held to 2 and 4096.
        const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                              std::hypot(p3.x - p2.x, p3.y - p2.y);
        const int steps = std::clamp(static_cast<int>(length / 2), 2, 4096);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps, u = 1 - t;
            const double x =
                u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
            const double y =
                u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
            const POINT p{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
            if (p.x != out.back().x || p.y != out.back().y)
                out.push_back(p);
        }
        // The next curve starts from the exact end point, not from the last rounded sample.
        p0 = p3;
    }
    return out;
}

std::vector<POINT> DevicePoints(const KShapeCall& call, const POINT* points, size_t count) {
    std::vector<POINT> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = LogicalToDevice(call.State(), points[i]);
    return out;
}

} // namespace

// Writes the pixel directly, without the DC's raster operation, and returns the colour the bitmap
// holds afterwards. A pixel outside the visible region is left alone and gives CLR_INVALID.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    KShapeCall call;
    if (!call.Begin(hdc))
        return CLR_INVALID;
    const POINT p = call.Device(x, y);
    if (!call.target.visible.Contains(p.x, p.y))
        return CLR_INVALID;
    const KBitmap& bmp = *call.target.bmp;
    const uint32_t raw = EncodeColor(bmp, ResolveColor(call.State(), call.target, color));
    // Clipping is tested in device coordinates; the target's offset then leads to the place in the
    // bitmap. NoteDrawn below gets the device box, without the offset.
    WritePixel(bmp, p.x + call.target.offset.x, p.y + call.target.offset.y, raw);
    if (call.target.snapBits)
        SnapRowToScreen(bmp.Row(p.y + call.target.offset.y) + 3 * (p.x + call.target.offset.x), 1,
                        call.target.snapBits);
    NoteDrawn(call.target, RECT{p.x, p.y, p.x + 1, p.y + 1});
    // Read back after writing and snapping, because the stored colour can differ from the one
    // asked for when the bitmap can't hold it exactly.
    return ColorrefFromRgb(
        DecodePixel(bmp, ReadPixel(bmp, p.x + call.target.offset.x, p.y + call.target.offset.y)));
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

// Only visible pixels can be read: a clipped one gives CLR_INVALID even where the bitmap has data.
COLORREF GetPixel(HDC hdc, int x, int y) {
    KShapeCall call;
    if (!call.Begin(hdc))
        return CLR_INVALID;
    const POINT p = call.Device(x, y);
    if (!call.target.visible.Contains(p.x, p.y))
        return CLR_INVALID;
    const KBitmap& bmp = *call.target.bmp;
    return ColorrefFromRgb(
        DecodePixel(bmp, ReadPixel(bmp, p.x + call.target.offset.x, p.y + call.target.offset.y)));
}

BOOL LineTo(HDC hdc, int x, int y) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::LineTo(hdc, x, y);
    KShapeCall call;
    if (!call.Begin(hdc))
        return FALSE;
    // The position is stored in logical units and converted at each use, so a change of mapping
    // between two calls applies to the starting point as well.
    const POINT from = LogicalToDevice(call.State(), call.State().position);
    StrokeAndPaint(call, {from, call.Device(x, y)}, false);
    // Moved only after a successful Begin, and also when the pen is null. A one-pixel line leaves
    // out its end pixel, which the next LineTo starts with, so a chain of calls paints the joint
    // once.
    call.dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::Polyline(hdc, points, count);
    KShapeCall call;
    // Two points are the least that make a line. The current position is neither used nor changed.
    if (!points || count < 2 || !call.Begin(hdc))
        return FALSE;
    StrokeAndPaint(call, DevicePoints(call, points, static_cast<size_t>(count)), false);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
    KShapeCall call;
    if (!points || count == 0 || !call.Begin(hdc))
        return FALSE;
    // The current position becomes the first point, which is why a single given point is enough
    // here.
    std::vector<POINT> pts{LogicalToDevice(call.State(), call.State().position)};
    for (const POINT& p : DevicePoints(call, points, count))
        pts.push_back(p);
    StrokeAndPaint(call, pts, false);
    call.dc->state.position = points[count - 1];
    return TRUE;
}

BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) {
    KShapeCall call;
    // One start point plus three for each curve: 4, 7, 10 and so on. Seven points make (7 - 1) / 3
    // = 2 curves.
    if (!points || count < 4 || (count - 1) % 3 != 0 || !call.Begin(hdc))
        return FALSE;
    const std::vector<POINT> pts = DevicePoints(call, points, count);
    StrokeAndPaint(call, FlattenBezier(pts[0], pts.data() + 1, (count - 1) / 3), false);
    return TRUE;
}

BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) {
    KShapeCall call;
    // The start comes from the current position, so the count is a plain multiple of three. The
    // last end point becomes the new position.
    if (!points || count < 3 || count % 3 != 0 || !call.Begin(hdc))
        return FALSE;
    const std::vector<POINT> pts = DevicePoints(call, points, count);
    StrokeAndPaint(call,
                   FlattenBezier(LogicalToDevice(call.State(), call.State().position), pts.data(), count / 3),
                   false);
    call.dc->state.position = points[count - 1];
    return TRUE;
}

// The right and bottom edges lie outside; without a pen the figure is one pixel smaller still.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::Rectangle(hdc, left, top, right, bottom);
    KShapeCall call;
    if (!call.Begin(hdc))
        return FALSE;
    const RECT box = call.DeviceBox(left, top, right, bottom);
    if (call.nullPen) {
        // For a device box from 0 to 10, the brush covers 0 to 8 in each direction, 9 by 9 pixels.
        FillWithBrush(call, KRegion(RECT{box.left, box.top, box.right - 1, box.bottom - 1}),
                      call.State().brush.get());
        return TRUE;
    }
    RECT outer, inner;
    FrameBoxes(call, box, outer, inner);
    PaintFigure(call, KRegion(outer), KRegion(inner));
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    KShapeCall call;
    if (!call.Begin(hdc))
        return FALSE;
    const RECT box = call.DeviceBox(left, top, right, bottom);
    const int cw = LogicalWidthToDevice(call.State(), cornerWidth),
              ch = LogicalWidthToDevice(call.State(), cornerHeight);
    RECT outer, inner;
    FrameBoxes(call, box, outer, inner);
    // How much wider the pen makes the outer box. The corners grow by the same amount, and the
    // inner ones lose the pen's width on both sides, so both curves follow each other. A
    // PS_INSIDEFRAME pen of 3 has no growth: a corner of 20 stays 20 outside and becomes 14
    // inside.
    const int64_t grow = (int64_t(outer.right) - outer.left) - (int64_t(box.right) - box.left);
    PaintFigure(
        call, RoundBoxRegion(outer, cw + grow, ch + grow, call.limit),
        RoundBoxRegion(inner, cw + grow - 2 * call.penWidth, ch + grow - 2 * call.penWidth, call.limit));
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::Ellipse(hdc, left, top, right, bottom);
    KShapeCall call;
    if (!call.Begin(hdc))
        return FALSE;
    RECT outer, inner;
    FrameBoxes(call, call.DeviceBox(left, top, right, bottom), outer, inner);
    // Two full ellipses, one for each box; PaintFigure takes their difference as the outline.
    PaintFigure(call, EllipseRegion(outer, call.limit), EllipseRegion(inner, call.limit));
    return TRUE;
}

// Points holds the polygons one after another, with counts giving their sizes. Painting starts
// only after all of them have been collected, so a count below 2 returns FALSE with nothing drawn,
// even if earlier polygons were good.
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::PolyPolygon(hdc, points, counts, polygons);
    KShapeCall call;
    if (!points || !counts || polygons <= 0 || !call.Begin(hdc))
        return FALSE;
    std::vector<KPointF> fillPoints;
    std::vector<int> sizes;
    KRegion on, off;
    size_t first = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2)
            return FALSE;
        const std::vector<POINT> pts = DevicePoints(call, points + first, static_cast<size_t>(counts[i]));
        for (const POINT& p : pts)
            fillPoints.push_back({double(p.x), double(p.y)});
        sizes.push_back(counts[i]);
        if (!call.nullPen)
            StrokePixels(call, pts, true, on, off);
        first += static_cast<size_t>(counts[i]);
    }
    // All polygons go into one call, since the fill mode decides by how they overlap: under
    // ALTERNATE a polygon inside another cuts a hole.
    KRegion fill = PolygonRegion(fillPoints, sizes, call.State().polyFillMode, call.limit);
    // The null test must stand first, because PaintsLikeItsPen reads the pen.
    if (!call.nullPen && PaintsLikeItsPen(call, off)) {
        FillWithBrush(call, KRegion::Combine(fill, on, KRegionOp::Or), call.State().brush.get());
        return TRUE;
    }
    // The gaps of a styled pen are taken out too. In OPAQUE mode PaintPen gives them the
    // background colour; in TRANSPARENT mode neither brush nor pen touches them.
    if (!call.nullPen)
        fill = KRegion::Combine(fill, KRegion::Combine(on, off, KRegionOp::Or), KRegionOp::Diff);
    FillWithBrush(call, fill, call.State().brush.get());
    PaintPen(call, on, off);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    // Tested here as well as in PolyPolygon, so that a metafile records a Polygon and not a
    // PolyPolygon of one.
    if (IsMetaFileDC(hdc))
        return KMetaDc::Polygon(hdc, points, count);
    const INT counts[1] = {count};
    return PolyPolygon(hdc, points, counts, 1);
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::Arc(hdc, l, t, r, b, xs, ys, xe, ye);
    return DrawArcFigure(hdc, KArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::Chord(hdc, l, t, r, b, xs, ys, xe, ye);
    return DrawArcFigure(hdc, KArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::Pie(hdc, l, t, r, b, xs, ys, xe, ye);
    return DrawArcFigure(hdc, KArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}

// Fills by rows: a run is stretched left and right from a pixel taken off the stack, and the
// pixels above and below it are stacked in turn. Pixels touching only at a corner don't connect.
BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
    KShapeCall call;
    if (!call.Begin(hdc))
        return FALSE;
    const POINT seed = call.Device(x, y);
    const KTarget& t = call.target;
    if (!t.visible.Contains(seed.x, seed.y))
        return FALSE;
    const KBitmap& bmp = *t.bmp;
    // Encoded into the bitmap's own format once, so pixels compare as raw values without decoding.
    const uint32_t key = EncodeColor(bmp, ResolveColor(call.State(), t, color));
    const RECT box = t.visible.Box();
    auto fillable = [&](int32_t px, int32_t py) {
        if (!t.visible.Contains(px, py))
            return false;
        const uint32_t raw = ReadPixel(bmp, px + t.offset.x, py + t.offset.y);
        // FLOODFILLSURFACE spreads over pixels of the key colour; any other type spreads until it
        // meets that colour.
        return type == FLOODFILLSURFACE ? raw == key : raw != key;
    };
    if (!fillable(seed.x, seed.y))
        return FALSE;
    const int32_t w = box.right - box.left;
    // One byte for each pixel of the visible box, indexed by row. With left 10, top 20 and a width
    // of 100, pixel (12,21) is entry 102. Mark doesn't test its arguments, so callers must stay
    // inside the box.
    std::vector<uint8_t> seen(static_cast<size_t>(w) * (box.bottom - box.top), 0);
    auto mark = [&](int32_t px, int32_t py) -> uint8_t& {
        return seen[static_cast<size_t>(py - box.top) * w + (px - box.left)];
    };
    std::vector<POINT> stack{seed}, pixels;
    while (!stack.empty()) {
        const POINT p = stack.back();
        stack.pop_back();
        // The same pixel can be stacked by several neighbours or be covered by a run meanwhile,
        // and it was stacked without asking whether it is fillable; both are settled here.
        if (mark(p.x, p.y) || !fillable(p.x, p.y))
            continue;
        int32_t x0 = p.x, x1 = p.x;
        // The box test must come before mark, which would otherwise index outside the row.
        while (x0 - 1 >= box.left && !mark(x0 - 1, p.y) && fillable(x0 - 1, p.y))
            --x0;
        while (x1 + 1 < box.right && !mark(x1 + 1, p.y) && fillable(x1 + 1, p.y))
            ++x1;
        for (int32_t px = x0; px <= x1; ++px) {
            mark(px, p.y) = 1;
            pixels.push_back(POINT{px, p.y});
            for (int32_t ny : {p.y - 1, p.y + 1})
                if (ny >= box.top && ny < box.bottom && !mark(px, ny))
                    stack.push_back(POINT{px, ny});
        }
    }
    // Painted only once the search is over: fillable reads the bitmap, so painting along the way
    // would change its answers.
    FillWithBrush(call, RegionFromPixels(std::move(pixels)), call.State().brush.get());
    return TRUE;
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) {
    return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER);
}

// ---- Rectangles and regions painted with brushes ----

namespace {

// With logical set, the region is moved to the device origin in MM_TEXT; PaintRect and FrameRect
// pass false because theirs is already in device coordinates. The caller chooses the raster
// operation. A BS_NULL brush or one that can't be realised counts as success with nothing painted,
// while a missing DC, brush or target fails.
BOOL PaintRegionWith(HDC hdc, const KRegion& logicalRegion, const KBrushObject* brush, bool logical,
                     uint8_t rop) {
    KDC* dc = FindDC(hdc);
    KTarget target;
    if (!dc || !brush || !AcquireTarget(*dc, target))
        return FALSE;
    // Works on a copy, since the region passed in may belong to a region object that must not
    // move.
    KRegion area = logicalRegion;
    if (logical && dc->state.mapMode == MM_TEXT) {
        const POINT o = LogicalToDevice(dc->state, POINT{0, 0});
        area.Offset(o.x, o.y);
    }
    if (brush->style == BS_NULL)
        return TRUE;
    KPatternRows pattern;
    if (!RealizeBrush(dc->state, target, *brush, pattern))
        return TRUE;
    RasterArea(target, area, rop, &pattern, nullptr);
    return TRUE;
}

BOOL PaintRect(HDC hdc, const RECT& r, HBRUSH handle, uint8_t rop) {
    KDC* dc = FindDC(hdc);
    auto brush = FindObjectOf<KBrushObject>(handle, OBJ_BRUSH);
    if (!dc || !brush)
        return FALSE;
    const RECT device = LogicalRectToDevice(dc->state, r);
    return PaintRegionWith(hdc, KRegion(device), brush.get(), false, rop);
}

} // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    // An empty or inverted rectangle succeeds without painting, before the DC and brush are looked
    // at; only a null pointer fails.
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return rect ? TRUE : FALSE;
    // A fixed raster operation is passed, so the DC's own setting has no effect here, unlike in
    // PaintRgn.
    return PaintRect(hdc, *rect, brush, 0xF0);
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return rect ? TRUE : FALSE;
    const RECT& r = *rect;
    KRegion frame(r);
    // Takes away the rectangle one unit smaller on each side. For 0 to 10 both ways that leaves
    // 100 - 64 = 36 pixels, with each corner painted once.
    frame = KRegion::Combine(frame, KRegion(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}),
                             KRegionOp::Diff);
    KDC* dc = FindDC(hdc);
    auto object = FindObjectOf<KBrushObject>(brush, OBJ_BRUSH);
    if (!dc || !object)
        return FALSE;
    const POINT o = LogicalToDevice(dc->state, POINT{0, 0});
    frame.Offset(o.x, o.y);
    return PaintRegionWith(hdc, frame, object.get(), false, 0xF0);
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect)
        return FALSE;
    KDC* dc = FindDC(hdc);
    KTarget target;
    if (!dc || !AcquireTarget(*dc, target))
        return FALSE;
    // Inverting needs no brush, so no pattern is passed.
    RasterArea(target, KRegion(LogicalRectToDevice(dc->state, *rect)), 0x55, nullptr, nullptr);
    return TRUE;
}

// Uses the brush given by handle, not the one selected into the DC, and a fixed raster operation.
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    auto r = FindObjectOf<KRegionObject>(region, OBJ_REGION);
    auto b = FindObjectOf<KBrushObject>(brush, OBJ_BRUSH);
    if (!r || !b)
        return FALSE;
    return PaintRegionWith(hdc, r->region, b.get(), true, 0xF0);
}

BOOL PaintRgn(HDC hdc, HRGN region) {
    KDC* dc = FindDC(hdc);
    auto r = FindObjectOf<KRegionObject>(region, OBJ_REGION);
    if (!dc || !r)
        return FALSE;
    // The counterpart of FillRgn that takes both brush and raster operation from the DC. Without a
    // selected brush PaintRegionWith returns FALSE.
    return PaintRegionWith(hdc, r->region, dc->state.brush.get(), true, Rop3FromRop2(dc->state.rop2));
}

BOOL InvertRgn(HDC hdc, HRGN region) {
    KDC* dc = FindDC(hdc);
    auto r = FindObjectOf<KRegionObject>(region, OBJ_REGION);
    KTarget target;
    if (!dc || !r || !AcquireTarget(*dc, target))
        return FALSE;
    // Copied before it is moved, so the program's region object keeps its place.
    KRegion area = r->region;
    const POINT o = LogicalToDevice(dc->state, POINT{0, 0});
    area.Offset(o.x, o.y);
    RasterArea(target, area, 0x55, nullptr, nullptr);
    return TRUE;
}

// The frame is the region minus the region shrunk by width and height on every side.
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    auto r = FindObjectOf<KRegionObject>(region, OBJ_REGION);
    auto b = FindObjectOf<KBrushObject>(brush, OBJ_BRUSH);
    // Negative sizes are refused; the loops below would not run at all for them.
    if (!r || !b || width < 0 || height < 0)
        return FALSE;
    KRegion inner = r->region;
    // A pixel stays in inner only if it is in every shifted copy. For a 10 by 10 square with width
    // and height 2, the shifts -2, 0 and 2 leave 6 by 6, so the frame has 64 pixels. A step of at
    // least 1 lets a width of 0 run once instead of forever.
    for (int dx = -width; dx <= width; dx += std::max(width, 1)) {
        for (int dy = -height; dy <= height; dy += std::max(height, 1)) {
            KRegion moved = r->region;
            moved.Offset(dx, dy);
            inner = KRegion::Combine(inner, moved, KRegionOp::And);
        }
    }
    return PaintRegionWith(hdc, KRegion::Combine(r->region, inner, KRegionOp::Diff), b.get(), true, 0xF0);
}
