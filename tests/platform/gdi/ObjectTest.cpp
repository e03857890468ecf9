/*
 * Exercises the life of GDI handles and the state a device context keeps: deletion, selection,
 * object descriptions, compatible bitmaps, saved levels, mapping modes and screen capabilities,
 * with the rectangle helpers at the end. Handles are used again after deletion to see that calls
 * report failure, and objects are deleted while selected to see what the DC still holds. Much of
 * the outcome depends on order, since a bitmap can be held by one DC at a time and restoring a
 * saved level discards the later ones. Expectations about the screen follow the depth that
 * ScreenBitsOfTheRun returns.
 */
#include "GdiTestUtil.h"

TEST(Objects, DeadHandlesFailHarmlesslyAndAreNeverReused) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    // The same kind and colour is created right after the deletion, when a recycled handle would
    // be most likely to show.
    HBRUSH next = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_NE(next.id, brush.id);
    LOGBRUSH lb;
    EXPECT_EQ(GetObjectA(brush, sizeof lb, &lb), 0);
    HDC dc = CreateCompatibleDC(HDC());
    EXPECT_FALSE(SelectObject(dc, brush));
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // The reverse of the check above: here the brush is alive and the DC is dead.
    EXPECT_FALSE(SelectObject(dc, next));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(Rectangle(dc, 0, 0, 1, 1));
    // Colour calls fail with CLR_INVALID because zero is a valid colour, black.
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    DeleteObject(region);
    EXPECT_EQ(CombineRgn(region, region, region, RGN_OR), ERROR);
    DeleteObject(next);
}

TEST(Objects, StockObjectsSurviveDeletionAndDeletingASelectedObjectIsHarmless) {
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Deleting a stock object reports success but leaves it usable, as the description read next
    // shows.
    EXPECT_TRUE(DeleteObject(white));
    LOGBRUSH lb;
    ASSERT_EQ(GetObjectA(white, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
    // Index 9 lies in a gap of the stock object numbering.
    EXPECT_FALSE(GetStockObject(9));
    KDibDC dc(2, 1);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(dc.dc, pen);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    MoveToEx(dc.dc, 0, 0, nullptr);
    // LineTo leaves out its end point, so going to x = 2 paints pixels 0 and 1.
    LineTo(dc.dc, 2, 0); // the DC still draws with the pen it holds
    EXPECT_EQ(GetPixel(dc.dc, 1, 0), RGB(0, 255, 0));
    SelectObject(dc.dc, old);
}

TEST(Objects, GetObjectDescribesPensBrushesAndBitmaps) {
    HPEN pen = CreatePen(PS_DASH, 3, RGB(9, 8, 7));
    LOGPEN lp;
    ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(9, 8, 7));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(1, 1, 1));
    LOGBRUSH lb;
    GetObjectA(hatch, sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    HBITMAP mono = CreateBitmap(17, 2, 1, 1, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // 17 one-bit pixels need 3 bytes, rounded up to 4.
    EXPECT_EQ(bm.bmWidthBytes, 4); // device-dependent rows report WORD alignment
    EXPECT_EQ(bm.bmBits, nullptr);
    // A null buffer asks for the size the description would take.
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(hatch), HGDIOBJ(mono)})
        DeleteObject(o);
}

// A fresh memory DC gives mono bitmaps, a window DC bitmaps of the screen's depth, and a DC holding a DIB
// section DIB sections of its format.
TEST(Objects, CompatibleBitmapsTakeTheFormatOfTheirDC) {
    HDC memory = CreateCompatibleDC(HDC());
    // A new memory DC holds a monochrome bitmap until another is selected, and the compatible
    // bitmap copies that format.
    HBITMAP mono = CreateCompatibleBitmap(memory, 4, 4);
    BITMAP bm;
    GetObjectA(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    KDibDC colour(1, 1);
    HBITMAP section = CreateCompatibleBitmap(colour.dc, 5, 3);
    DIBSECTION info;
    // Getting a full DIBSECTION back shows that the result is a DIB section; a device-dependent
    // bitmap would fill only a BITMAP.
    ASSERT_EQ(GetObjectA(section, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.dsBm.bmBitsPixel, 24);
    // Five 24-bit pixels are 15 bytes, padded to 16.
    EXPECT_EQ(info.dsBm.bmWidthBytes, 16);
    EXPECT_EQ(info.dsBmih.biWidth, 5);
    KDibDC bottomUp(1, 1, 8, true, {RGBQUAD{1, 2, 3, 0}, RGBQUAD{4, 5, 6, 0}});
    HBITMAP indexed = CreateCompatibleBitmap(bottomUp.dc, 7, 2);
    ASSERT_EQ(GetObjectA(indexed, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.dsBmih.biBitCount, 8);
    EXPECT_EQ(info.dsBmih.biHeight, 2);
    // GetDIBColorTable reads the section selected in a DC, so the new bitmap needs one before its
    // inherited table can be checked.
    HDC holder = CreateCompatibleDC(HDC());
    HGDIOBJ old = SelectObject(holder, indexed);
    RGBQUAD table[2] = {};
    EXPECT_EQ(GetDIBColorTable(holder, 0, 2, table), 2u);
    EXPECT_EQ(table[1].rgbGreen, 5);
    SelectObject(holder, old);
    DeleteDC(holder);
    HDC screen = GetDC(HWND());
    HBITMAP ddb = CreateCompatibleBitmap(screen, 5, 3);
    ReleaseDC(HWND(), screen);
    GetObjectA(ddb, sizeof bm, &bm);
    const int bits = ScreenBitsOfTheRun();
    EXPECT_EQ(bm.bmBitsPixel, bits);
    // Rows are rounded to 16 bits: at 24 bits a pixel (120 + 15) / 16 * 2 is 16 bytes, at 8 bits
    // (40 + 15) / 16 * 2 is 6.
    EXPECT_EQ(bm.bmWidthBytes, (5 * bits + 15) / 16 * 2);
    // Nothing was ever selected into memory, so it still holds the default bitmap, which another
    // new DC shares.
    EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), GetCurrentObject(CreateCompatibleDC(HDC()), OBJ_BITMAP));
    for (HBITMAP h : {mono, section, indexed, ddb})
        DeleteObject(h);
    DeleteDC(memory);
}

TEST(Objects, ABitmapLivesInOneDCAtATime) {
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
    HDC a = CreateCompatibleDC(HDC()), b = CreateCompatibleDC(HDC());
    HGDIOBJ old = SelectObject(a, bitmap);
    EXPECT_TRUE(old);
    // Refused while a still holds the bitmap; putting the old one back into a releases it.
    EXPECT_FALSE(SelectObject(b, bitmap));
    SelectObject(a, old);
    EXPECT_TRUE(SelectObject(b, bitmap));
    DeleteDC(b); // deleting the DC frees its bitmap for others
    EXPECT_TRUE(SelectObject(a, bitmap));
    DeleteDC(a);
    DeleteObject(bitmap);
}

TEST(DeviceContext, SaveAndRestoreByAbsoluteAndRelativeLevels) {
    KDibDC dc(1, 1);
    SetTextColor(dc.dc, RGB(1, 0, 0));
    // SaveDC returns the new level, and levels 1, 2 and 3 store the red values 1, 2 and 3 that
    // were current when they were saved.
    EXPECT_EQ(SaveDC(dc.dc), 1);
    SetTextColor(dc.dc, RGB(2, 0, 0));
    EXPECT_EQ(SaveDC(dc.dc), 2);
    SetTextColor(dc.dc, RGB(3, 0, 0));
    EXPECT_EQ(SaveDC(dc.dc), 3);
    SetTextColor(dc.dc, RGB(4, 0, 0));
    // A negative level counts back from the newest, so -1 restores and removes level 3.
    ASSERT_TRUE(RestoreDC(dc.dc, -1));
    EXPECT_EQ(GetTextColor(dc.dc), RGB(3, 0, 0));
    ASSERT_TRUE(RestoreDC(dc.dc, 1)); // drops level 2 as well
    EXPECT_EQ(GetTextColor(dc.dc), RGB(1, 0, 0));
    // Restoring level 1 emptied the stack, so there is no newest level left; 0 names no level at
    // all.
    EXPECT_FALSE(RestoreDC(dc.dc, -1));
    EXPECT_FALSE(RestoreDC(dc.dc, 0));
}

TEST(DeviceContext, MappingModesScaleAndFlip) {
    KDibDC dc(1, 1);
    SetMapMode(dc.dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc.dc, 100, 100, nullptr);
    SetViewportExtEx(dc.dc, 50, -25, nullptr);
    SetViewportOrgEx(dc.dc, 10, 20, nullptr);
    POINT p[2] = {{100, 100}, {-3, 0}};
    LPtoDP(dc.dc, p, 2);
    // Device = logical * viewport extent / window extent + viewport origin: x is 100 * 50 / 100 +
    // 10 = 60, and y is 100 * -25 / 100 + 20 = -5.
    EXPECT_EQ(p[0].x, 60);
    EXPECT_EQ(p[0].y, -5);
    EXPECT_EQ(p[1].x, 8); // -1.5 rounds away from zero
    DPtoLP(dc.dc, p, 1);
    EXPECT_EQ(p[0].x, 100);
    SetMapMode(dc.dc, MM_ISOTROPIC);
    // The window extent goes first, because setting the viewport extent in isotropic mode shrinks
    // it to fit the window's proportions. The scales would be 200 / 100 and 50 / 100, so the width
    // drops to 50.
    SetWindowExtEx(dc.dc, 100, 100, nullptr);
    SetViewportExtEx(dc.dc, 200, 50, nullptr);
    SIZE e;
    GetViewportExtEx(dc.dc, &e);
    EXPECT_EQ(e.cx, 50); // the smaller scale wins
    EXPECT_EQ(e.cy, 50);
    SetMapMode(dc.dc, MM_TEXT);
    SetWindowExtEx(dc.dc, 7, 7, nullptr); // ignored in a fixed mode
    GetWindowExtEx(dc.dc, &e);
    EXPECT_EQ(e.cx, 1);
}

// The screen's capabilities: a palette, of 256 entries with the 20 static colours, only at 8 bits.
TEST(DeviceContext, DeviceCapsOfTheScreen) {
    HDC dc = CreateCompatibleDC(HDC());
    const int bits = ScreenBitsOfTheRun();
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), bits);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, bits == 8 ? RC_PALETTE : 0);
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT, 0);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), bits == 8 ? 256 : 0);
    // Above 8 bits the colour count is reported as -1.
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), bits == 8 ? 20 : -1);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    DeleteDC(dc);
}

TEST(Rects, HelpersFollowTheExclusiveEdgeRule) {
    RECT a{0, 0, 4, 4}, b{2, 2, 6, 6}, out;
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    // The cast binds the temporary to a const reference, so that its address can be taken; it
    // lives until the end of the statement.
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{2, 2, 4, 4}));
    const RECT far{4, 0, 5, 4};
    EXPECT_FALSE(IntersectRect(&out, &a, &far)); // touching edges do not meet
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_FALSE(PtInRect(&a, POINT{4, 0}));
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_EQ(out.right, 6);
    const RECT empty{};
    UnionRect(&out, &a, &empty);
    EXPECT_TRUE(EqualRect(&out, &a));
    const RECT topHalf{-1, -1, 5, 2};
    // topHalf spans the full width of a and reaches down to y = 2, so what remains is again a
    // rectangle.
    EXPECT_TRUE(SubtractRect(&out, &a, &topHalf));
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{0, 2, 4, 4}));
    EXPECT_TRUE(SubtractRect(&out, &a, &b)); // a corner bite leaves the rectangle whole
    EXPECT_TRUE(EqualRect(&out, &a));
    InflateRect(&out, 1, 2);
    OffsetRect(&out, 1, 1);
    // Inflating {0, 0, 4, 4} by 1 and 2 gives {-1, -2, 5, 6}, and the offset then adds 1 to each
    // edge.
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{0, -1, 6, 7}));
}
