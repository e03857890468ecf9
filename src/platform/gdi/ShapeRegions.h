// The pixel sets of shapes: polygons, rounded boxes and ellipses, lines and wide strokes, as regions.
#pragma once

#include "platform/gdi/Region.h"

#include <climits>
#include <cstdint>
#include <vector>

struct KPointF {
    double x = 0;
    double y = 0;
};

// How much of a shape is worked out. Drawing gives the box its target can show, so a figure however far
// it reaches costs only what can be seen. A region the program creates has no target: it keeps the whole
// 32-bit plane, runs of equal rows are found without visiting every row, and a region that would still
// need more row evaluations than `budget` is refused (exhausted) instead of filling memory band by band.
struct KShapeLimit {
    RECT box{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    int64_t budget = INT64_MAX;
    bool exhausted = false;

    // False, and exhausted from then on, once work no longer fits in what is left.
    bool Spend(int64_t work);
};

// Drawing into a target whose visible part lies within box.
KShapeLimit DrawingLimit(const RECT& box);
// Regions created by the program: some 64 MiB of bands at most.
KShapeLimit CreationLimit();

// Pixels whose integer points lie inside the polygons (ALTERNATE or WINDING), left and top edges included,
// right and bottom ones not; counts gives each polygon's size.
KRegion PolygonRegion(const std::vector<KPointF>& points, const std::vector<int>& counts, int fillMode,
                      KShapeLimit& limit);
// The box [left, right) x [top, bottom) with elliptic corners of the given width and height; corners as
// large as the box give an ellipse.
KRegion RoundBoxRegion(const RECT& box, int64_t cornerWidth, int64_t cornerHeight, KShapeLimit& limit);
KRegion RegionFromPixels(std::vector<POINT> pixels);

// The steps of the one-pixel line from a to b (without b) whose pixels lie inside a box: [first, last) of
// count. Step i is the i-th pixel from a, which styled pens count to keep their phase where a line is cut.
struct KLineSteps {
    int64_t first = 0;
    int64_t last = 0;
    int64_t count = 0;
};
KLineSteps LineStepsInside(POINT a, POINT b, const RECT& box);
POINT LinePixel(POINT a, POINT b, int64_t step);

// A stroke of the given width along a segment, with round ends.
KRegion WideSegmentRegion(POINT a, POINT b, int width, KShapeLimit& limit);
// The box that a pen of `width` centred on the edge pixels of box covers from outside.
RECT PenOuterBox(const RECT& box, int width);
RECT ShrinkBox(const RECT& box, int by);
