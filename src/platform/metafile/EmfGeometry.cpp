/*
 * Composes affine transforms and turns curves into runs of straight chords. The curve functions
 * return unrounded points in logical units, so a caller can map them through a rotation and round
 * once, at the end, with MapToPoint. Ellipses and arcs share one helper that converts between
 * angles and points on the outline. No state is kept between calls.
 */
#include "platform/metafile/EmfGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Coordinates beyond this reach no bitmap; keeping them here keeps GDI's integer mapping from overflowing.
constexpr double kCoordinateLimit = 1 << 26;
// Enough segments that a curve's chords stay within a pixel at the sizes pictures are drawn.
constexpr int kCurveSegments = 64;

double Clamp(double v) {
    // NaN compares false with both limits, so std::clamp would pass it on to lround.
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

struct KEllipseBox {
    double cx, cy, a, b;
    // In doubles: the sides of a box at the ends of the 32-bit range overflow in integers.
    explicit KEllipseBox(const RECT& r)
        : cx((double(r.left) + r.right) / 2), cy((double(r.top) + r.bottom) / 2),
          a(std::abs(double(r.right) - r.left) / 2), b(std::abs(double(r.bottom) - r.top) / 2) {}
    // Angles grow counter-clockwise on the page, whose y axis points down.
    KPointF At(double angle) const { return {cx + a * std::cos(angle), cy - b * std::sin(angle)}; }
    // Weighting each side by the other half-axis gives the ellipse's own parameter, so
    // At(AngleOf(p)) lies on the ray through p. With a = 20, b = 10 and p 10 right of and 10 above
    // the centre, atan2(200, 100) is about 63 degrees, and At lands about 8.9 right and 8.9 above.
    double AngleOf(POINT p) const { return std::atan2(-(p.y - cy) * a, (p.x - cx) * (b == 0 ? 1 : b)); }
};

} // namespace

POINT KAffine::MapToPoint(KPointF p) const {
    const KPointF m = Map(p);
    return POINT{static_cast<LONG>(std::lround(Clamp(m.x))), static_cast<LONG>(std::lround(Clamp(m.y)))};
}

KAffine KAffine::Then(const KAffine& n) const {
    return {m11 * n.m11 + m12 * n.m21, m11 * n.m12 + m12 * n.m22,      m21 * n.m11 + m22 * n.m21,
            m21 * n.m12 + m22 * n.m22, dx * n.m11 + dy * n.m21 + n.dx, dx * n.m12 + dy * n.m22 + n.dy};
}

// The root of the area factor: scales of 2 and 8 give 4.
double KAffine::LengthScale() const {
    return std::sqrt(std::abs(m11 * m22 - m12 * m21));
}

bool KAffine::Invertible() const {
    const double det = m11 * m22 - m12 * m21;
    return std::isfinite(det) && det != 0;
}

std::vector<KPointF> EllipsePoints(const RECT& box) {
    const KEllipseBox e(box);
    std::vector<KPointF> points;
    for (int i = 0; i < kCurveSegments; ++i)
        points.push_back(e.At(2 * kPi * i / kCurveSegments));
    return points;
}

std::vector<KPointF> ArcPoints(const RECT& box, POINT start, POINT end, bool clockwise) {
    const KEllipseBox e(box);
    const double from = e.AngleOf(start);
    double sweep = e.AngleOf(end) - from;
    if (clockwise)
        sweep = -sweep;
    // Two turns are added so that fmod sees a positive value: from 90 to 0 degrees, -90 + 720 =
    // 630 leaves 270. Equal angles leave 0, which becomes the whole ellipse.
    sweep = std::fmod(sweep + 4 * kPi, 2 * kPi);
    if (sweep == 0)
        sweep = 2 * kPi;
    const int steps = std::max(2, static_cast<int>(kCurveSegments * sweep / (2 * kPi)));
    std::vector<KPointF> points;
    for (int i = 0; i <= steps; ++i)
        points.push_back(e.At(from + (clockwise ? -1 : 1) * sweep * i / steps));
    return points;
}

std::vector<KPointF> RoundRectPoints(const RECT& box, int cornerWidth, int cornerHeight) {
    const double l = std::min(box.left, box.right), r = std::max(box.left, box.right);
    const double t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
    // Corners are cut to fit the box: a width of 50 in a box 30 wide gives a half-axis of 15.
    const double a = std::min<double>(std::abs(cornerWidth), r - l) / 2,
                 c = std::min<double>(std::abs(cornerHeight), b - t) / 2;
    const KPointF centres[] = {{r - a, t + c}, {l + a, t + c}, {l + a, b - c}, {r - a, b - c}};
    std::vector<KPointF> points;
    const int quarter = kCurveSegments / 4;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= quarter; ++i) {
            const double angle = kPi / 2 * (k + double(i) / quarter);
            points.push_back({centres[k].x + a * std::cos(angle), centres[k].y - c * std::sin(angle)});
        }
    return points;
}

void AppendBezier(KPointF p0, KPointF p1, KPointF p2, KPointF p3, std::vector<KPointF>& out) {
    const int steps = kCurveSegments / 2;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        out.push_back(
            {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
    }
}
