// The pixel sets of shapes: polygons, rounded boxes and ellipses, lines and wide strokes, as regions.
#pragma once

#include "platform/gdi/Region.h"

#include <vector>

struct KPointF {
    double x = 0;
    double y = 0;
};

// Pixels whose centres lie inside the polygons (ALTERNATE or WINDING); counts gives each polygon's size.
KRegion PolygonRegion(const std::vector<KPointF>& points, const std::vector<int>& counts, int fillMode);
// The box [left, right) x [top, bottom) with elliptic corners of the given width and height; corners as
// large as the box give an ellipse.
KRegion RoundBoxRegion(const RECT& box, int cornerWidth, int cornerHeight);
KRegion RegionFromPixels(std::vector<POINT> pixels);
// The pixels of a one-pixel line from a to b, without b.
void AppendLinePixels(POINT a, POINT b, std::vector<POINT>& out);
// A stroke of the given width along a segment, with round ends.
KRegion WideSegmentRegion(POINT a, POINT b, int width);
// The box that a pen of `width` centred on the edge pixels of box covers from outside.
RECT PenOuterBox(const RECT& box, int width);
RECT ShrinkBox(const RECT& box, int by);
