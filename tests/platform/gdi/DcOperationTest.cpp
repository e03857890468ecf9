#include "GdiTestUtil.h"

// Clip combinations, scrolling, pattern brushes and Bézier curves on 24-bit DIB sections, read back pixel
// by pixel.

namespace {

constexpr COLORREF kInk = RGB(255, 0, 0);

// Fills the whole canvas white, then paints `ink` everywhere the DC's clip lets through.
std::vector<std::string> PaintedThroughClip(KDibDC& canvas) {
    HRGN none = HRGN();
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = GetClipRgn(canvas.dc, saved) == 1;
    SelectClipRgn(canvas.dc, none);
    canvas.Fill(RGB(255, 255, 255));
    SelectClipRgn(canvas.dc, hadClip ? saved : none);
    DeleteObject(saved);
    HBRUSH brush = CreateSolidBrush(kInk);
    const RECT all{0, 0, canvas.width, canvas.height};
    FillRect(canvas.dc, &all, brush);
    DeleteObject(brush);
    std::vector<std::string> rows;
    SelectClipRgn(canvas.dc, none);
    for (int y = 0; y < canvas.height; ++y)
        rows.push_back(canvas.RowText(y, kInk));
    return rows;
}

using Rows = std::vector<std::string>;

} // namespace

TEST(Clipping, ExtSelectClipRgnCombinesWithTheClipInEveryMode) {
    struct Case {
        int mode;
        Rows expected;
    };
    // The clip starts as columns 0-3; the region is columns 2-5.
    const Case cases[] = {
        {RGN_AND, {"..##..", "..##.."}},  {RGN_OR, {"######", "######"}},   {RGN_XOR, {"##..##", "##..##"}},
        {RGN_DIFF, {"##....", "##...."}}, {RGN_COPY, {"..####", "..####"}},
    };
    for (const Case& k : cases) {
        KDibDC canvas(6, 2);
        HRGN first = CreateRectRgn(0, 0, 4, 2), region = CreateRectRgn(2, 0, 6, 2);
        SelectClipRgn(canvas.dc, first);
        EXPECT_NE(ExtSelectClipRgn(canvas.dc, region, k.mode), ERROR) << k.mode;
        HRGN kept = CreateRectRgn(0, 0, 0, 0);
        ASSERT_EQ(GetClipRgn(canvas.dc, kept), 1);
        SelectClipRgn(canvas.dc, kept);
        EXPECT_EQ(PaintedThroughClip(canvas), k.expected) << k.mode;
        for (HRGN h : {first, region, kept})
            DeleteObject(h);
    }
}

TEST(Clipping, ExtSelectClipRgnWithoutAClipOrRegion) {
    KDibDC canvas(6, 1);
    HRGN region = CreateRectRgn(2, 0, 4, 1);
    // Without a clip, the region is combined with the whole surface.
    EXPECT_EQ(ExtSelectClipRgn(canvas.dc, region, RGN_DIFF), COMPLEXREGION);
    HRGN kept = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(canvas.dc, kept), 1);
    SelectClipRgn(canvas.dc, kept);
    EXPECT_EQ(PaintedThroughClip(canvas)[0], "##..##");
    // A null region removes the clip with RGN_COPY and is an error otherwise; an error keeps the clip.
    SelectClipRgn(canvas.dc, region);
    EXPECT_EQ(ExtSelectClipRgn(canvas.dc, HRGN(), RGN_AND), ERROR);
    EXPECT_EQ(ExtSelectClipRgn(canvas.dc, region, 99), ERROR);
    EXPECT_EQ(GetClipRgn(canvas.dc, kept), 1);
    RECT box;
    GetRgnBox(kept, &box);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(ExtSelectClipRgn(canvas.dc, HRGN(), RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(canvas.dc, kept), 0);
    // With no clip at all, an error leaves none.
    EXPECT_EQ(ExtSelectClipRgn(canvas.dc, region, 99), ERROR);
    EXPECT_EQ(GetClipRgn(canvas.dc, kept), 0);
    DeleteObject(region);
    DeleteObject(kept);
}

// ScrollDC moves the pixels of the scroll rectangle that stay inside the clip rectangle, and reports what
// the move left uncovered.
TEST(ScrollDC, MovesPixelsWithinTheClipAndReportsTheUncoveredPart) {
    KDibDC canvas(6, 3);
    canvas.Fill(RGB(255, 255, 255));
    for (int x = 0; x < 6; ++x)
        SetPixel(canvas.dc, x, 1, RGB(x * 10, 0, 0));
    const RECT scroll{0, 0, 6, 3}, clip{0, 0, 5, 3};
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT updated{};
    ASSERT_TRUE(ScrollDC(canvas.dc, 2, 0, &scroll, &clip, update, &updated));
    std::string reds;
    for (int x = 0; x < 6; ++x)
        reds += char('0' + GetRValue(GetPixel(canvas.dc, x, 1)) / 10);
    // Columns 2-4 take columns 0-2; column 5 lies outside the clip and keeps its pixel; 0-1 are uncovered.
    EXPECT_EQ(reds.substr(2), "0125");
    EXPECT_EQ(updated.left, 0);
    EXPECT_EQ(updated.right, 2);
    EXPECT_EQ(updated.bottom, 3);
    RECT box;
    GetRgnBox(update, &box);
    EXPECT_EQ(box.right, 2);
    // Upwards by one row: the bottom row is uncovered.
    ASSERT_TRUE(ScrollDC(canvas.dc, 0, -1, &scroll, nullptr, HRGN(), &updated));
    EXPECT_EQ(GetRValue(GetPixel(canvas.dc, 3, 0)), 10);
    EXPECT_EQ(updated.top, 2);
    EXPECT_EQ(updated.bottom, 3);
    DeleteObject(update);
}

// A pattern brush repeats its bitmap from the brush origin; a 1-bit bitmap takes the DC's text (0) and
// background (1) colours; the brush keeps the pixels the bitmap had when it was made.
TEST(PatternBrush, RepeatsItsBitmapFromTheBrushOrigin) {
    const uint8_t rows[16] = {0xC0, 0, 0xC0, 0}; // WORD-aligned rows: a 2 x 2 block of ones at the top left
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(mono);
    ASSERT_TRUE(brush);
    HDC holder = CreateCompatibleDC(HDC());
    HGDIOBJ previous = SelectObject(holder, mono);
    PatBlt(holder, 0, 0, 8, 8, BLACKNESS); // after the brush was made
    SelectObject(holder, previous);
    DeleteDC(holder);
    KDibDC canvas(12, 3);
    SetTextColor(canvas.dc, RGB(0, 0, 255));
    SetBkColor(canvas.dc, kInk);
    SetBrushOrgEx(canvas.dc, 1, 0, nullptr);
    const RECT all{0, 0, 12, 3};
    FillRect(canvas.dc, &all, brush);
    EXPECT_EQ(canvas.RowText(0, kInk), ".##......##.");
    EXPECT_EQ(canvas.RowText(1, kInk), ".##......##.");
    EXPECT_EQ(canvas.RowText(2, kInk), "............");
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 255));
    DeleteObject(brush);
    DeleteObject(mono);

    // A colour bitmap brings its own colours.
    KDibDC tile(2, 1);
    SetPixel(tile.dc, 0, 0, RGB(0, 255, 0));
    SetPixel(tile.dc, 1, 0, kInk);
    HBRUSH colour = CreatePatternBrush(tile.bitmap);
    KDibDC target(5, 1);
    const RECT row{0, 0, 5, 1};
    FillRect(target.dc, &row, colour);
    EXPECT_EQ(target.RowText(0, kInk), ".#.#.");
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(0, 255, 0));
    DeleteObject(colour);
}

TEST(PolyBezier, CurvesThroughItsEndPointsAndStaysInsideItsControlPolygon) {
    KDibDC canvas(10, 10);
    canvas.Fill(RGB(255, 255, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, kInk);
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    // At t = 1/2 the curve is at (4, 6), its lowest point.
    const POINT arch[] = {{0, 0}, {0, 8}, {8, 8}, {8, 0}};
    ASSERT_TRUE(PolyBezier(canvas.dc, arch, 4));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), kInk);
    EXPECT_EQ(GetPixel(canvas.dc, 4, 6), kInk);
    for (int y = 7; y < 10; ++y)
        EXPECT_EQ(canvas.RowText(y, kInk), "..........") << y;
    EXPECT_EQ(canvas.RowText(6, kInk).find('#'), 3u); // the flat bottom of the arch
    // Control points on the chord make the chord itself.
    canvas.Fill(RGB(255, 255, 255));
    const POINT straight[] = {{1, 9}, {3, 9}, {5, 9}, {7, 9}};
    ASSERT_TRUE(PolyBezier(canvas.dc, straight, 4));
    EXPECT_EQ(canvas.RowText(9, kInk).substr(1, 6), "######");
    // A count that is not three a curve plus one draws nothing and fails.
    EXPECT_FALSE(PolyBezier(canvas.dc, arch, 3));
    EXPECT_FALSE(PolyBezier(canvas.dc, arch, 5));
    SelectObject(canvas.dc, old);
    DeleteObject(pen);
}
