// Ellipses that GDI cannot draw (turned ones, given by conjugate diameters) as outlines of points.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>
#include <vector>

enum QRVEllipseMode : int {
    kEllipseOutline = 0, // the closed outline
    kEllipseArc = 1,     // the open arc from the start to the end vector
    kEllipsePie = 2,     // the arc with the centre first
    kEllipseChord = 3,   // the arc, to be closed straight
};

// The ellipse with centre c whose first conjugate diameter ends at p1 and whose second semi-axis is
// |p2 − c| at right angles to it, as points running anticlockwise on the page from below the centre; for
// arcs from the point the start vector (y pointing up) meets to the one the end vector meets. 0 with the
// points, 101 for a degenerate ellipse, 102 without memory.
int polygoniseEllipse(POINT c, POINT p1, POINT p2, POINT startVector, POINT endVector, int mode,
                      std::vector<POINT>& points);
