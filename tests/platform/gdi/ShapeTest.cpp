#include "GdiTestUtil.h"

#include <algorithm>
#include <functional>

namespace {

constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kFill = RGB(255, 0, 0);

// A white DIB with a black pen of the given style and width and a red brush selected.
struct KCanvas : KDibDC {
    HPEN pen;
    HBRUSH brush;
    KCanvas(int w, int h, int style = PS_SOLID, int penWidth = 1) : KDibDC(w, h) {
        Fill(RGB(255, 255, 255));
        pen = CreatePen(style, penWidth, kInk);
        brush = CreateSolidBrush(kFill);
        SelectObject(dc, pen);
        SelectObject(dc, brush);
    }
    ~KCanvas() {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(pen);
        DeleteObject(brush);
    }
    // '#' pen, 'o' brush, '.' untouched white, '?' anything else.
    std::vector<std::string> Picture() const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string s;
            for (int x = 0; x < width; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                s += c == kInk ? '#' : c == kFill ? 'o' : c == RGB(255, 255, 255) ? '.' : '?';
            }
            rows.push_back(s);
        }
        return rows;
    }
};

using Rows = std::vector<std::string>;

} // namespace

TEST(Shapes, RectangleLeavesOutItsRightAndBottomEdges) {
    KCanvas c(6, 5);
    Rectangle(c.dc, 1, 1, 5, 4);
    EXPECT_EQ(c.Picture(), (Rows{"......", ".####.", ".#oo#.", ".####.", "......"}));
}

TEST(Shapes, RectangleWithoutPenIsOnePixelSmaller) {
    KCanvas c(5, 4, PS_NULL);
    Rectangle(c.dc, 1, 1, 5, 4);
    EXPECT_EQ(c.Picture(), (Rows{".....", ".ooo.", ".ooo.", "....."}));
}

TEST(Shapes, WidePensStraddleTheEdgeUnlessInsideFrame) {
    KCanvas wide(7, 7, PS_SOLID, 3);
    Rectangle(wide.dc, 2, 2, 5, 5);
    EXPECT_EQ(wide.Picture(),
              (Rows{".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}));
    KCanvas inside(6, 6, PS_INSIDEFRAME, 2);
    Rectangle(inside.dc, 0, 0, 6, 6);
    EXPECT_EQ(inside.Picture(), (Rows{"######", "######", "##oo##", "##oo##", "######", "######"}));
}

TEST(Shapes, EllipseTouchesEveryEdgeOfItsBoxAndNothingBeyond) {
    KCanvas c(9, 7);
    Ellipse(c.dc, 0, 0, 9, 7);
    const Rows p = c.Picture();
    EXPECT_NE(p[0].find('#'), std::string::npos);
    EXPECT_NE(p[6].find('#'), std::string::npos);
    EXPECT_EQ(p[3].front(), '#');
    EXPECT_EQ(p[3].back(), '#');
    EXPECT_EQ(p[0].front(), '.'); // corners stay outside
    EXPECT_EQ(p[6].back(), '.');
    EXPECT_EQ(p[3][4], 'o');
    for (const std::string& row : p) // left-right symmetry
        EXPECT_EQ(row, std::string(row.rbegin(), row.rend()));
}

TEST(Shapes, LineToLeavesOutItsEndPointAndMovesThere) {
    KCanvas c(5, 4);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 4, 0);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 2, 3);
    EXPECT_EQ(c.Picture(), (Rows{"####.", "#....", ".#...", "....."}));
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 3);
}

// Lines along a row or a column that run off the canvas, either way: the start pixel is drawn, the end
// pixel is not, and a dotted pen counts its phase from the start.
TEST(Shapes, RowAndColumnLinesCutByTheCanvasKeepTheirEnds) {
    struct Case {
        const char* name;
        int style;
        POINT from, to;
        Rows expected;
    };
    const Case cases[] = {
        {"leftwards across", PS_SOLID, {8, 0}, {-3, 0}, {"######", "......", "......"}},
        {"leftwards inside", PS_SOLID, {4, 1}, {1, 1}, {"......", "..###.", "......"}},
        {"rightwards from outside", PS_SOLID, {-5, 2}, {3, 2}, {"......", "......", "###..."}},
        {"upwards from below", PS_SOLID, {2, 9}, {2, 1}, {"......", "......", "..#..."}},
        {"downwards from above", PS_SOLID, {5, -4}, {5, 2}, {".....#", ".....#", "......"}},
        {"above the canvas", PS_SOLID, {-2, -1}, {9, -1}, {"......", "......", "......"}},
        {"beside the canvas", PS_SOLID, {6, -2}, {6, 5}, {"......", "......", "......"}},
        {"dotted leftwards", PS_DOT, {8, 0}, {-1, 0}, {"###ooo", "......", "......"}},
    };
    for (const Case& k : cases) {
        KCanvas c(6, 3, k.style);
        SetBkColor(c.dc, kFill);
        MoveToEx(c.dc, k.from.x, k.from.y, nullptr);
        LineTo(c.dc, k.to.x, k.to.y);
        EXPECT_EQ(c.Picture(), k.expected) << k.name;
    }
}

TEST(Shapes, XorPenTwiceRestoresThePixels) {
    KCanvas c(6, 1);
    SetROP2(c.dc, R2_XORPEN);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    for (int i = 0; i < 2; ++i) {
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 6, 0);
        EXPECT_EQ(c.Picture()[0], i == 0 ? "######" : "......");
    }
}

TEST(Shapes, DottedPenAlternatesThreeOnThreeOffWithOpaqueGaps) {
    KCanvas c(12, 1, PS_DOT);
    SetBkColor(c.dc, kFill);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 12, 0);
    EXPECT_EQ(c.Picture()[0], "###ooo###ooo");
    SetBkMode(c.dc, TRANSPARENT);
    c.Fill(RGB(255, 255, 255));
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 12, 0);
    EXPECT_EQ(c.Picture()[0], "###...###...");
}

TEST(Shapes, PolygonFillModesDifferInsideAnOverlap) {
    // Two overlapping squares drawn as one polygon that winds twice around the middle.
    const POINT pts[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {6, 0}, {6, 6}, {0, 6}};
    for (int mode : {ALTERNATE, WINDING}) {
        KCanvas c(8, 8, PS_NULL);
        SetPolyFillMode(c.dc, mode);
        Polygon(c.dc, pts, 8);
        EXPECT_EQ(c.Picture()[3][3], mode == WINDING ? 'o' : '.') << mode;
    }
    KCanvas outlined(8, 8);
    Polygon(outlined.dc, pts, 4);
    const Rows p = outlined.Picture();
    EXPECT_EQ(p[6], "#######."); // the pen reaches the far corner point
    EXPECT_EQ(p[3], "#ooooo#.");
}

// Filled figures drawn with a one-pixel pen: the brush meets the pen exactly, with no hole between them and
// nothing outside the outline. The arrows are the glyphs of the scroll-bar buttons.
TEST(Shapes, PolygonFillMeetsItsOutline) {
    struct Case {
        const char* name;
        std::vector<POINT> points;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {"up",
         {{1, 4}, {7, 4}, {4, 1}},
         {".........", "....#....", "...#o#...", "..#ooo#..", ".#######.", "........."}},
        {"down",
         {{1, 1}, {7, 1}, {4, 4}},
         {".........", ".#######.", "..#ooo#..", "...#o#...", "....#....", "........."}},
        {"left",
         {{4, 1}, {4, 7}, {1, 4}},
         {"......", "....#.", "...##.", "..#o#.", ".#oo#.", "..#o#.", "...##.", "....#.", "......"}},
        {"right",
         {{1, 1}, {1, 7}, {4, 4}},
         {"......", ".#....", ".##...", ".#o#..", ".#oo#.", ".#o#..", ".##...", ".#....", "......"}},
        {"triangle",
         {{4, 2}, {4, 10}, {9, 6}},
         {"...........", "...........", "....#......", "....##.....", "....#o##...", "....#ooo#..",
          "....#oooo#.", "....#ooo#..", "....#o##...", "....##.....", "....#......", "..........."}},
    };
    for (const Case& k : cases) {
        KCanvas c(static_cast<int>(k.expected[0].size()), static_cast<int>(k.expected.size()));
        Polygon(c.dc, k.points.data(), static_cast<int>(k.points.size()));
        EXPECT_EQ(c.Picture(), k.expected) << k.name;
        // With a pen of the brush's own colour the figure covers the same pixels, all in that colour.
        KCanvas same(static_cast<int>(k.expected[0].size()), static_cast<int>(k.expected.size()));
        HPEN fillPen = CreatePen(PS_SOLID, 1, kFill);
        HGDIOBJ previous = SelectObject(same.dc, fillPen);
        Polygon(same.dc, k.points.data(), static_cast<int>(k.points.size()));
        Rows expected = k.expected;
        for (std::string& row : expected)
            std::replace(row.begin(), row.end(), '#', 'o');
        EXPECT_EQ(same.Picture(), expected) << k.name << " with the brush's colour as pen";
        SelectObject(same.dc, previous);
        DeleteObject(fillPen);
    }
}

namespace {

// A figure is solid when every untouched pixel can be reached from the canvas border through untouched
// pixels, and no brush pixel touches an untouched one.
void ExpectSolidFigure(const Rows& p, const char* name) {
    const int h = static_cast<int>(p.size()), w = static_cast<int>(p[0].size());
    std::vector<std::string> outside(p.size(), std::string(p[0].size(), ' '));
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && p[y][x] == '.')
                stack.push_back({x, y});
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x < 0 || y < 0 || x >= w || y >= h || p[y][x] != '.' || outside[y][x] == 'x')
            continue;
        outside[y][x] = 'x';
        stack.insert(stack.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            EXPECT_NE(p[y][x], '?') << name << " at " << x << "," << y;
            if (p[y][x] == '.') {
                EXPECT_EQ(outside[y][x], 'x') << name << ": hole at " << x << "," << y;
            }
            if (p[y][x] != 'o')
                continue;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h) {
                    EXPECT_NE(p[ny][nx], '.') << name << ": brush outside the outline at " << x << "," << y;
                }
            }
        }
}

} // namespace

TEST(Shapes, PieAndChordFillsMeetTheirOutlines) {
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
    };
    const std::vector<Case> cases = {
        {"pie", [](HDC dc) { Pie(dc, 1, 1, 21, 21, 21, 4, 4, 21); }},
        {"pie, other half", [](HDC dc) { Pie(dc, 1, 1, 21, 21, 4, 21, 21, 4); }},
        {"narrow pie", [](HDC dc) { Pie(dc, 1, 1, 21, 21, 21, 9, 21, 1); }},
        {"flat pie", [](HDC dc) { Pie(dc, 1, 4, 23, 17, 0, 0, 23, 18); }},
        {"chord", [](HDC dc) { Chord(dc, 1, 1, 21, 21, 21, 4, 4, 21); }},
        {"off-centre chord", [](HDC dc) { Chord(dc, 1, 1, 21, 21, 21, 6, 1, 6); }},
    };
    for (const Case& k : cases) {
        KCanvas c(23, 23);
        k.draw(c.dc);
        ExpectSolidFigure(c.Picture(), k.name);
    }
}

// The chord is bounded by its secant and the arc that runs in the DC's arc direction from the first radial
// to the second, whichever side of the centre the secant passes.
TEST(Shapes, ChordFillsTheSideOfItsArc) {
    struct Case {
        int direction;
        POINT start, end;
        POINT inside, outside;
    };
    const Case cases[] = {
        {AD_COUNTERCLOCKWISE, {20, 5}, {0, 5}, {10, 1}, {10, 15}},   // the small cap at the top
        {AD_CLOCKWISE, {20, 5}, {0, 5}, {10, 15}, {10, 1}},          // the rest of the disc
        {AD_COUNTERCLOCKWISE, {0, 15}, {20, 15}, {10, 18}, {10, 5}}, // the small cap at the bottom
        {AD_CLOCKWISE, {0, 15}, {20, 15}, {10, 5}, {10, 18}},
        {AD_COUNTERCLOCKWISE, {15, 0}, {15, 20}, {5, 10}, {18, 10}}, // most of the disc, left of x = 15
        {AD_COUNTERCLOCKWISE, {20, 10}, {0, 10}, {10, 5}, {10, 15}}, // through the centre: the upper half
    };
    for (const Case& k : cases) {
        KCanvas c(21, 21, PS_NULL);
        SetArcDirection(c.dc, k.direction);
        Chord(c.dc, 0, 0, 20, 20, k.start.x, k.start.y, k.end.x, k.end.y);
        const Rows p = c.Picture();
        EXPECT_EQ(p[k.inside.y][k.inside.x], 'o') << k.start.x << "," << k.start.y << " dir " << k.direction;
        EXPECT_EQ(p[k.outside.y][k.outside.x], '.')
            << k.start.x << "," << k.start.y << " dir " << k.direction;
    }
}

TEST(Shapes, PieFillsOnlyItsSector) {
    KCanvas c(10, 10);
    // From the right-hand radial counter-clockwise to the top one: the upper right quarter.
    Pie(c.dc, 0, 0, 10, 10, 10, 5, 5, 0);
    EXPECT_EQ(c.Picture()[2][7], 'o');
    EXPECT_EQ(c.Picture()[7][2], '.');
    EXPECT_EQ(c.Picture()[7][7], '.');
}

TEST(Shapes, FloodFillStopsAtTheBorderColour) {
    KCanvas c(6, 3);
    MoveToEx(c.dc, 3, 0, nullptr);
    LineTo(c.dc, 3, 3);
    EXPECT_TRUE(FloodFill(c.dc, 0, 1, kInk));
    EXPECT_EQ(c.Picture(), (Rows{"ooo#..", "ooo#..", "ooo#.."}));
    EXPECT_FALSE(FloodFill(c.dc, 3, 1, kInk)); // starting on the border fills nothing
    EXPECT_TRUE(ExtFloodFill(c.dc, 5, 0, RGB(255, 255, 255), FLOODFILLSURFACE));
    EXPECT_EQ(c.Picture()[2], "ooo#oo");
}

TEST(Shapes, FillRectAndFrameRectExcludeTheFarEdges) {
    KCanvas c(5, 4);
    const RECT r{1, 1, 4, 3};
    FillRect(c.dc, &r, c.brush);
    EXPECT_EQ(c.Picture(), (Rows{".....", ".ooo.", ".ooo.", "....."}));
    const RECT frame{0, 0, 5, 4};
    FrameRect(c.dc, &frame, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.Picture(), (Rows{"#####", "#ooo#", "#ooo#", "#####"}));
    InvertRect(c.dc, &r);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 255, 255));
}

TEST(Shapes, HatchBrushWithTransparentBackgroundPaintsOnlyItsLines) {
    KCanvas c(4, 2, PS_NULL);
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kInk);
    SelectObject(c.dc, hatch);
    SetBkMode(c.dc, TRANSPARENT);
    Rectangle(c.dc, 0, 0, 5, 3);
    EXPECT_EQ(c.Picture(), (Rows{"####", "...."}));
    SelectObject(c.dc, c.brush);
    DeleteObject(hatch);
}

// Figures whose coordinates reach far beyond a small canvas, as a metafile with a large scale draws them:
// only what the canvas shows is painted, and drawing them must finish as quickly as a small figure.
TEST(Shapes, HugeFiguresPaintOnlyWhatTheCanvasShows) {
    constexpr int kFar = 1 << 30;
    struct Case {
        const char* name;
        int style, width;
        std::function<void(HDC)> draw;
        Rows expected;
    };
    const Rows filled{"oooooo", "oooooo", "oooooo", "oooooo"};
    const std::vector<Case> cases = {
        {"polygon", PS_SOLID, 1,
         [](HDC dc) {
             const POINT pts[] = {{-kFar, -kFar}, {kFar, -kFar}, {0, kFar}};
             Polygon(dc, pts, 3);
         },
         filled},
        {"ellipse", PS_SOLID, 1, [](HDC dc) { Ellipse(dc, -kFar, -kFar, kFar, kFar); }, filled},
        {"round rect", PS_SOLID, 1, [](HDC dc) { RoundRect(dc, -kFar, -kFar, kFar, kFar, 64, 64); }, filled},
        {"chord", PS_SOLID, 1, [](HDC dc) { Chord(dc, -kFar, -kFar, kFar, kFar, kFar, 0, -kFar, 0); },
         Rows{"######", "......", "......", "......"}},
        {"diagonal line", PS_SOLID, 1,
         [](HDC dc) {
             MoveToEx(dc, -kFar, -kFar, nullptr);
             LineTo(dc, kFar, kFar);
         },
         Rows{"#.....", ".#....", "..#...", "...#.."}},
        {"wide line", PS_SOLID, 3,
         [](HDC dc) {
             MoveToEx(dc, -kFar, 1, nullptr);
             LineTo(dc, kFar, 1);
         },
         Rows{"######", "######", "######", "......"}},
        // The dots keep their phase from the line's far-away start: 805306369 pixels before x = 0 is one
        // pixel into a three-on, three-off period.
        {"dotted line", PS_DOT, 1,
         [](HDC dc) {
             MoveToEx(dc, -805306369, 2, nullptr);
             LineTo(dc, kFar, 2);
         },
         Rows{"......", "......", "##ooo#", "......"}},
        {"transparent hatch", PS_NULL, 1,
         [](HDC dc) {
             HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kInk);
             HGDIOBJ old = SelectObject(dc, hatch);
             SetBkMode(dc, TRANSPARENT);
             Rectangle(dc, -kFar, -kFar, kFar, kFar);
             SelectObject(dc, old);
             DeleteObject(hatch);
         },
         Rows{"######", "......", "......", "......"}},
    };
    for (const Case& k : cases) {
        KCanvas c(6, 4, k.style, k.width);
        SetBkColor(c.dc, kFill);
        k.draw(c.dc);
        EXPECT_EQ(c.Picture(), k.expected) << k.name;
    }
}
