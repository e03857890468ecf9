// Coordinate transforms and curve flattening for the enhanced metafile player.
#pragma once

#include "platform/WinGdi.h"

#include <vector>

struct KPointF {
    double x = 0, y = 0;
};

// x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy, as XFORM has it.
struct KAffine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    static KAffine From(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
    static KAffine ScaleMove(double sx, double sy, double dx, double dy) { return {sx, 0, 0, sy, dx, dy}; }
    KPointF Map(KPointF p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
    // Rounded to whole units and kept within a range every later integer step can take.
    POINT MapToPoint(KPointF p) const;
    POINT MapToPoint(POINT p) const { return MapToPoint(KPointF{double(p.x), double(p.y)}); }
    // This transform followed by next.
    KAffine Then(const KAffine& next) const;
    bool AxisAligned() const { return m12 == 0 && m21 == 0; }
    bool Mirrors() const { return m11 * m22 - m12 * m21 < 0; }
    // How much a length grows, for pen widths and font heights.
    double LengthScale() const;
    bool Invertible() const;
};

// Points along the outline of the ellipse inscribed in box (logical units), starting on the right.
std::vector<KPointF> EllipsePoints(const RECT& box);
// The arc of that ellipse from the radial through start to the radial through end.
std::vector<KPointF> ArcPoints(const RECT& box, POINT start, POINT end, bool clockwise);
// A rounded rectangle's outline with corner ellipses of the given size.
std::vector<KPointF> RoundRectPoints(const RECT& box, int cornerWidth, int cornerHeight);
// A cubic Bézier from p0 to p3, p0 left out.
void AppendBezier(KPointF p0, KPointF p1, KPointF p2, KPointF p3, std::vector<KPointF>& out);
