#include "platform/gdi/ShapeRegions.h"

#include <algorithm>
#include <cmath>

namespace {

struct KCrossing {
    double x;
    int winding;
};

// A polygon's pixels are sampled where pen lines run, at the integer points (x, y): so a figure's fill
// meets the outline its pen draws through the same vertices. Curved boxes sample at pixel centres, as their
// outlines are rings of the same kind of region.
// An edge of a polygon, upper end first, crossed by the rows [firstRow, endRow).
struct KEdge {
    KPointF a, b;
    int winding;
    int64_t firstRow, endRow;
    double XAt(int64_t y) const { return a.x + (double(y) - a.y) * (b.x - a.x) / (b.y - a.y); }
};

// The first row at or below `at`.
int64_t FirstRowReaching(double at) {
    constexpr double kFar = 1e15;
    return static_cast<int64_t>(std::ceil(std::clamp(at, -kFar, kFar)));
}

// The first column at or right of a polygon edge: left edges include, right edges exclude. Columns outside
// the box stop at its sides, which keeps the spans of what the box shows unchanged.
int32_t PolygonColumnOf(double x, const RECT& box) {
    return static_cast<int32_t>(std::clamp(std::ceil(x), double(box.left), double(box.right)));
}

// The first column whose centre lies at or right of x.
int32_t ColumnOf(double x, const RECT& box) {
    return static_cast<int32_t>(std::clamp(std::ceil(x - 0.5), double(box.left), double(box.right)));
}

int32_t ClampedRow(int64_t y) {
    return static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
}

// The first row after y and before end whose key differs from y's. Between two events every edge of a
// shape moves one way only, so equal keys at two rows mean equal rows between them: the search leaps
// ahead and halves back instead of visiting every row of a tall shape.
template <class KeyAt> int64_t EndOfEqualRows(int64_t y, int64_t end, const KShapeLimit& limit, KeyAt keyAt) {
    const auto key = keyAt(y);
    int64_t same = y, differs = end;
    for (int64_t step = 1; y + step < end && !limit.exhausted; step *= 2) {
        if (keyAt(y + step) != key) {
            differs = y + step;
            break;
        }
        same = y + step;
    }
    while (differs - same > 1 && !limit.exhausted) {
        const int64_t mid = same + (differs - same) / 2;
        (keyAt(mid) == key ? same : differs) = mid;
    }
    return differs;
}

std::vector<KEdge> PolygonEdges(const std::vector<KPointF>& points, const std::vector<int>& counts) {
    std::vector<KEdge> edges;
    size_t first = 0;
    for (int count : counts) {
        if (count < 2 || first + count > points.size())
            break;
        for (int i = 0; i < count; ++i) {
            const KPointF a = points[first + i], b = points[first + (i + 1) % count];
            if (a.y == b.y)
                continue;
            KEdge e = a.y < b.y ? KEdge{a, b, 1, 0, 0} : KEdge{b, a, -1, 0, 0};
            e.firstRow = FirstRowReaching(e.a.y);
            e.endRow = FirstRowReaching(e.b.y);
            if (e.firstRow < e.endRow)
                edges.push_back(e);
        }
        first += count;
    }
    std::sort(edges.begin(), edges.end(),
              [](const KEdge& l, const KEdge& r) { return l.firstRow < r.firstRow; });
    return edges;
}

void PolygonRowSpans(const std::vector<const KEdge*>& active, int64_t y, int fillMode, const RECT& box,
                     std::vector<KCrossing>& crossings, std::vector<KSpan>& row) {
    crossings.clear();
    for (const KEdge* e : active)
        crossings.push_back({e->XAt(y), e->winding});
    std::sort(crossings.begin(), crossings.end(),
              [](const KCrossing& l, const KCrossing& r) { return l.x < r.x; });
    row.clear();
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].winding;
        const bool inside = fillMode == 2 ? winding != 0 : (i % 2) == 0;
        if (!inside)
            continue;
        const int32_t x0 = PolygonColumnOf(crossings[i].x, box),
                      x1 = PolygonColumnOf(crossings[i + 1].x, box);
        if (x0 >= x1)
            continue;
        if (!row.empty() && row.back().right >= x0)
            row.back().right = std::max(row.back().right, x1);
        else
            row.push_back({x0, x1});
    }
}

} // namespace

bool KShapeLimit::Spend(int64_t work) {
    if (exhausted || work > budget) {
        exhausted = true;
        return false;
    }
    budget -= work;
    return true;
}

KShapeLimit DrawingLimit(const RECT& box) {
    return KShapeLimit{box};
}

KShapeLimit CreationLimit() {
    KShapeLimit limit;
    limit.budget = int64_t(1) << 21; // edge rows: about a million bands of a few spans
    return limit;
}

KRegion PolygonRegion(const std::vector<KPointF>& points, const std::vector<int>& counts, int fillMode,
                      KShapeLimit& limit) {
    const std::vector<KEdge> edges = PolygonEdges(points, counts);
    if (edges.empty())
        return KRegion();
    int64_t lowest = INT64_MIN;
    for (const KEdge& e : edges)
        lowest = std::max(lowest, e.endRow);
    int64_t y = std::max<int64_t>(edges.front().firstRow, limit.box.top);
    const int64_t end = std::min<int64_t>(lowest, limit.box.bottom);
    std::vector<KBand> bands;
    std::vector<const KEdge*> active;
    std::vector<KCrossing> crossings;
    std::vector<int32_t> columns;
    std::vector<KSpan> row;
    auto columnsAt = [&](int64_t at) -> const std::vector<int32_t>& {
        limit.Spend(static_cast<int64_t>(active.size()));
        columns.clear();
        for (const KEdge* e : active)
            columns.push_back(PolygonColumnOf(e->XAt(at), limit.box));
        return columns;
    };
    size_t next = 0;
    while (y < end) {
        std::erase_if(active, [&](const KEdge* e) { return e->endRow <= y; });
        for (; next < edges.size() && edges[next].firstRow <= y; ++next)
            if (edges[next].endRow > y)
                active.push_back(&edges[next]);
        // Until the next edge starts or ends, the rows differ only where an edge's column moves.
        int64_t change = next < edges.size() ? std::min(edges[next].firstRow, end) : end;
        for (const KEdge* e : active)
            change = std::min(change, e->endRow);
        while (!active.empty() && y < change) {
            const int64_t until = EndOfEqualRows(y, change, limit, columnsAt);
            if (limit.exhausted)
                return KRegion();
            PolygonRowSpans(active, y, fillMode, limit.box, crossings, row);
            if (!row.empty())
                bands.push_back({ClampedRow(y), ClampedRow(until), row});
            y = until;
        }
        y = change;
    }
    return KRegion::FromBands(std::move(bands));
}

KRegion RoundBoxRegion(const RECT& box, int64_t cornerWidth, int64_t cornerHeight, KShapeLimit& limit) {
    const int64_t l = std::min(box.left, box.right), r = std::max(box.left, box.right);
    const int64_t t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
    const double ew = double(std::min(std::abs(cornerWidth), r - l)),
                 eh = double(std::min(std::abs(cornerHeight), b - t));
    if (ew <= 0 || eh <= 0) {
        KRegion plain(RECT{ClampedRow(l), ClampedRow(t), ClampedRow(r), ClampedRow(b)});
        plain.IntersectRect(limit.box);
        return plain;
    }
    const double rx = ew / 2, ry = eh / 2;
    // A row's part of the box (upper corners, straight sides, lower corners) and its clamped ends.
    struct KRowKey {
        int part;
        int32_t x0, x1;
        bool operator==(const KRowKey&) const = default;
    };
    auto keyAt = [&](int64_t y) {
        limit.Spend(1);
        const double yc = double(y) + 0.5;
        double dy = 0;
        int part = 1;
        if (yc < t + ry)
            dy = t + ry - yc, part = 0;
        else if (yc > b - ry)
            dy = yc - (b - ry), part = 2;
        if (dy > ry)
            return KRowKey{part, limit.box.left, limit.box.left};
        const double dx = rx * std::sqrt(std::max(0.0, 1 - (dy / ry) * (dy / ry)));
        const int32_t x0 = ColumnOf(l + rx - dx, limit.box);
        const int32_t x1 = static_cast<int32_t>(
            std::clamp(std::floor(r - rx + dx - 0.5) + 1, double(limit.box.left), double(limit.box.right)));
        return KRowKey{part, x0, x1};
    };
    std::vector<KBand> bands;
    const int64_t end = std::min<int64_t>(b, limit.box.bottom);
    for (int64_t y = std::max<int64_t>(t, limit.box.top); y < end;) {
        const int64_t until = EndOfEqualRows(y, end, limit, keyAt);
        if (limit.exhausted)
            return KRegion();
        const KRowKey key = keyAt(y);
        if (key.x0 < key.x1)
            bands.push_back({ClampedRow(y), ClampedRow(until), {{key.x0, key.x1}}});
        y = until;
    }
    return KRegion::FromBands(std::move(bands));
}

namespace {

// Orders pixels by row, then column. Lines give a few pixels to each of a limited range of rows: those are
// bucketed by row first, so only each row's few columns need sorting.
void SortPixelsByRow(std::vector<POINT>& pixels) {
    auto byRowThenColumn = [](const POINT& a, const POINT& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
    if (pixels.size() < 64) {
        std::sort(pixels.begin(), pixels.end(), byRowThenColumn);
        return;
    }
    const auto [low, high] = std::minmax_element(pixels.begin(), pixels.end(),
                                                 [](const POINT& a, const POINT& b) { return a.y < b.y; });
    const int64_t rows = int64_t(high->y) - low->y + 1;
    if (rows > int64_t(pixels.size()) * 4) {
        std::sort(pixels.begin(), pixels.end(), byRowThenColumn);
        return;
    }
    const int32_t top = low->y;
    std::vector<uint32_t> starts(size_t(rows) + 1, 0);
    for (const POINT& p : pixels)
        ++starts[size_t(p.y - top) + 1];
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    std::vector<POINT> sorted(pixels.size());
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (const POINT& p : pixels)
        sorted[next[size_t(p.y - top)]++] = p;
    for (size_t row = 0; row + 1 < starts.size(); ++row)
        std::sort(sorted.begin() + starts[row], sorted.begin() + starts[row + 1],
                  [](const POINT& a, const POINT& b) { return a.x < b.x; });
    pixels = std::move(sorted);
}

} // namespace

KRegion RegionFromPixels(std::vector<POINT> pixels) {
    SortPixelsByRow(pixels);
    std::vector<KBand> bands;
    for (const POINT& p : pixels) {
        if (bands.empty() || bands.back().top != p.y)
            bands.push_back({p.y, p.y + 1, {}});
        std::vector<KSpan>& row = bands.back().spans;
        if (!row.empty() && row.back().right >= p.x)
            row.back().right = std::max(row.back().right, p.x + 1);
        else
            row.push_back({p.x, p.x + 1});
    }
    return KRegion::FromBands(std::move(bands));
}

POINT LinePixel(POINT a, POINT b, int64_t step) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t steps = std::max(std::abs(dx), std::abs(dy));
    // The minor coordinate is rounded from the exact line, halves away from the start.
    auto minor = [&](int64_t start, int64_t d) {
        const __int128 num = __int128(2) * step * d + (d >= 0 ? steps : -steps);
        return start + static_cast<int64_t>(num >= 0 ? num / (2 * steps) : -((-num) / (2 * steps)));
    };
    if (std::abs(dx) >= std::abs(dy))
        return POINT{static_cast<LONG>(a.x + (dx > 0 ? step : -step)), static_cast<LONG>(minor(a.y, dy))};
    return POINT{static_cast<LONG>(minor(a.x, dx)), static_cast<LONG>(a.y + (dy > 0 ? step : -step))};
}

KLineSteps LineStepsInside(POINT a, POINT b, const RECT& box) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    KLineSteps s;
    s.count = std::max(std::abs(dx), std::abs(dy));
    s.last = s.count;
    if (dx == 0 || dy == 0) {
        // Along a row or a column only the moving coordinate can leave the box: step i is i pixels from
        // the start.
        const bool across = dy == 0;
        const int64_t fixed = across ? a.y : a.x, start = across ? a.x : a.y;
        const int64_t lo = across ? box.left : box.top, hi = across ? box.right : box.bottom;
        const bool rising = (across ? dx : dy) >= 0;
        if (fixed < (across ? box.top : box.left) || fixed >= (across ? box.bottom : box.right)) {
            s.last = s.first;
            return s;
        }
        s.first = std::clamp<int64_t>(rising ? lo - start : start - hi + 1, 0, s.count);
        s.last = std::clamp<int64_t>(rising ? hi - start : start - lo + 1, s.first, s.count);
        return s;
    }
    // Both coordinates move one way only along the line, so the steps inside form one run whose ends are
    // found by halving rather than by walking the whole line.
    auto firstStepWhere = [&](auto holds) {
        int64_t lo = 0, hi = s.count;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (holds(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    auto narrow = [&](auto coordinate, bool rising, int32_t lo, int32_t hi) {
        if (rising) {
            s.first = std::max(s.first, firstStepWhere([&](int64_t i) { return coordinate(i) >= lo; }));
            s.last = std::min(s.last, firstStepWhere([&](int64_t i) { return coordinate(i) >= hi; }));
        } else {
            s.first = std::max(s.first, firstStepWhere([&](int64_t i) { return coordinate(i) < hi; }));
            s.last = std::min(s.last, firstStepWhere([&](int64_t i) { return coordinate(i) < lo; }));
        }
    };
    narrow([&](int64_t i) { return LinePixel(a, b, i).x; }, dx >= 0, box.left, box.right);
    narrow([&](int64_t i) { return LinePixel(a, b, i).y; }, dy >= 0, box.top, box.bottom);
    s.last = std::max(s.last, s.first);
    return s;
}

KRegion WideSegmentRegion(POINT a, POINT b, int width, KShapeLimit& limit) {
    const double half = width / 2.0;
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    auto cap = [&](POINT p) {
        const int32_t x0 = p.x - width / 2, y0 = p.y - width / 2;
        return RoundBoxRegion(RECT{x0, y0, x0 + width, y0 + width}, width, width, limit);
    };
    KRegion result = KRegion::Combine(cap(a), cap(b), KRegionOp::Or);
    const double len = std::hypot(bx - ax, by - ay);
    if (len == 0)
        return result;
    const double nx = -(by - ay) / len * half, ny = (bx - ax) / len * half;
    const std::vector<KPointF> quad = {
        {ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
    return KRegion::Combine(result, PolygonRegion(quad, {4}, 1, limit), KRegionOp::Or);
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
