#include "platform/gdi/ShapeRegions.h"

#include <algorithm>
#include <cmath>

namespace {

struct KCrossing {
    double x;
    int winding;
};

} // namespace

KRegion PolygonRegion(const std::vector<KPointF>& points, const std::vector<int>& counts, int fillMode) {
    struct KEdge {
        KPointF a, b;
        int winding;
    };
    std::vector<KEdge> edges;
    double minY = 1e18, maxY = -1e18;
    size_t first = 0;
    for (int count : counts) {
        if (count < 2 || first + count > points.size())
            break;
        for (int i = 0; i < count; ++i) {
            const KPointF a = points[first + i], b = points[first + (i + 1) % count];
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, a.y);
            if (a.y == b.y)
                continue;
            edges.push_back(a.y < b.y ? KEdge{a, b, 1} : KEdge{b, a, -1});
        }
        first += count;
    }
    if (edges.empty())
        return KRegion();
    const int32_t top = static_cast<int32_t>(std::floor(minY)),
                  bottom = static_cast<int32_t>(std::ceil(maxY));
    std::vector<std::vector<KSpan>> rows(static_cast<size_t>(std::max(bottom - top, 0)));
    std::vector<KCrossing> crossings;
    for (int32_t y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (const KEdge& e : edges)
            if (yc >= e.a.y && yc < e.b.y)
                crossings.push_back({e.a.x + (yc - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y), e.winding});
        std::sort(crossings.begin(), crossings.end(),
                  [](const KCrossing& l, const KCrossing& r) { return l.x < r.x; });
        std::vector<KSpan>& row = rows[static_cast<size_t>(y - top)];
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].winding;
            const bool inside = fillMode == 2 ? winding != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            // A pixel is inside when its centre is: left edges include, right edges exclude.
            const int32_t x0 = static_cast<int32_t>(std::ceil(crossings[i].x - 0.5));
            const int32_t x1 = static_cast<int32_t>(std::ceil(crossings[i + 1].x - 0.5));
            if (x0 >= x1)
                continue;
            if (!row.empty() && row.back().right >= x0)
                row.back().right = std::max(row.back().right, x1);
            else
                row.push_back({x0, x1});
        }
    }
    return KRegion::FromRows(top, rows);
}

KRegion RoundBoxRegion(const RECT& box, int cornerWidth, int cornerHeight) {
    const int32_t l = std::min(box.left, box.right), r = std::max(box.left, box.right);
    const int32_t t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
    const double ew = std::min(std::abs(cornerWidth), r - l), eh = std::min(std::abs(cornerHeight), b - t);
    if (ew <= 0 || eh <= 0)
        return KRegion(RECT{l, t, r, b});
    const double rx = ew / 2, ry = eh / 2;
    std::vector<std::vector<KSpan>> rows(static_cast<size_t>(std::max(b - t, 0)));
    for (int32_t y = t; y < b; ++y) {
        const double yc = y + 0.5;
        double dy = 0;
        if (yc < t + ry)
            dy = t + ry - yc;
        else if (yc > b - ry)
            dy = yc - (b - ry);
        if (dy > ry)
            continue;
        const double dx = rx * std::sqrt(std::max(0.0, 1 - (dy / ry) * (dy / ry)));
        const int32_t x0 = static_cast<int32_t>(std::ceil(l + rx - dx - 0.5));
        const int32_t x1 = static_cast<int32_t>(std::floor(r - rx + dx - 0.5)) + 1;
        if (x0 < x1)
            rows[static_cast<size_t>(y - t)].push_back({x0, x1});
    }
    return KRegion::FromRows(t, rows);
}

KRegion RegionFromPixels(std::vector<POINT> pixels) {
    if (pixels.empty())
        return KRegion();
    std::sort(pixels.begin(), pixels.end(),
              [](const POINT& a, const POINT& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const int32_t top = pixels.front().y;
    std::vector<std::vector<KSpan>> rows(static_cast<size_t>(pixels.back().y - top + 1));
    for (const POINT& p : pixels) {
        std::vector<KSpan>& row = rows[static_cast<size_t>(p.y - top)];
        if (!row.empty() && row.back().right >= p.x)
            row.back().right = std::max(row.back().right, p.x + 1);
        else
            row.push_back({p.x, p.x + 1});
    }
    return KRegion::FromRows(top, rows);
}

void AppendLinePixels(POINT a, POINT b, std::vector<POINT>& out) {
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    const int64_t steps = std::max(std::abs(dx), std::abs(dy));
    // The minor coordinate is rounded from the exact line, halves away from the start.
    for (int64_t i = 0; i < steps; ++i) {
        int64_t x, y;
        if (std::abs(dx) >= std::abs(dy)) {
            x = a.x + (dx > 0 ? i : -i);
            const int64_t num = 2 * i * dy + (dy >= 0 ? steps : -steps);
            y = a.y + (num >= 0 ? num / (2 * steps) : -((-num) / (2 * steps)));
        } else {
            y = a.y + (dy > 0 ? i : -i);
            const int64_t num = 2 * i * dx + (dx >= 0 ? steps : -steps);
            x = a.x + (num >= 0 ? num / (2 * steps) : -((-num) / (2 * steps)));
        }
        out.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    }
}

KRegion WideSegmentRegion(POINT a, POINT b, int width) {
    const double half = width / 2.0;
    const double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
    auto cap = [&](POINT p) {
        const int32_t x0 = p.x - width / 2, y0 = p.y - width / 2;
        return RoundBoxRegion(RECT{x0, y0, x0 + width, y0 + width}, width, width);
    };
    KRegion result = KRegion::Combine(cap(a), cap(b), KRegionOp::Or);
    const double len = std::hypot(bx - ax, by - ay);
    if (len == 0)
        return result;
    const double nx = -(by - ay) / len * half, ny = (bx - ax) / len * half;
    const std::vector<KPointF> quad = {
        {ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
    return KRegion::Combine(result, PolygonRegion(quad, {4}, 1), KRegionOp::Or);
}

RECT PenOuterBox(const RECT& box, int width) {
    return RECT{box.left - width / 2, box.top - width / 2, box.right + (width - 1) / 2,
                box.bottom + (width - 1) / 2};
}

// A box shrunk past nothing is empty, not turned inside out.
RECT ShrinkBox(const RECT& box, int by) {
    RECT r{box.left + by, box.top + by, box.right - by, box.bottom - by};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}
