#include "GdiTestUtil.h"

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
