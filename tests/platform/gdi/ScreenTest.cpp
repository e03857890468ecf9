/*
 * Draws through window DCs and checks the pixels that the headless harness reports for the window,
 * at 24, 16 and 8 bits per pixel. Each test calls Start first, which builds the harness, registers
 * the class and creates the window; TearDown then destroys the harness. The expected colours
 * follow the depth: exact at 24 bits, cut to five bits a channel at 16, and mapped through
 * palettes at 8.
 */
#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "platform/WindowSurfaces.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A headless run on a screen of the given depth with one visible 40x30 window at (0, 0).
class ScreenTest : public ::testing::Test {
protected:
    std::unique_ptr<KHeadlessHarness> harness;
    HWND window;

    // ASSERT macros return from the function they stand in, so this must stay void, and a failure
    // here leaves only Start while the test body runs on.
    void Start(int bits) {
        KHarnessOptions options;
        options.screen.bitsPerPixel = bits;
        harness = std::make_unique<KHeadlessHarness>(options);
        WNDCLASSA wc;
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "GdiTest";
        ASSERT_NE(RegisterClassA(&wc), 0);
        // A popup without border or caption has a client area as large as the window, so client
        // coordinates run over the full 40x30.
        window = CreateWindowExA(0, "GdiTest", "gdi", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, HWND(), HMENU(),
                                 HINSTANCE(), nullptr);
        ASSERT_TRUE(window);
    }
    void TearDown() override { harness.reset(); }

    COLORREF FillAndRead(COLORREF colour) {
        HDC dc = GetDC(window);
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT r{0, 0, 4, 4};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
        return harness->Pixel(window, 1, 1);
    }

    int CompatibleBits() {
        HDC dc = GetDC(window);
        HBITMAP b = CreateCompatibleBitmap(dc, 2, 2);
        BITMAP bm;
        GetObjectA(b, sizeof bm, &bm);
        DeleteObject(b);
        ReleaseDC(window, dc);
        return bm.bmBitsPixel;
    }
};

} // namespace

TEST_F(ScreenTest, WindowDCDrawsIntoTheClientSurfaceAndClipsToIt) {
    Start(24);
    HDC dc = GetDC(window);
    ASSERT_TRUE(dc);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 30);
    SetPixel(dc, 39, 29, RGB(1, 2, 3));
    EXPECT_EQ(harness->Pixel(window, 39, 29), RGB(1, 2, 3));
    // The clip box excludes its right edge, so x = 40 is the first column outside and x = 39 the
    // last one inside.
    EXPECT_EQ(SetPixel(dc, 40, 0, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 39, 29), RGB(1, 2, 3));
    EXPECT_EQ(CompatibleBits(), 24);
    ReleaseDC(window, dc);
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID); // a released DC is dead
}

TEST_F(ScreenTest, BeginPaintGivesAWindowDC) {
    Start(24);
    // BeginPaint clips its DC to the update region, so the window is invalidated first to let the
    // PatBlt through.
    InvalidateRect(window, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    ASSERT_TRUE(dc);
    PatBlt(dc, 0, 0, 2, 2, BLACKNESS);
    EndPaint(window, &ps);
    EXPECT_EQ(harness->Pixel(window, 0, 0), RGB(0, 0, 0));
}

TEST_F(ScreenTest, SixteenBitScreenShowsFiveBitsAChannel) {
    Start(16);
    // Each channel loses its low three bits: 0x13 becomes 0x10, 0x27 becomes 0x20, and 0xFF
    // becomes 0xF8 without being stretched back to full white.
    EXPECT_EQ(FillAndRead(RGB(0x13, 0x27, 0xFF)), RGB(0x10, 0x20, 0xF8));
    EXPECT_EQ(CompatibleBits(), 16);
    HDC dc = GetDC(window);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    EXPECT_EQ(GetNearestColor(dc, RGB(0x13, 0x27, 0xFF)), RGB(0x10, 0x20, 0xF8));
    ReleaseDC(window, dc);
}

TEST_F(ScreenTest, PaletteScreenSnapsColoursToTheSystemPalette) {
    Start(8);
    HDC dc = GetDC(window);
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 20);
    PALETTEENTRY first[2];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 2, first), 2u);
    EXPECT_EQ(first[1].peRed, 0x80);
    // A plain colour shows as the nearest static colour.
    EXPECT_EQ(FillAndRead(RGB(250, 10, 10)), RGB(255, 0, 0));
    EXPECT_EQ(CompatibleBits(), 8);
    // After realising a palette holding the colour, palette-relative colours show it exactly.
    std::vector<uint8_t> block(sizeof(LOGPALETTE));
    // LOGPALETTE already holds one entry, so its plain size is enough here; a second entry would
    // need a larger block.
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 1;
    lp->palPalEntry[0] = {250, 10, 10, 0};
    HPALETTE palette = CreatePalette(lp);
    SelectPalette(dc, palette, FALSE);
    EXPECT_EQ(RealizePalette(dc), 1u);
    // The nearest entry of the selected palette is used, and it has just one, so (240, 20, 20)
    // shows as (250, 10, 10).
    SetPixel(dc, 5, 5, PALETTERGB(240, 20, 20));
    EXPECT_EQ(harness->Pixel(window, 5, 5), RGB(250, 10, 10));
    SetPixel(dc, 6, 5, PALETTEINDEX(0));
    EXPECT_EQ(harness->Pixel(window, 6, 5), RGB(250, 10, 10));
    // The palette must be out of the DC before it is deleted.
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    ReleaseDC(window, dc);
    DeleteObject(palette);
}

TEST_F(ScreenTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
    Start(24);
    // Without this, an update region left from creating the window could hide which strip the
    // scroll itself invalidated.
    ValidateRect(window, nullptr);
    HDC dc = GetDC(window);
    SetPixel(dc, 10, 10, RGB(200, 0, 0));
    ReleaseDC(window, dc);
    RECT update;
    EXPECT_EQ(ScrollWindowEx(window, 3, 0, nullptr, nullptr, HRGN(), &update, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(harness->Pixel(window, 13, 10), RGB(200, 0, 0));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, 3);
    EXPECT_EQ(update.bottom, 30);
    RECT invalid;
    ASSERT_TRUE(GetUpdateRect(window, &invalid, FALSE));
    EXPECT_EQ(invalid.right, 3);
    // A scroll rectangle moves only what lies inside it, clipped to it.
    dc = GetDC(window);
    SetPixel(dc, 20, 2, RGB(0, 200, 0));
    ReleaseDC(window, dc);
    const RECT band{0, 0, 40, 12};
    // Rows 0 to 6 land on rows 5 to 11, so the green pixel goes from row 2 to 7, while the red one
    // would go from 10 to 15, past the band's end at 12. Flags of 0 request no invalidation, yet
    // update still reports the uncovered rows 0 to 4.
    ScrollWindowEx(window, 0, 5, &band, &band, HRGN(), &update, 0);
    EXPECT_EQ(harness->Pixel(window, 20, 7), RGB(0, 200, 0));
    EXPECT_NE(harness->Pixel(window, 13, 15), RGB(200, 0, 0)); // pushed out of the band, not drawn below it
    EXPECT_EQ(update.bottom, 5);
}
