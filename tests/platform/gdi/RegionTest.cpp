#include "GdiTestUtil.h"

namespace {

// The pixels of a region in a w x h window as '#' and '.'.
std::vector<std::string> Picture(HRGN r, int w, int h) {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string s;
        for (int x = 0; x < w; ++x)
            s += PtInRegion(r, x, y) ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

using Rows = std::vector<std::string>;

} // namespace

TEST(Regions, CombineModes) {
    struct Case {
        int mode;
        int kind;
        Rows picture;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {"....", ".#..", "....", "...."}},
        {RGN_OR, COMPLEXREGION, {"##..", "###.", ".##.", "...."}},
        {RGN_XOR, COMPLEXREGION, {"##..", "#.#.", ".##.", "...."}},
        {RGN_DIFF, COMPLEXREGION, {"##..", "#...", "....", "...."}},
        {RGN_COPY, SIMPLEREGION, {"##..", "##..", "....", "...."}},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 2, 2), b = CreateRectRgn(1, 1, 3, 3), out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.mode;
        EXPECT_EQ(Picture(out, 4, 4), c.picture) << c.mode;
        for (HRGN r : {a, b, out})
            DeleteObject(r);
    }
}

TEST(Regions, EqualRegionsCompareEqualHoweverTheyWereBuilt) {
    HRGN whole = CreateRectRgn(0, 0, 4, 4);
    HRGN top = CreateRectRgn(0, 0, 4, 2), bottom = CreateRectRgn(0, 2, 4, 4),
         joined = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(joined, top, bottom, RGN_OR);
    EXPECT_TRUE(EqualRgn(whole, joined));
    RECT box;
    EXPECT_EQ(GetRgnBox(joined, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(OffsetRgn(joined, 1, 0), SIMPLEREGION);
    EXPECT_FALSE(EqualRgn(whole, joined));
    const RECT probe{4, 0, 5, 1};
    EXPECT_TRUE(RectInRegion(joined, &probe));
    EXPECT_FALSE(RectInRegion(whole, &probe));
    SetRectRgn(whole, 0, 0, 0, 0);
    EXPECT_EQ(GetRgnBox(whole, &box), NULLREGION);
    for (HRGN r : {whole, top, bottom, joined})
        DeleteObject(r);
}

TEST(Regions, PolygonAndEllipticRegions) {
    const POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
    HRGN t = CreatePolygonRgn(triangle, 3, ALTERNATE);
    // Pixels are taken at their integer points, as a polygon's pen runs through them: the top edge is in,
    // and points on the slanted edge stay out, as on any right-hand edge.
    EXPECT_EQ(Picture(t, 4, 4), (Rows{"####", "###.", "##..", "#..."}));
    HRGN e = CreateEllipticRgn(0, 0, 4, 4);
    EXPECT_EQ(Picture(e, 4, 4), (Rows{".##.", "####", "####", ".##."}));
    RECT box;
    GetRgnBox(e, &box);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 4);
    DeleteObject(t);
    DeleteObject(e);
}

// Regions have no target to clip them: huge straight-sided ones keep their exact extent, and ones that
// would need a band for nearly every one of a billion rows are refused rather than built row by row.
TEST(Regions, HugeRegionsAreExactOrRefused) {
    constexpr int kFar = 1 << 30;
    const POINT square[] = {{-kFar, -kFar}, {kFar, -kFar}, {kFar, kFar}, {-kFar, kFar}};
    HRGN s = CreatePolygonRgn(square, 4, WINDING);
    RECT box;
    EXPECT_EQ(GetRgnBox(s, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, -kFar);
    EXPECT_EQ(box.bottom, kFar);
    HRGN r = CreateRoundRectRgn(-kFar, -kFar, kFar, kFar, 8, 8);
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.top, -kFar);
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    EXPECT_TRUE(PtInRegion(r, -kFar, 0));
    EXPECT_FALSE(PtInRegion(r, -kFar, -kFar));
    const POINT diamond[] = {{0, -kFar}, {kFar, 0}, {0, kFar}, {-kFar, 0}};
    EXPECT_FALSE(CreatePolygonRgn(diamond, 4, ALTERNATE));
    EXPECT_FALSE(CreateEllipticRgn(-kFar, -kFar, kFar, kFar));
    DeleteObject(s);
    DeleteObject(r);
}

TEST(Clipping, ClipRectanglesCombineAndSaveWithTheDC) {
    KDibDC dc(10, 10);
    RECT box;
    EXPECT_EQ(GetClipBox(dc.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc.dc, probe), 0);
    const int saved = SaveDC(dc.dc);
    IntersectClipRect(dc.dc, 2, 2, 8, 8);
    EXPECT_EQ(ExcludeClipRect(dc.dc, 4, 4, 6, 6), COMPLEXREGION);
    EXPECT_TRUE(PtVisible(dc.dc, 2, 2));
    EXPECT_FALSE(PtVisible(dc.dc, 5, 5));
    EXPECT_FALSE(PtVisible(dc.dc, 8, 8));
    const RECT inHole{4, 4, 6, 6};
    EXPECT_FALSE(RectVisible(dc.dc, &inHole));
    EXPECT_EQ(GetClipRgn(dc.dc, probe), 1);
    EXPECT_FALSE(PtInRegion(probe, 5, 5));
    OffsetClipRgn(dc.dc, 1, 0);
    EXPECT_TRUE(PtVisible(dc.dc, 8, 3));
    // Drawing is clipped; the window origin moves the logical clip box.
    dc.Fill(RGB(1, 1, 1));
    EXPECT_EQ(dc.At(0, 0), 0u);
    EXPECT_EQ(dc.At(3, 3), 0x010101u);
    SetWindowOrgEx(dc.dc, 1, 1, nullptr);
    GetClipBox(dc.dc, &box);
    EXPECT_EQ(box.left, 4);
    ASSERT_TRUE(RestoreDC(dc.dc, saved));
    EXPECT_EQ(GetClipRgn(dc.dc, probe), 0);
    DeleteObject(probe);
}

TEST(Clipping, SelectingARegionCopiesIt) {
    KDibDC dc(4, 1);
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    SelectClipRgn(dc.dc, r);
    SetRectRgn(r, 0, 0, 4, 1); // later changes to the region do not reach the clip
    DeleteObject(r);
    dc.Fill(RGB(7, 7, 7));
    EXPECT_EQ(dc.At(0, 0), 0x070707u);
    EXPECT_EQ(dc.At(1, 0), 0u);
    EXPECT_EQ(SelectClipRgn(dc.dc, HRGN()), SIMPLEREGION);
    dc.Fill(RGB(7, 7, 7));
    EXPECT_EQ(dc.At(3, 0), 0x070707u);
}
