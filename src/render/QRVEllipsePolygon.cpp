/*
 * Traces an ellipse, tilted or not, as a list of points and cuts an arc or a pie from it. The
 * right half is solved column by column and mirrored through the centre, which gives an outline
 * running anticlockwise from straight below the centre. AngleKey numbers directions in that same
 * sense, so FindKey can look up where an arc starts and ends.
 */
#include "render/QRVEllipsePolygon.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kColumns = 4096;
constexpr size_t kMaxArcPoints = 16384;

// The angle of (x, y), y pointing up, in whole degrees turned so that straight down is 0 and the angles
// rise anticlockwise.
int AngleKey(float x, float y) {
    int degrees = int(std::lround(std::atan2(y, x) * 180.0f / float(M_PI)));
    degrees = ((degrees % 360) + 360) % 360;
    return (degrees + 90) % 360;
}

// The outline point whose key is the vector's, by binary search; the last point looked at when none is.
size_t FindKey(const std::vector<int>& keys, int key) {
    // Several points can share one whole degree, and whichever the search meets first is taken.
    size_t low = 0, high = keys.size(), last = 0;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        last = middle;
        if (keys[middle] < key)
            low = middle + 1;
        else if (keys[middle] > key)
            high = middle;
        else
            return middle;
    }
    return last;
}

} // namespace

// Returns 0 on success, 101 for an ellipse that cannot be traced and 102 when memory runs out;
// points is empty after a failure.
int polygoniseEllipse(POINT c, POINT p1, POINT p2, POINT startVector, POINT endVector, int mode,
                      std::vector<POINT>& points) {
    points.clear();
    const float ux = float(p1.x - c.x), uy = float(p1.y - c.y);
    const float vx = float(p2.x - c.x), vy = float(p2.y - c.y);
    // p1 gives one half-axis with its direction. Of p2 only the distance counts, as the other axis
    // is taken at right angles to the first.
    const float uLength = std::sqrt(ux * ux + uy * uy), vLength = std::sqrt(vx * vx + vy * vy);
    const float cosine = ux / uLength, sine = uy / uLength;
    const float f = uLength * uLength, m = vLength * vLength;
    const float t = f * cosine * cosine + m * sine * sine;
    // t divides the roots below, so it may not be 0. It is NaN when p1 lies on c, where the cosine
    // is 0 / 0.
    if (t == 0.0f || std::isnan(t))
        return 101;
    // Wider steps keep large ellipses within the column limit: a half-axis of 10000 gives a step
    // of 3, so about 3334 columns reach its end.
    const int step = 1 + int(std::max(uLength, vLength) / 4096.0f);
    try {
        std::vector<POINT> lower, upper;
        lower.reserve(kColumns);
        upper.reserve(kColumns);
        for (int i = 0; i < kColumns; ++i) {
            const float x = float(i) * float(step);
            const float w = 2.0f * x * cosine * sine * (m - f);
            const float k = x * x * (m * cosine * cosine + f * sine * sine) - f * m;
            const float d = w * w - 4.0f * t * k;
            // No real root means that the column lies beyond the ellipse's right edge.
            if (d < 0.0f)
                break;
            const float root = std::sqrt(d);
            const LONG column = LONG(c.x + int(x));
            lower.push_back(POINT{column, LONG(c.y + int((-w + root) / (2.0f * t)))});
            upper.push_back(POINT{column, LONG(c.y + int((-w - root) / (2.0f * t)))});
        }
        // A full list means that the edge was not reached, so the halves would not close.
        if (lower.size() == size_t(kColumns))
            return 101;
        std::vector<POINT> outline(lower);
        outline.insert(outline.end(), upper.rbegin(), upper.rend());
        // Fixed beforehand because the loop lengthens the outline. A point 30 right of and 10
        // below the centre gains a partner 30 left and 10 above.
        const size_t half = outline.size();
        for (size_t i = 0; i < half; ++i)
            outline.push_back(POINT{2 * c.x - outline[i].x, 2 * c.y - outline[i].y});
        if (mode == kEllipseOutline) {
            points = std::move(outline);
            return 0;
        }
        std::vector<int> keys(outline.size());
        // The outline's y grows downwards and is turned round here; the start and end vectors are
        // used as given, so they must be relative to the centre with y pointing up.
        for (size_t i = 0; i < outline.size(); ++i)
            keys[i] = AngleKey(float(outline[i].x - c.x), float(c.y - outline[i].y));
        const size_t start = FindKey(keys, AngleKey(float(startVector.x), float(startVector.y)));
        const size_t end = FindKey(keys, AngleKey(float(endVector.x), float(endVector.y)));
        if (mode == kEllipsePie)
            points.push_back(c);
        // Both ends are included and the walk wraps past the last point; equal ends give a single
        // outline point.
        for (size_t i = start; points.size() < kMaxArcPoints; i = (i + 1) % outline.size()) {
            points.push_back(outline[i]);
            if (i == end)
                break;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        points.clear();
        return 102;
    }
}
