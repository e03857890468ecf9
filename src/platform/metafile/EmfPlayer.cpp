// The enhanced metafile player. The picture's own page mapping and world transform are kept here, not in
// the DC: every coordinate is taken through them and the placement onto the DC's logical space, and the DC
// receives the result, so the caller's mapping is left alone and rotated pictures still draw.
#include "platform/metafile/EmfGeometry.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/metafile/MetaBytes.h"
#include "platform/metafile/MetaShared.h"
#include "platform/metafile/MetaStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The picture's mapping from its logical units to the reference device.
struct KEmfPage {
    int mapMode = MM_TEXT;
    KPointF windowOrg, viewportOrg;
    // SetExtent and ScaleExtent drop zero values, because PageTransform divides by windowExt
    // without a test of its own.
    KPointF windowExt{1, 1}, viewportExt{1, 1};
    KAffine world;
    // Mapped when a line is drawn from it, so a transform set between the move and the line
    // applies to the starting point too.
    KPointF position; // logical units
    int arcDirection = AD_COUNTERCLOCKWISE;
};

// The points are mapped when they are added, so a later change of transform does not move a
// recorded figure. Once closed, a figure takes no more lines: ContinueFigure opens a new one.
struct KEmfFigure {
    std::vector<POINT> points; // DC logical units
    bool closed = false;
};

// A path being recorded, or one ended and waiting to be filled, stroked or made the clip.
struct KEmfPath {
    bool recording = false;
    std::vector<KEmfFigure> figures;
    // Leaves recording as it is; records that start or abort a path set the flag themselves.
    void Clear() { figures.clear(); }
};

// Holds what lasts from one record to the next. KEmfCall, by contrast, is built anew for each
// record and refers to this.
struct KEmfPlay : KMetaPlay {
    KAffine placement; // reference device pixels to the DC's logical units
    // 96 dots per inch until PlacementFor computes the figure from the header. A record played on
    // its own, without a session, keeps this default.
    KPointF pixelsPerMm{96 / 25.4, 96 / 25.4};
    KEmfPage page;
    // One entry for each SaveDC that succeeded, so that this stack and the DC's own levels rise
    // and fall together.
    std::vector<KEmfPage> savedPages;
    KEmfPath path;
};

using KEmfSession = KMetaSession<KEmfPlay>;

// Logical units per millimetre of the fixed mapping modes.
double UnitsPerMm(int mapMode) {
    switch (mapMode) {
    case MM_LOMETRIC:
        return 10;
    case MM_HIMETRIC:
        return 100;
    case MM_LOENGLISH:
        return 100 / 25.4;
    case MM_HIENGLISH:
        return 1000 / 25.4;
    case MM_TWIPS:
        return 1440 / 25.4;
    default:
        // 0 tells PageTransform that the mode has no fixed physical size.
        return 0;
    }
}

// Gives reference device pixels for logical units. In the fixed modes y grows upwards, hence the
// negative sy. MM_LOMETRIC at 96 dots per inch gives 3.78 / 10 = 0.378 pixels a unit, so 100
// units, which are 10 mm, cover about 38 pixels.
KAffine PageTransform(const KEmfPage& page, KPointF pixelsPerMm) {
    double sx = 1, sy = 1;
    const double perMm = UnitsPerMm(page.mapMode);
    if (perMm > 0) {
        sx = pixelsPerMm.x / perMm;
        sy = -pixelsPerMm.y / perMm;
    } else if (page.mapMode == MM_ISOTROPIC || page.mapMode == MM_ANISOTROPIC) {
        sx = page.viewportExt.x / page.windowExt.x;
        sy = page.viewportExt.y / page.windowExt.y;
        // Both axes take the smaller scale, and each keeps its own sign: 2 and -3 become 2 and -2.
        if (page.mapMode == MM_ISOTROPIC) {
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
    }
    // The offsets place windowOrg exactly on viewportOrg. With windowOrg.x 100, viewportOrg.x 10
    // and sx 2, dx is 10 - 200 = -190, and 100 * 2 - 190 = 10.
    return KAffine::ScaleMove(sx, sy, page.viewportOrg.x - page.windowOrg.x * sx,
                              page.viewportOrg.y - page.windowOrg.y * sy);
}

// The working context of a single record. params is a cursor, so handlers must read fields in the
// order the record stores them, including those they have no use for. A short read shows in
// params.Ok() and a bad index or offset in broken; PlayRecord turns either into a failure.
struct KEmfCall {
    HDC hdc;
    HANDLETABLE* table;
    UINT objects;
    KEmfPlay& play;
    const uint8_t* record; // the whole record, for the offsets some records give
    size_t size;
    KByteReader params;
    bool broken = false;

    // World first, then page, then placement; the order matters, since these steps do not commute.
    // It is computed afresh on each call, so a mapping record takes effect at once with no cache
    // to invalidate.
    KAffine Transform() const {
        return play.page.world.Then(PageTransform(play.page, play.pixelsPerMm)).Then(play.placement);
    }
    POINT Map(KPointF p) const { return Transform().MapToPoint(p); }
    POINT Map(POINT p) const { return Transform().MapToPoint(p); }
    std::vector<POINT> MapAll(const std::vector<KPointF>& points) const {
        // Computed once for the whole list, as the mapping cannot change within it.
        const KAffine t = Transform();
        std::vector<POINT> out;
        out.reserve(points.size());
        for (const KPointF& p : points)
            out.push_back(t.MapToPoint(p));
        return out;
    }
    // Widths of 0 or less pass through unscaled. Others stay at 1 or more, so a thin pen does not
    // shrink to nothing: width 3 at scale 0.1 rounds to 0 and is raised to 1. The upper limit
    // keeps the rounded value well inside an int.
    int MapWidth(int width) const {
        return width <= 0 ? width
                          : std::max(1, static_cast<int>(std::lround(
                                            std::min(width * Transform().LengthScale(), double(1 << 20)))));
    }

    HGDIOBJ& Slot(uint32_t index) { return table->objectHandle[index]; }
    // Fails as well when a read ran past the record, so a create handler that reads its fields
    // first needs only this test before it builds an object.
    bool ValidNewIndex(uint32_t index) {
        // Index 0 stands for the metafile itself and is never an object.
        if (index == 0 || index >= objects)
            broken = true;
        return !broken && params.Ok();
    }
    // Takes ownership of object: it goes into the table or, when the index is refused, is deleted
    // here. An object already in the slot is deleted before it is replaced. The fallback fills the
    // slot when creation failed, so a later select of that index still finds something and the
    // picture goes on.
    void Store(uint32_t index, HGDIOBJ object, HGDIOBJ fallback) {
        if (!ValidNewIndex(index)) {
            if (object)
                DeleteObject(object);
            return;
        }
        if (Slot(index))
            DeleteObject(Slot(index));
        Slot(index) = object ? object : fallback;
    }
    HGDIOBJ Object(uint32_t index) {
        // The top bit marks a stock object and the other bits are its number, so 0x80000007 asks
        // for stock object 7, the black pen. The table plays no part in this.
        if (index & ENHMETA_STOCK_OBJECT) {
            HGDIOBJ stock = GetStockObject(static_cast<int>(index & ~ENHMETA_STOCK_OBJECT));
            broken = broken || !stock;
            return stock;
        }
        // Selecting a slot that was never filled, or was emptied by a delete, breaks the record
        // just as an index outside the table does.
        if (index == 0 || index >= objects || !Slot(index)) {
            broken = true;
            return HGDIOBJ();
        }
        return Slot(index);
    }
    RECT Rect() {
        RECT r;
        r.left = params.S32();
        r.top = params.S32();
        r.right = params.S32();
        r.bottom = params.S32();
        return r;
    }
    POINT Point() {
        POINT p;
        p.x = params.S32();
        p.y = params.S32();
        return p;
    }
    // count points of 32-bit or 16-bit coordinates, in logical units.
    std::vector<KPointF> Points(size_t count, bool shorts) {
        std::vector<KPointF> points;
        // The span is obtained before the vector is sized, so a count larger than the record can
        // hold ends here with an empty list and not in a huge allocation.
        const uint8_t* p = params.Span(count, shorts ? 4 : 8);
        if (!p)
            return points;
        KByteReader r(p, count * (shorts ? 4 : 8));
        points.resize(count);
        for (KPointF& pt : points) {
            pt.x = shorts ? r.S16() : r.S32();
            pt.y = shorts ? r.S16() : r.S32();
        }
        return points;
    }
    // A part of the record given by an offset from its start and a length; null when it lies outside.
    const uint8_t* Part(uint32_t offset, uint32_t bytes) {
        // Testing offset first makes size - offset valid, and no sum is formed that could wrap:
        // offset 16 with length 0xFFFFFFF8 would add up to 8 in 32 bits and seem to fit.
        if (offset > size || bytes > size - offset) {
            broken = true;
            return nullptr;
        }
        return record + offset;
    }
};

// ---- Paths ----

void AddFigure(KEmfCall& c, std::vector<POINT> points, bool closed) {
    if (!points.empty())
        c.play.path.figures.push_back(KEmfFigure{std::move(points), closed});
}

// Lines that continue from the current position join the open figure, or start one there.
void ContinueFigure(KEmfCall& c, const std::vector<POINT>& points) {
    std::vector<KEmfFigure>& figures = c.play.path.figures;
    // A closed figure may come from EMR_CLOSEFIGURE or from a polygon drawn into the path. In both
    // cases the new lines must not be attached to it.
    if (figures.empty() || figures.back().closed)
        figures.push_back(KEmfFigure{{c.Map(c.play.page.position)}, false});
    figures.back().points.insert(figures.back().points.end(), points.begin(), points.end());
}

// The figures go out in one PolyPolygon call so that the DC's fill mode sees them together: under
// ALTERNATE, a figure inside another leaves a hole. PolyPolygon would also outline them, so the
// null pen is selected for the call and the earlier pen put back.
void FillFigures(HDC hdc, const std::vector<KEmfFigure>& figures) {
    std::vector<POINT> points;
    std::vector<INT> counts;
    for (const KEmfFigure& f : figures) {
        points.insert(points.end(), f.points.begin(), f.points.end());
        counts.push_back(static_cast<INT>(f.points.size()));
    }
    if (counts.empty())
        return;
    HGDIOBJ pen = SelectObject(hdc, GetStockObject(NULL_PEN));
    PolyPolygon(hdc, points.data(), counts.data(), static_cast<int>(counts.size()));
    SelectObject(hdc, pen);
}

void StrokeFigures(HDC hdc, const std::vector<KEmfFigure>& figures) {
    for (const KEmfFigure& f : figures) {
        // Polyline does not join the last point to the first, so a closed triangle is sent as four
        // points. The copy leaves the path itself unchanged.
        std::vector<POINT> points = f.points;
        if (f.closed && points.size() > 1)
            points.push_back(points.front());
        Polyline(hdc, points.data(), static_cast<int>(points.size()));
    }
}

// The figures come by value because LPtoDP rewrites the points in place, and clip regions are
// measured in device units. The caller owns the region returned.
HRGN PathRegion(HDC hdc, std::vector<KEmfFigure> figures) {
    std::vector<POINT> points;
    std::vector<INT> counts;
    for (KEmfFigure& f : figures) {
        LPtoDP(hdc, f.points.data(), static_cast<int>(f.points.size()));
        points.insert(points.end(), f.points.begin(), f.points.end());
        counts.push_back(static_cast<INT>(f.points.size()));
    }
    return CreatePolyPolygonRgn(points.data(), counts.data(), static_cast<int>(counts.size()),
                                GetPolyFillMode(hdc));
}

void SelectClipPath(KEmfCall& c, int mode) {
    HRGN region = PathRegion(c.hdc, c.play.path.figures);
    ExtSelectClipRgn(c.hdc, region, mode);
    DeleteObject(region);
    // Modes such as RGN_OR and RGN_COPY can widen the clip, so the meta region is applied again
    // after the change.
    c.play.metaRegion->Limit(c.hdc);
}

// As with the other functions that play a group of records, true means that the type belongs to
// this group, not that it succeeded. Failures travel in c.params and c.broken.
bool PlayPathRecord(KEmfCall& c, uint32_t type) {
    KEmfPath& path = c.play.path;
    switch (type) {
    case EMR_BEGINPATH:
        path.Clear();
        path.recording = true;
        return true;
    case EMR_ENDPATH:
        // The figures stay, as the fill, stroke or clip record that uses them comes after the end
        // of recording.
        path.recording = false;
        return true;
    case EMR_ABORTPATH:
        path.Clear();
        path.recording = false;
        return true;
    case EMR_CLOSEFIGURE:
        if (!path.figures.empty())
            path.figures.back().closed = true;
        return true;
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH:
        // Fill comes before stroke, so the outline lies on top of the interior. The path is used
        // up afterwards, whichever of the three records it was.
        if (type != EMR_STROKEPATH)
            FillFigures(c.hdc, path.figures);
        if (type != EMR_FILLPATH)
            StrokeFigures(c.hdc, path.figures);
        path.Clear();
        return true;
    case EMR_SELECTCLIPPATH: {
        const int mode = c.params.S32();
        // A short record must not change the clip with a mode that was not really read.
        if (c.params.Ok())
            SelectClipPath(c, mode);
        path.Clear();
        return true;
    }
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH:
        // Figures are flat already; widening is left out, so a widened path strokes as a thin one.
        return true;
    default:
        return false;
    }
}

// ---- Drawing, into the path while one is recorded ----

void DrawPolyline(KEmfCall& c, std::vector<POINT> points) {
    // The points are already in the DC's logical units. While a path is recorded nothing reaches
    // the DC, and the figure stays open so that following lines can join it.
    if (c.play.path.recording)
        AddFigure(c, std::move(points), false);
    else
        Polyline(c.hdc, points.data(), static_cast<int>(points.size()));
}

void DrawPolygon(KEmfCall& c, std::vector<POINT> points) {
    // Recorded as closed, so a stroke returns to the first point, as Polygon does by itself.
    if (c.play.path.recording)
        AddFigure(c, std::move(points), true);
    else
        Polygon(c.hdc, points.data(), static_cast<int>(points.size()));
}

// A box shape: GDI draws it when the transform keeps boxes upright, else its outline is a polygon.
void DrawBox(KEmfCall& c, const RECT& box, BOOL (*draw)(HDC, int, int, int, int),
             std::vector<KPointF> (*outline)(const RECT&)) {
    // Two opposite corners describe a box only while its sides stay parallel to the axes. The
    // outline is built in logical units first and mapped afterwards, which lets it turn with the
    // transform.
    if (c.play.path.recording || !c.Transform().AxisAligned()) {
        DrawPolygon(c, c.MapAll(outline(box)));
        return;
    }
    const POINT a = c.Map(POINT{box.left, box.top}), b = c.Map(POINT{box.right, box.bottom});
    draw(c.hdc, a.x, a.y, b.x, b.y);
}

// The corners go round the box, since polygon calls join neighbours; a row-by-row order would give
// a crossed shape. ClipRectRecord relies on this as well.
std::vector<KPointF> BoxCorners(const RECT& r) {
    return {{double(r.left), double(r.top)},
            {double(r.right), double(r.top)},
            {double(r.right), double(r.bottom)},
            {double(r.left), double(r.bottom)}};
}

// Lines from the current position: part of the open figure in a path, else drawn from there.
void ContinueOrDraw(KEmfCall& c, const std::vector<POINT>& points) {
    // Does not move the current position: DrawArc and DrawPoly do so after the call, because they
    // still have the end point in logical units.
    if (c.play.path.recording) {
        ContinueFigure(c, points);
        return;
    }
    std::vector<POINT> line{c.Map(c.play.page.position)};
    line.insert(line.end(), points.begin(), points.end());
    Polyline(c.hdc, line.data(), static_cast<int>(line.size()));
}

enum class KArcShape { Arc, ArcTo, Chord, Pie };

void DrawArc(KEmfCall& c, KArcShape shape, const RECT& box, POINT start, POINT end) {
    // The direction as GDI must be told it: a mirroring transform makes a clockwise arc run the
    // other way. ArcPoints below gets the picture's own direction instead, because its points are
    // mirrored when they are mapped.
    const bool clockwise = (c.play.page.arcDirection == AD_CLOCKWISE) != c.Transform().Mirrors();
    std::vector<KPointF> arc = ArcPoints(box, start, end, c.play.page.arcDirection == AD_CLOCKWISE);
    // Flattened under every transform, because the arc has to join a line from the current
    // position to its first point. The position then moves to the arc's end.
    if (shape == KArcShape::ArcTo) {
        ContinueOrDraw(c, c.MapAll(arc));
        c.play.page.position = arc.back();
        return;
    }
    if (c.play.path.recording || !c.Transform().AxisAligned()) {
        // The centre goes last, so closing the polygon draws both straight sides of the pie. A
        // chord needs no extra point: closing the arc is the chord.
        if (shape == KArcShape::Pie)
            arc.push_back({(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0});
        if (shape == KArcShape::Arc)
            DrawPolyline(c, c.MapAll(arc));
        else
            DrawPolygon(c, c.MapAll(arc));
        return;
    }
    const POINT a = c.Map(POINT{box.left, box.top}), b = c.Map(POINT{box.right, box.bottom});
    const POINT s = c.Map(start), e = c.Map(end);
    // The direction belongs to the DC, so the earlier value is put back after the call.
    const int previous = SetArcDirection(c.hdc, clockwise ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE);
    auto draw = shape == KArcShape::Arc ? Arc : shape == KArcShape::Chord ? Chord : Pie;
    draw(c.hdc, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
    SetArcDirection(c.hdc, previous);
}

// ---- Shapes ----

enum class KPolyKind { Line, Gon, Bezier, LineTo, BezierTo };

// Takes points in logical units and works in two stages: curves are flattened first, then
// everything is mapped and sent on as lines or a polygon. The kinds ending in To begin at the
// current position and move it to their last point.
void DrawPoly(KEmfCall& c, KPolyKind kind, const std::vector<KPointF>& points) {
    if (points.empty())
        return;
    std::vector<KPointF> flat;
    const bool fromPosition = kind == KPolyKind::LineTo || kind == KPolyKind::BezierTo;
    if (kind == KPolyKind::Bezier || kind == KPolyKind::BezierTo) {
        KPointF last = fromPosition ? c.play.page.position : points[0];
        if (!fromPosition)
            flat.push_back(last);
        // Bezier needs one starting point and then three for each segment; BezierTo starts from
        // the position and needs only the threes. A Bezier with 7 points runs i = 1 and 4; an
        // eighth point would be ignored, since 7 + 3 > 8.
        for (size_t i = fromPosition ? 0 : 1; i + 3 <= points.size(); i += 3) {
            AppendBezier(last, points[i], points[i + 1], points[i + 2], flat);
            last = points[i + 2];
        }
    } else {
        flat = points;
    }
    if (fromPosition) {
        ContinueOrDraw(c, c.MapAll(flat));
        // A BezierTo with fewer than three points yields no curve. The position then stays, and
        // back() is not called on an empty vector.
        if (!flat.empty())
            c.play.page.position = flat.back();
    } else if (kind == KPolyKind::Gon) {
        DrawPolygon(c, c.MapAll(flat));
    } else {
        DrawPolyline(c, c.MapAll(flat));
    }
}

// EMR_POLYLINE and the like: the bounds, the count and the points.
void PolyRecord(KEmfCall& c, KPolyKind kind, bool shorts) {
    // The bounds are read only to move the cursor past them.
    c.Rect();
    const uint32_t count = c.params.U32();
    const std::vector<KPointF> points = c.Points(count, shorts);
    if (c.params.Ok())
        DrawPoly(c, kind, points);
}

// EMR_POLYPOLYLINE and EMR_POLYPOLYGON: the bounds, the figure and point counts, each figure's count,
// then all points.
void PolyPolyRecord(KEmfCall& c, bool polygon, bool shorts) {
    c.Rect();
    const uint32_t figures = c.params.U32(), total = c.params.U32();
    const uint8_t* countBytes = c.params.Span(figures, 4);
    const std::vector<KPointF> points = c.Points(total, shorts);
    // countBytes and points can be relied on only once the reads have succeeded, so this test
    // precedes the loop.
    if (!c.params.Ok() || figures == 0)
        return;
    size_t at = 0;
    for (uint32_t i = 0; i < figures; ++i) {
        uint32_t n;
        std::memcpy(&n, countBytes + 4 * size_t(i), 4);
        // at does not pass points.size(), so the subtraction cannot wrap even if the counts add up
        // to more than 32 bits hold. Polylines before the bad count have already been drawn by
        // then.
        if (n > points.size() - at) {
            c.broken = true;
            return;
        }
        std::vector<KPointF> figure(points.begin() + at, points.begin() + at + n);
        at += n;
        // Polylines can be drawn one at a time. Polygons are drawn singly only into a path, which
        // keeps them as separate figures and fills them together later.
        if (!polygon)
            DrawPoly(c, KPolyKind::Line, figure);
        else if (c.play.path.recording)
            DrawPolygon(c, c.MapAll(figure));
    }
    // A single call lets the fill mode act across all the polygons. Points beyond the sum of the
    // counts are left out by ending at begin() + at.
    if (polygon && !c.play.path.recording) {
        std::vector<INT> counts(figures);
        std::memcpy(counts.data(), countBytes, 4 * size_t(figures));
        const std::vector<POINT> mapped = c.MapAll(std::vector<KPointF>(points.begin(), points.begin() + at));
        PolyPolygon(c.hdc, mapped.data(), counts.data(), static_cast<int>(figures));
    }
}

void AngleArcRecord(KEmfCall& c) {
    const POINT centre = c.Point();
    const uint32_t radius = c.params.U32();
    const double start = c.params.F32(), sweep = c.params.F32();
    // Not-a-number or infinite angles are skipped without breaking the picture; they would
    // otherwise reach the step count's conversion to int.
    if (!c.params.Ok() || !std::isfinite(start) || !std::isfinite(sweep))
        return;
    constexpr double kDegree = 3.14159265358979323846 / 180;
    const double r = std::min<double>(radius, 1 << 26);
    // Five degrees a step; a sweep of many turns is drawn with the most steps (the turns cover each other).
    const int steps = static_cast<int>(std::clamp(std::abs(sweep) / 5, 2.0, 720.0));
    std::vector<KPointF> points;
    for (int i = 0; i <= steps; ++i) {
        const double a = (start + sweep * i / steps) * kDegree;
        points.push_back({centre.x + r * std::cos(a), centre.y - r * std::sin(a)});
    }
    // Being drawn as LineTo, the arc is joined to the current position by a straight line, and the
    // position ends at its last point.
    DrawPoly(c, KPolyKind::LineTo, points);
}

bool PlayShapeRecord(KEmfCall& c, uint32_t type) {
    switch (type) {
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
        PolyRecord(c, KPolyKind::Line, type == EMR_POLYLINE16);
        return true;
    case EMR_POLYGON:
    case EMR_POLYGON16:
        PolyRecord(c, KPolyKind::Gon, type == EMR_POLYGON16);
        return true;
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
        PolyRecord(c, KPolyKind::Bezier, type == EMR_POLYBEZIER16);
        return true;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
        PolyRecord(c, KPolyKind::LineTo, type == EMR_POLYLINETO16);
        return true;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
        PolyRecord(c, KPolyKind::BezierTo, type == EMR_POLYBEZIERTO16);
        return true;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
        PolyPolyRecord(c, false, type == EMR_POLYPOLYLINE16);
        return true;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16:
        PolyPolyRecord(c, true, type == EMR_POLYPOLYGON16);
        return true;
    case EMR_LINETO: {
        const POINT p = c.Point();
        if (c.params.Ok())
            DrawPoly(c, KPolyKind::LineTo, {KPointF{double(p.x), double(p.y)}});
        return true;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
        const RECT box = c.Rect();
        if (c.params.Ok())
            DrawBox(c, box, type == EMR_RECTANGLE ? Rectangle : Ellipse,
                    type == EMR_RECTANGLE ? BoxCorners : EllipsePoints);
        return true;
    }
    case EMR_ROUNDRECT: {
        const RECT box = c.Rect();
        const POINT corner = c.Point();
        if (!c.params.Ok())
            return true;
        if (c.play.path.recording || !c.Transform().AxisAligned()) {
            DrawPolygon(c, c.MapAll(RoundRectPoints(box, corner.x, corner.y)));
            return true;
        }
        const POINT a = c.Map(POINT{box.left, box.top}), b = c.Map(POINT{box.right, box.bottom});
        // A corner size is a length, so the mapped origin is taken off to cancel the offset, and
        // abs covers flipped axes. With scale 2 and offset 50, a width of 10 maps to 70, and 70 -
        // 50 = 20.
        const POINT size = c.Map(KPointF{0, 0}), far = c.Map(POINT{corner.x, corner.y});
        RoundRect(c.hdc, a.x, a.y, b.x, b.y, std::abs(far.x - size.x), std::abs(far.y - size.y));
        return true;
    }
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
        const RECT box = c.Rect();
        const POINT start = c.Point(), end = c.Point();
        const KArcShape shape = type == EMR_ARC     ? KArcShape::Arc
                                : type == EMR_ARCTO ? KArcShape::ArcTo
                                : type == EMR_CHORD ? KArcShape::Chord
                                                    : KArcShape::Pie;
        if (c.params.Ok())
            DrawArc(c, shape, box, start, end);
        return true;
    }
    case EMR_ANGLEARC:
        AngleArcRecord(c);
        return true;
    case EMR_SETPIXELV: {
        const POINT p = c.Point();
        const COLORREF color = c.params.U32();
        const POINT d = c.Map(p);
        if (c.params.Ok())
            SetPixelV(c.hdc, d.x, d.y, color);
        return true;
    }
    case EMR_EXTFLOODFILL: {
        const POINT p = c.Point();
        const COLORREF color = c.params.U32();
        const UINT mode = c.params.U32();
        const POINT d = c.Map(p);
        if (c.params.Ok())
            ExtFloodFill(c.hdc, d.x, d.y, color, mode);
        return true;
    }
    default:
        return false;
    }
}

// ---- State ----

void SaveState(KEmfCall& c) {
    // The page is pushed only if the DC was saved; otherwise a later restore would pair a page
    // with the wrong DC level.
    if (SaveDC(c.hdc))
        c.play.savedPages.push_back(c.play.page);
}

// A picture restores only states it saved itself, never the caller's.
void RestoreState(KEmfCall& c) {
    const int which = c.params.S32();
    const int saves = static_cast<int>(c.play.savedPages.size());
    // Only relative levels are taken, from -1 down to the number of own saves. Other values are
    // ignored and do not break the record.
    if (!c.params.Ok() || which >= 0 || -which > saves)
        return;
    // Counts the picture's own saves from 1. With three saves, -1 gives 3, the newest, and -3
    // gives 1. The DC is restored to the absolute level baseLevel + own.
    const int own = saves + which + 1;
    if (!RestoreDC(c.hdc, c.play.baseLevel + own))
        return;
    c.play.page = c.play.savedPages[own - 1];
    // Restoring a level uses up that save and the newer ones, so the same entries go from this
    // stack.
    c.play.savedPages.resize(own - 1);
}

void ModifyWorld(KEmfCall& c) {
    XFORM x;
    x.eM11 = c.params.F32();
    x.eM12 = c.params.F32();
    x.eM21 = c.params.F32();
    x.eM22 = c.params.F32();
    x.eDx = c.params.F32();
    x.eDy = c.params.F32();
    const uint32_t mode = c.params.U32();
    const KAffine m = KAffine::From(x);
    KAffine& world = c.play.page.world;
    // Worked out apart from the current transform, so a short record or a refused matrix leaves
    // the world as it was.
    KAffine next = world;
    switch (mode) {
    case MWT_IDENTITY:
        next = KAffine();
        break;
    case MWT_LEFTMULTIPLY:
        // Left means that the new matrix acts before the existing one. With a world that doubles
        // and a matrix that moves by 10, left gives 2(x + 10) and right gives 2x + 10.
        next = m.Then(world);
        break;
    case MWT_RIGHTMULTIPLY:
        next = world.Then(m);
        break;
    case MWT_SET:
        next = m;
        break;
    default:
        return;
    }
    // A transform that folds the page onto a line is refused, as GDI refuses it.
    if (c.params.Ok() && next.Invertible())
        world = next;
}

void SetExtent(KEmfCall& c, KPointF KEmfPage::*extent) {
    const int x = c.params.S32(), y = c.params.S32();
    const int mode = c.play.page.mapMode;
    // Zero extents and extents sent in a fixed mode are ignored without breaking the picture. The
    // member pointer lets one function serve both the window and the viewport.
    if (c.params.Ok() && x != 0 && y != 0 && (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC))
        c.play.page.*extent = KPointF{double(x), double(y)};
}

void ScaleExtent(KEmfCall& c, KPointF KEmfPage::*extent) {
    const int xNum = c.params.S32(), xDenom = c.params.S32(), yNum = c.params.S32(), yDenom = c.params.S32();
    KPointF& e = c.play.page.*extent;
    // The result stays in doubles, so repeated scaling loses no whole units: 100 scaled by 1/3 is
    // kept as 33.33, not 33. A zero is refused in the numerators too, since it would make the
    // extent zero.
    if (c.params.Ok() && xNum != 0 && xDenom != 0 && yNum != 0 && yDenom != 0)
        e = KPointF{e.x * xNum / xDenom, e.y * yNum / yDenom};
}

void SetMapModeRecord(KEmfCall& c) {
    const int mode = c.params.S32();
    if (!c.params.Ok() || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return;
    KEmfPage& page = c.play.page;
    // Extents survive a change to MM_ANISOTROPIC, and one from it to MM_ISOTROPIC. Any other
    // change sets both back to 1, so values from an earlier mode do not linger.
    if (mode != MM_ANISOTROPIC && !(mode == MM_ISOTROPIC && page.mapMode == MM_ANISOTROPIC))
        page.windowExt = page.viewportExt = KPointF{1, 1};
    page.mapMode = mode;
}

bool PlayStateRecord(KEmfCall& c, uint32_t type) {
    KByteReader& r = c.params;
    KEmfPage& page = c.play.page;
    switch (type) {
    case EMR_SETMAPMODE:
        SetMapModeRecord(c);
        return true;
    case EMR_SETWINDOWEXTEX:
        SetExtent(c, &KEmfPage::windowExt);
        return true;
    case EMR_SETVIEWPORTEXTEX:
        SetExtent(c, &KEmfPage::viewportExt);
        return true;
    case EMR_SCALEWINDOWEXTEX:
        ScaleExtent(c, &KEmfPage::windowExt);
        return true;
    case EMR_SCALEVIEWPORTEXTEX:
        ScaleExtent(c, &KEmfPage::viewportExt);
        return true;
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_MOVETOEX: {
        // The three records share one layout, a single point; the type only decides which field
        // receives it.
        const POINT p = c.Point();
        if (r.Ok())
            (type == EMR_SETWINDOWORGEX     ? page.windowOrg
             : type == EMR_SETVIEWPORTORGEX ? page.viewportOrg
                                            : page.position) = KPointF{double(p.x), double(p.y)};
        // A move inside a path opens a new figure at the mapped point, and the lines that follow
        // are added to it.
        if (type == EMR_MOVETOEX && c.play.path.recording)
            c.play.path.figures.push_back(KEmfFigure{{c.Map(p)}, false});
        return true;
    }
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM:
        if (type == EMR_SETWORLDTRANSFORM) {
            // This record holds the 24-byte matrix without the mode that ModifyWorld reads after
            // it. The bytes are copied into a 28-byte buffer with MWT_SET at offset 24 and played
            // through a reader of their own. A short record is padded with zeros there, so it is
            // the Skip on the real reader that detects it and stops the change.
            std::vector<uint8_t> set(r.Here(), r.Here() + std::min<size_t>(r.Remaining(), 24));
            set.resize(28);
            const uint32_t mode = MWT_SET;
            std::memcpy(set.data() + 24, &mode, 4);
            KEmfCall setCall{
                c.hdc, c.table, c.objects, c.play, c.record, c.size, KByteReader(set.data(), 28)};
            r.Skip(24);
            if (r.Ok())
                ModifyWorld(setCall);
        } else {
            ModifyWorld(c);
        }
        return true;
    case EMR_SETARCDIRECTION: {
        const int direction = r.S32();
        // An unknown direction is ignored, and the previous one stays in force.
        if (direction == AD_CLOCKWISE || direction == AD_COUNTERCLOCKWISE)
            page.arcDirection = direction;
        return true;
    }
    case EMR_SETBKCOLOR:
        // This and the settings below live in the DC itself, so SaveDC and RestoreDC carry them
        // and KEmfPage needs no copy.
        SetBkColor(c.hdc, r.U32());
        return true;
    case EMR_SETTEXTCOLOR:
        SetTextColor(c.hdc, r.U32());
        return true;
    case EMR_SETBKMODE:
        SetBkMode(c.hdc, r.S32());
        return true;
    case EMR_SETPOLYFILLMODE:
        SetPolyFillMode(c.hdc, r.S32());
        return true;
    case EMR_SETROP2:
        SetROP2(c.hdc, r.S32());
        return true;
    case EMR_SETSTRETCHBLTMODE:
        SetStretchBltMode(c.hdc, r.S32());
        return true;
    case EMR_SETTEXTALIGN:
        SetTextAlign(c.hdc, r.U32());
        return true;
    case EMR_SETBRUSHORGEX: {
        const POINT p = c.Point();
        SetBrushOrgEx(c.hdc, p.x, p.y, nullptr);
        return true;
    }
    case EMR_SAVEDC:
        SaveState(c);
        return true;
    case EMR_RESTOREDC:
        RestoreState(c);
        return true;
    default:
        return false;
    }
}

// ---- Objects ----

void CreatePenRecord(KEmfCall& c) {
    const uint32_t index = c.params.U32();
    const UINT style = c.params.U32();
    const int width = c.params.S32();
    // The pen's width is stored as a point whose y half has no meaning; it is read only to reach
    // the colour.
    c.params.S32();
    const COLORREF color = c.params.U32();
    if (!c.ValidNewIndex(index))
        return;
    // The width is scaled by the transform in force now, so a later mapping change does not alter
    // a pen already made.
    c.Store(index, CreatePen(static_cast<int>(style & PS_STYLE_MASK), c.MapWidth(width), color),
            GetStockObject(NULL_PEN));
}

// Pens drawn with a brush other than a solid one take the brush's colour: our GDI strokes in one colour.
void ExtCreatePenRecord(KEmfCall& c) {
    const uint32_t index = c.params.U32();
    c.params.Skip(16); // the pattern DIB's offsets and sizes
    const UINT style = c.params.U32();
    const uint32_t width = c.params.U32();
    LOGBRUSH brush;
    brush.lbStyle = c.params.U32();
    brush.lbColor = c.params.U32();
    if (!c.ValidNewIndex(index))
        return;
    // A null brush is kept, so that such a pen still draws nothing.
    if (brush.lbStyle != BS_NULL)
        brush.lbStyle = BS_SOLID;
    const int kind = static_cast<int>(style & PS_STYLE_MASK);
    const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    // Cosmetic pens must be 1 wide for ExtCreatePen. For geometric ones the limit comes before the
    // cast, so a huge unsigned width cannot turn into a negative int.
    const DWORD shown =
        geometric ? static_cast<DWORD>(c.MapWidth(static_cast<int>(std::min<uint32_t>(width, 1 << 24)))) : 1;
    // A user style needs its dash lengths, and the call below passes none. Clearing the style bits
    // leaves PS_SOLID, which is 0, and PS_ALTERNATE is treated the same way.
    const DWORD kept = kind == PS_USERSTYLE || kind == PS_ALTERNATE ? (style & ~PS_STYLE_MASK) : style;
    c.Store(index, ExtCreatePen(kept, shown, &brush, 0, nullptr), GetStockObject(NULL_PEN));
}

void CreateBrushRecord(KEmfCall& c) {
    const uint32_t index = c.params.U32();
    LOGBRUSH lb;
    lb.lbStyle = c.params.U32();
    lb.lbColor = c.params.U32();
    lb.lbHatch = c.params.U32();
    if (!c.ValidNewIndex(index))
        return;
    // Other styles, such as patterns, are not built here. The null handle makes Store put the null
    // brush in the slot, so the index remains usable.
    HBRUSH brush = lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL || lb.lbStyle == BS_HATCHED
                       ? CreateBrushIndirect(&lb)
                       : HBRUSH();
    c.Store(index, brush, GetStockObject(NULL_BRUSH));
}

// A DIB held by a record: usage, then the offsets and sizes of its header and its pixels.
bool RecordDib(KEmfCall& c, uint32_t usage, uint32_t offInfo, uint32_t infoBytes, uint32_t offBits,
               uint32_t bitsBytes, KDibCopy& dib) {
    // A part outside the record breaks it, because Part sets the flag. A DIB that Assign turns
    // down only gives false, and the picture can go on without it.
    const uint8_t* info = c.Part(offInfo, infoBytes);
    const uint8_t* bits = c.Part(offBits, bitsBytes);
    return info && bits && dib.Assign(info, infoBytes, bits, bitsBytes, usage);
}

void CreateDibBrushRecord(KEmfCall& c, bool mono) {
    const uint32_t index = c.params.U32(), usage = c.params.U32();
    const uint32_t offInfo = c.params.U32(), infoBytes = c.params.U32();
    const uint32_t offBits = c.params.U32(), bitsBytes = c.params.U32();
    if (!c.ValidNewIndex(index))
        return;
    KDibCopy dib;
    HBRUSH brush;
    // A mono brush is read with DIB_RGB_COLORS, whatever usage the record states.
    if (RecordDib(c, mono ? DIB_RGB_COLORS : usage, offInfo, infoBytes, offBits, bitsBytes, dib)) {
        if (mono && dib.Info()->bmiHeader.biBitCount == 1) {
            // A mono brush paints in the DC's text and background colours, not its own table's.
            HBITMAP bitmap = CreateBitmap(dib.Width(), dib.Height(), 1, 1, nullptr);
            HDC scratch = CreateCompatibleDC(c.hdc);
            HGDIOBJ previous = SelectObject(scratch, bitmap);
            StretchDIBits(scratch, 0, 0, dib.Width(), dib.Height(), 0, 0, dib.Width(), dib.Height(),
                          dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
            // The bitmap is selected out first, since GDI does not delete a bitmap while a DC
            // still holds it.
            SelectObject(scratch, previous);
            DeleteDC(scratch);
            brush = CreatePatternBrush(bitmap);
            DeleteObject(bitmap);
        } else {
            brush = CreateBrushFromDib(c.hdc, dib);
        }
    }
    c.Store(index, brush, GetStockObject(NULL_BRUSH));
}

void CreatePaletteRecord(KEmfCall& c) {
    const uint32_t index = c.params.U32();
    c.params.U16();
    const uint16_t count = c.params.U16();
    const uint8_t* entries = c.params.Span(count, sizeof(PALETTEENTRY));
    if (!c.ValidNewIndex(index))
        return;
    // LOGPALETTE already has room for one entry, so this is one entry more than needed and is
    // large enough for a count of 0 too.
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + size_t(count) * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palNumEntries = count;
    std::memcpy(lp->palPalEntry, entries, size_t(count) * sizeof(PALETTEENTRY));
    // An empty palette is not created; the null handle makes Store use the default palette.
    c.Store(index, count ? CreatePalette(lp) : HPALETTE(), GetStockObject(DEFAULT_PALETTE));
}

void SelectRecord(KEmfCall& c) {
    HGDIOBJ object = c.Object(c.params.U32());
    if (!object || !c.params.Ok())
        return;
    // SelectObject does not take palettes, so they need a call of their own.
    if (GetObjectType(object) == OBJ_PAL)
        SelectPalette(c.hdc, HPALETTE(object), FALSE);
    else
        SelectObject(c.hdc, object);
}

void DeleteRecord(KEmfCall& c) {
    const uint32_t index = c.params.U32();
    // Deleting a stock object is ignored, while an empty slot or a bad index breaks the record
    // through Object.
    if (!c.params.Ok() || (index & ENHMETA_STOCK_OBJECT) || !c.Object(index))
        return;
    DeleteObject(c.Slot(index));
    // Cleared so that a later Store in this slot does not delete the same handle again.
    c.Slot(index) = HGDIOBJ();
}

bool PlayObjectRecord(KEmfCall& c, uint32_t type) {
    switch (type) {
    case EMR_CREATEPEN:
        CreatePenRecord(c);
        return true;
    case EMR_EXTCREATEPEN:
        ExtCreatePenRecord(c);
        return true;
    case EMR_CREATEBRUSHINDIRECT:
        CreateBrushRecord(c);
        return true;
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
        CreateDibBrushRecord(c, type == EMR_CREATEMONOBRUSH);
        return true;
    case EMR_CREATEPALETTE:
        CreatePaletteRecord(c);
        return true;
    case EMR_EXTCREATEFONTINDIRECTW: {
        const uint32_t index = c.params.U32();
        // The index is checked before the font is built. The font receives the transform's scale
        // as pens do, because the DC itself does not know the picture's mapping.
        if (c.ValidNewIndex(index))
            c.Store(index, CreateEmfFont(c.params, c.Transform().LengthScale()), GetStockObject(SYSTEM_FONT));
        return true;
    }
    case EMR_SELECTOBJECT:
    case EMR_SELECTPALETTE:
        SelectRecord(c);
        return true;
    case EMR_DELETEOBJECT:
        DeleteRecord(c);
        return true;
    case EMR_REALIZEPALETTE:
        RealizePalette(c.hdc);
        return true;
    default:
        return false;
    }
}

// ---- Regions and clipping ----

// RGNDATA in reference device pixels, placed as the picture is and made device coordinates.
HRGN RegionFromData(KEmfCall& c, const uint8_t* data, uint32_t bytes) {
    KByteReader r(data, bytes);
    const uint32_t headerSize = r.U32();
    r.U32();
    const uint32_t count = r.U32();
    // The fixed header is 32 bytes: four 32-bit fields and the bounding box. The rectangles start
    // at headerSize, so a longer header is stepped over.
    if (!r.Ok() || headerSize < 32 || headerSize > bytes)
        return HRGN();
    KByteReader rects(data + headerSize, bytes - headerSize);
    // Dividing avoids a product that could wrap: 0x10000000 rectangles of 16 bytes come to 0 in 32
    // bits.
    if (count > rects.Remaining() / 16)
        return HRGN();
    // Begins empty and gains one rectangle at a time, so a count of 0 gives an empty region, which
    // is different from the null handle returned for bad data. The caller deletes it.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const int l = rects.S32(), t = rects.S32(), rr = rects.S32(), b = rects.S32();
        POINT corners[2] = {c.play.placement.MapToPoint(POINT{l, t}),
                            c.play.placement.MapToPoint(POINT{rr, b})};
        LPtoDP(c.hdc, corners, 2);
        // Placement or the DC's mapping may flip an axis, so the corners are put in order again.
        HRGN part = CreateRectRgn(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                                  std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y));
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    return region;
}

void ExtSelectClipRecord(KEmfCall& c) {
    const uint32_t bytes = c.params.U32();
    const int mode = c.params.S32();
    const uint8_t* data = c.params.Span(bytes, 1);
    if (!c.params.Ok())
        return;
    // A copy without data means no clip at all. In other modes, empty data gives no region, and
    // the record is then ignored.
    if (mode == RGN_COPY && bytes == 0) {
        SelectClipRgn(c.hdc, HRGN());
    } else {
        HRGN region = RegionFromData(c, data, bytes);
        if (!region)
            return;
        ExtSelectClipRgn(c.hdc, region, mode);
        DeleteObject(region);
    }
    c.play.metaRegion->Limit(c.hdc);
}

void ClipRectRecord(KEmfCall& c, bool intersect) {
    const RECT r = c.Rect();
    if (!c.params.Ok())
        return;
    // The two rectangle calls take logical coordinates. A turned rectangle has to become a polygon
    // region, which is in device units, hence the LPtoDP further down. Both ways can only shrink
    // the clip, so the meta region need not be applied again.
    if (c.Transform().AxisAligned()) {
        const POINT a = c.Map(POINT{r.left, r.top}), b = c.Map(POINT{r.right, r.bottom});
        (intersect ? IntersectClipRect : ExcludeClipRect)(c.hdc, std::min(a.x, b.x), std::min(a.y, b.y),
                                                          std::max(a.x, b.x), std::max(a.y, b.y));
        return;
    }
    std::vector<POINT> corners = c.MapAll(BoxCorners(r));
    LPtoDP(c.hdc, corners.data(), 4);
    HRGN region = CreatePolygonRgn(corners.data(), 4, ALTERNATE);
    ExtSelectClipRgn(c.hdc, region, intersect ? RGN_AND : RGN_DIFF);
    DeleteObject(region);
}

void OffsetClipRecord(KEmfCall& c) {
    const POINT d = c.Point();
    if (!c.params.Ok())
        return;
    // The record gives a distance, so the origin is mapped as well and subtracted, which cancels
    // the offsets.
    POINT moved[2] = {c.Map(KPointF{0, 0}), c.Map(d)};
    LPtoDP(c.hdc, moved, 2);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn gives 1 only when a clip is set. Without one there is nothing to move.
    if (GetClipRgn(c.hdc, region) == 1) {
        OffsetRgn(region, moved[1].x - moved[0].x, moved[1].y - moved[0].y);
        SelectClipRgn(c.hdc, region);
        c.play.metaRegion->Limit(c.hdc);
    }
    DeleteObject(region);
}

void RegionPaintRecord(KEmfCall& c, uint32_t type) {
    c.Rect();
    const uint32_t bytes = c.params.U32();
    HGDIOBJ brush;
    // The fields between the byte count and the region data depend on the type: a fill has a brush
    // index, a frame has a brush index and two sizes, and the other two have none. Reading a wrong
    // number would make the span start in the wrong place.
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN)
        brush = c.Object(c.params.U32());
    SIZE frame;
    if (type == EMR_FRAMERGN) {
        frame.cx = c.params.S32();
        frame.cy = c.params.S32();
    }
    const uint8_t* data = c.params.Span(bytes, 1);
    // broken is tested too, since a bad brush index leaves params in order.
    if (!c.params.Ok() || c.broken)
        return;
    HRGN device = RegionFromData(c, data, bytes);
    if (!device)
        return;
    // The region is in device coordinates; the painting calls want the DC's logical ones.
    POINT origin[2] = {{0, 0}, {0, 0}};
    DPtoLP(c.hdc, origin, 1);
    LPtoDP(c.hdc, origin + 1, 1);
    OffsetRgn(device, origin[0].x - origin[1].x, origin[0].y - origin[1].y);
    switch (type) {
    case EMR_FILLRGN:
        FillRgn(c.hdc, device, HBRUSH(brush));
        break;
    case EMR_FRAMERGN:
        FrameRgn(c.hdc, device, HBRUSH(brush), frame.cx, frame.cy);
        break;
    case EMR_INVERTRGN:
        InvertRgn(c.hdc, device);
        break;
    default:
        PaintRgn(c.hdc, device);
        break;
    }
    DeleteObject(device);
}

bool PlayClipRecord(KEmfCall& c, uint32_t type) {
    switch (type) {
    case EMR_EXTSELECTCLIPRGN:
        ExtSelectClipRecord(c);
        return true;
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT:
        ClipRectRecord(c, type == EMR_INTERSECTCLIPRECT);
        return true;
    case EMR_OFFSETCLIPRGN:
        OffsetClipRecord(c);
        return true;
    case EMR_SETMETARGN:
        c.play.metaRegion->Adopt(c.hdc);
        return true;
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
        RegionPaintRecord(c, type);
        return true;
    default:
        return false;
    }
}

// ---- Bitmaps ----

// The destination box of a bitmap record, placed as the picture is (its bounding box when turned).
RECT DestBox(KEmfCall& c, int x, int y, int w, int h) {
    // The corners are not sorted, so a mirrored picture gives a negative width or height. With x
    // 10, w 20 and a scale of -1, left is -10 and right is -30, a width of -20, which
    // StretchDIBits takes as a flipped image.
    const POINT a = c.Map(POINT{x, y}), b = c.Map(POINT{x + w, y + h});
    return RECT{a.x, a.y, b.x, b.y};
}

void BltRecord(KEmfCall& c, bool stretch) {
    c.Rect();
    const int x = c.params.S32(), y = c.params.S32(), w = c.params.S32(), h = c.params.S32();
    const DWORD rop = c.params.U32();
    const int xs = c.params.S32(), ys = c.params.S32();
    c.params.Skip(24 + 4); // the source's transform and background colour
    const uint32_t usage = c.params.U32(), offInfo = c.params.U32(), infoBytes = c.params.U32();
    const uint32_t offBits = c.params.U32(), bitsBytes = c.params.U32();
    // EMR_BITBLT stores no source size, so the source has the destination's size before mapping.
    // EMR_STRETCHBLT adds its own two fields at the end.
    int ws = w, hs = h;
    if (stretch) {
        ws = c.params.S32();
        hs = c.params.S32();
    }
    if (!c.params.Ok())
        return;
    const RECT d = DestBox(c, x, y, w, h);
    // Without a bitmap the raster operation involves only the brush and the destination, which is
    // what PatBlt does.
    if (infoBytes == 0) {
        PatBlt(c.hdc, d.left, d.top, d.right - d.left, d.bottom - d.top, rop);
        return;
    }
    KDibCopy dib;
    if (RecordDib(c, usage, offInfo, infoBytes, offBits, bitsBytes, dib))
        StretchDIBits(c.hdc, d.left, d.top, d.right - d.left, d.bottom - d.top, xs, ys, ws, hs, dib.Bits(),
                      dib.Info(), usage, rop);
}

void StretchDibRecord(KEmfCall& c) {
    c.Rect();
    const int x = c.params.S32(), y = c.params.S32(), xs = c.params.S32(), ys = c.params.S32();
    const int ws = c.params.S32(), hs = c.params.S32();
    const uint32_t offInfo = c.params.U32(), infoBytes = c.params.U32();
    const uint32_t offBits = c.params.U32(), bitsBytes = c.params.U32();
    const uint32_t usage = c.params.U32();
    const DWORD rop = c.params.U32();
    // The destination's size comes after the raster operation, away from its position, so these
    // reads cannot be moved up beside x and y.
    const int w = c.params.S32(), h = c.params.S32();
    KDibCopy dib;
    // The reads are checked first, so that offsets from a short record are not followed.
    if (!c.params.Ok() || !RecordDib(c, usage, offInfo, infoBytes, offBits, bitsBytes, dib))
        return;
    const RECT d = DestBox(c, x, y, w, h);
    StretchDIBits(c.hdc, d.left, d.top, d.right - d.left, d.bottom - d.top, xs, ys, ws, hs, dib.Bits(),
                  dib.Info(), usage, rop);
}

// The record carries only the scans it draws; they are drawn as a DIB of their own, placed (and so
// scaled) like the rest of the picture.
void SetDibToDeviceRecord(KEmfCall& c) {
    c.Rect();
    const int x = c.params.S32(), y = c.params.S32(), xs = c.params.S32(), ys = c.params.S32();
    const int ws = c.params.S32(), hs = c.params.S32();
    const uint32_t offInfo = c.params.U32(), infoBytes = c.params.U32();
    const uint32_t offBits = c.params.U32(), bitsBytes = c.params.U32();
    const uint32_t usage = c.params.U32(), startScan = c.params.U32(), scans = c.params.U32();
    KDibCopy dib;
    // A band with no scans, or with more than 32768, is skipped, and the picture carries on.
    if (!c.params.Ok() || scans == 0 || scans > (1u << 15))
        return;
    if (!RecordDib(c, usage, offInfo, infoBytes, offBits, bitsBytes, dib))
        return;
    dib.LimitRows(static_cast<int>(scans));
    // The band's rows are counted as the whole DIB's are, less the scans before it.
    const int bandY = ys - static_cast<int>(startScan);
    // The record has no destination size: one source pixel stands for one logical unit, so the
    // source size is mapped.
    const RECT d = DestBox(c, x, y, ws, hs);
    StretchDIBits(c.hdc, d.left, d.top, d.right - d.left, d.bottom - d.top, xs, bandY, ws, hs, dib.Bits(),
                  dib.Info(), usage, SRCCOPY);
}

bool PlayBitmapRecord(KEmfCall& c, uint32_t type) {
    switch (type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
        BltRecord(c, type == EMR_STRETCHBLT);
        return true;
    case EMR_STRETCHDIBITS:
        StretchDibRecord(c);
        return true;
    case EMR_SETDIBITSTODEVICE:
        SetDibToDeviceRecord(c);
        return true;
    default:
        return false;
    }
}

bool PlayTextRecord(KEmfCall& c, uint32_t type) {
    if (type != EMR_EXTTEXTOUTA && type != EMR_EXTTEXTOUTW)
        return false;
    KEmfText text;
    // Still returns true on failure, since the type belongs here; the flag is what ends the
    // picture.
    if (!ReadEmfText(c.params, c.record, c.size, type == EMR_EXTTEXTOUTW, text)) {
        c.broken = true;
        return true;
    }
    const KAffine t = c.Transform();
    const POINT at = t.MapToPoint(text.reference);
    // Advances run along the line of text, so the horizontal factor applies: at 0.5, an advance of
    // 12 becomes 6. A quarter turn makes m11 zero, and the general scale is used in its place.
    const double scale = std::abs(t.m11) > 0 ? std::abs(t.m11) : t.LengthScale();
    for (INT& dx : text.advances)
        dx = static_cast<INT>(std::lround(std::clamp(dx * scale, -1e6, 1e6)));
    RECT box;
    // Sorted, because mirroring could otherwise leave left greater than right.
    if (text.hasRect) {
        const POINT a = t.MapToPoint(POINT{text.rect.left, text.rect.top});
        const POINT b = t.MapToPoint(POINT{text.rect.right, text.rect.bottom});
        box = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // A null advance array makes the DC space the characters by the font's own widths.
    ExtTextOutA(c.hdc, at.x, at.y, text.options, text.hasRect ? &box : nullptr, text.chars.data(),
                static_cast<UINT>(text.chars.size()), text.advances.empty() ? nullptr : text.advances.data());
    return true;
}

// Plays one record; false when it is broken (shorter than it claims, a part outside it, a bad object
// index), which ends the picture.
bool PlayRecord(HDC hdc, HANDLETABLE* table, UINT objects, KEmfPlay& play, const ENHMETARECORD& record) {
    // A record starts with 8 bytes of type and size, and the test keeps nSize - 8 from wrapping
    // below. Enumerate makes the same check, but PlayEnhMetaFileRecord passes on whatever record
    // its caller gives.
    if (record.nSize < 8 || record.nSize % 4 != 0)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    KEmfCall c{hdc, table, objects, play, bytes, record.nSize, KByteReader(bytes + 8, record.nSize - 8)};
    const uint32_t type = record.iType;
    // Unknown records, comments and those with nothing to draw here are skipped.
    PlayStateRecord(c, type) || PlayObjectRecord(c, type) || PlayShapeRecord(c, type) ||
        PlayPathRecord(c, type) || PlayClipRecord(c, type) || PlayBitmapRecord(c, type) ||
        PlayTextRecord(c, type);
    // Some handlers pass values to the DC without checking the reads, so this is where a short
    // record is noticed. Whatever was drawn or set by then remains.
    return c.params.Ok() && !c.broken;
}

// ---- Enumeration ----

// Where the reference device's pixels land: the frame (0.01 mm) onto the rectangle, or, without one,
// the recorded pixels at their own size and place (our choice; the bounds then cover themselves).
bool PlacementFor(const ENHMETAHEADER& h, const RECT* rect, KEmfPlay& play) {
    // A device 1920 pixels and 508 mm wide gives about 3.78 pixels per mm. If any size is missing,
    // the default stays.
    if (h.szlDevice.cx > 0 && h.szlDevice.cy > 0 && h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0)
        play.pixelsPerMm = KPointF{double(h.szlDevice.cx) / h.szlMillimeters.cx,
                                   double(h.szlDevice.cy) / h.szlMillimeters.cy};
    if (!rect)
        return true;
    const double left = h.rclFrame.left * play.pixelsPerMm.x / 100,
                 right = h.rclFrame.right * play.pixelsPerMm.x / 100;
    const double top = h.rclFrame.top * play.pixelsPerMm.y / 100,
                 bottom = h.rclFrame.bottom * play.pixelsPerMm.y / 100;
    // An empty frame has no scale and would divide by zero, so the picture is refused.
    if (right == left || bottom == top)
        return false;
    const double sx = (rect->right - rect->left) / (right - left);
    const double sy = (rect->bottom - rect->top) / (bottom - top);
    // A frame from 0 to 2540 is 25.4 mm, or 96 pixels at 96 dots per inch. Onto a rectangle from
    // 100 to 292, sx is 192 / 96 = 2 and dx is 100, so pixel 96 lands on 292.
    play.placement = KAffine::ScaleMove(sx, sy, rect->left - left * sx, rect->top - top * sy);
    return true;
}

using KEmfVisitor = bool (*)(HDC, KEmfPlay&, const ENHMETARECORD*, ENHMFENUMPROC, LPVOID);

// Walks the records for both public entry points; visit decides whether a record is played or
// handed to a callback. The session and the bytes last for the whole walk, because the records and
// the handle table are used in place.
BOOL Enumerate(HDC hdc, HENHMETAFILE metafile, const RECT* rect, KEmfVisitor visit, ENHMFENUMPROC proc,
               LPVOID data) {
    const KMetaBytes bytes = EnhancedMetaFileBytes(metafile);
    ENHMETAHEADER header;
    if (!bytes || !GetEnhMetaFileHeader(metafile, sizeof header, &header))
        return FALSE;
    // Handle 0 stands for the metafile itself, so the table has one slot more than the objects it needs.
    KEmfSession session(hdc, header.nHandles);
    if (!session.Started() || !PlacementFor(header, rect, session.Play()))
        return FALSE;
    KEmfPlay& play = session.Play();
    // The header's size can shorten the walk but not carry it past the stored bytes; 0 means that
    // the header gives none.
    const size_t end = std::min<size_t>(bytes->size(), header.nBytes ? header.nBytes : bytes->size());
    // At least 8 bytes must remain before nSize may be read. Running out of bytes without an end
    // record still counts as success.
    for (size_t at = 0; at + 8 <= end;) {
        const auto* record = reinterpret_cast<const ENHMETARECORD*>(bytes->data() + at);
        // The minimum of 8 also ensures that at advances, so the loop ends.
        if (record->nSize < 8 || record->nSize % 4 != 0 || record->nSize > end - at)
            return FALSE;
        if (!visit(hdc, play, record, proc, data))
            return FALSE;
        // Tested after the visit, so a callback sees the end record too.
        if (record->iType == EMR_EOF)
            break;
        at += record->nSize;
    }
    return TRUE;
}

bool PlayVisitor(HDC hdc, KEmfPlay& play, const ENHMETARECORD* record, ENHMFENUMPROC, LPVOID) {
    // A failure is kept in play as well as returned, which ends the walk and makes the whole call
    // give FALSE.
    play.broken = !PlayRecord(hdc, play.Table(), static_cast<UINT>(play.objects.size()), play, *record);
    return !play.broken;
}

bool HookVisitor(HDC hdc, KEmfPlay& play, const ENHMETARECORD* record, ENHMFENUMPROC proc, LPVOID data) {
    // The callback may play the record by passing the same table to PlayEnhMetaFileRecord, which
    // marks play as broken on failure. The walk therefore ends either when the callback returns 0
    // or when a record it played was bad, even if it asked for more.
    const int more = proc(hdc, play.Table(), record, static_cast<int>(play.objects.size()),
                          reinterpret_cast<LPARAM>(data));
    return more && !play.broken;
}

} // namespace

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect) {
    return Enumerate(hdc, metafile, rect, PlayVisitor, nullptr, nullptr);
}

BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE metafile, ENHMFENUMPROC proc, LPVOID data, const RECT* rect) {
    if (!proc)
        return FALSE;
    return Enumerate(hdc, metafile, rect, HookVisitor, proc, data);
}

BOOL PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, UINT objects) {
    if (!table || !record)
        return FALSE;
    // The table's address leads back to the running enumeration, so a record played from its
    // callback shares the page, the path and the saved states with the records before it.
    KEmfPlay* play = KEmfSession::Find(table);
    if (!play) {
        // A record played on its own: the picture's mapping starts afresh and ends with the call.
        KMetaRegion metaRegion(hdc);
        KEmfPlay alone;
        alone.metaRegion = &metaRegion;
        // There are no saved pages here, so RestoreState returns before it would use this level.
        alone.baseLevel = 1 << 30;
        return PlayRecord(hdc, table, objects, alone, *record) ? TRUE : FALSE;
    }
    // The caller's count may lower the number of usable slots but not raise it above what the
    // table holds.
    objects = std::min<UINT>(objects, static_cast<UINT>(play->objects.size()));
    const bool ok = PlayRecord(hdc, table, objects, *play, *record);
    // Only ever set here, so a later record that succeeds does not hide an earlier failure from
    // HookVisitor.
    if (!ok)
        play->broken = true;
    return ok ? TRUE : FALSE;
}
