/*
 * Checks how device-independent bitmaps lay out their memory and how colours get into and out of
 * it: row order, 16-bit packing, table and palette indices, and the headers that creation refuses.
 * Some tests draw through a KDibDC and inspect its bytes, so a logical coordinate is compared with
 * a memory position. Others pass a raw buffer and a header from Header, cast by AsInfo, to a
 * transfer call and read the result with GetPixel. The palettes are selected into the DC before
 * the call that resolves colours through them, and selected out before they are deleted.
 */
#include "GdiTestUtil.h"

namespace {

// BITMAPINFO declares a single colour entry, so this gives the header a full 8-bit table. The
// table must directly follow the header, because AsInfo casts the whole struct.
struct KInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// A positive h means bottom-up rows, a negative one top-down. Fields not set here stay zero, which
// makes the compression BI_RGB; tests that need a colour count or another compression set it
// afterwards.
KInfo Header(int w, int h, int bpp) {
    KInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    info.header.biHeight = h;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bpp);
    return info;
}

BITMAPINFO* AsInfo(KInfo& info) {
    return reinterpret_cast<BITMAPINFO*>(&info);
}

} // namespace

TEST(Dib, RowOrderFollowsTheSignOfTheHeight) {
    KDibDC topDown(2, 3, 24, false), bottomUp(2, 3, 24, true);
    for (KDibDC* dc : {&topDown, &bottomUp})
        SetPixel(dc->dc, 0, 0, RGB(0x11, 0x22, 0x33));
    // SetPixel takes logical coordinates while At indexes rows as they lie in memory, so the same
    // top-left pixel is found at a different y in the two sections.
    EXPECT_EQ(topDown.At(0, 0), 0x112233u);
    EXPECT_EQ(bottomUp.At(0, 2), 0x112233u); // the top row is the last one in memory
    BITMAP bm;
    ASSERT_EQ(GetObjectA(bottomUp.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    // Two 24-bit pixels take 6 bytes, padded to a multiple of 4; three such rows make the 24 bytes
    // of biSizeImage below.
    EXPECT_EQ(bm.bmWidthBytes, 8);
    EXPECT_EQ(bm.bmBits, bottomUp.bits);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectA(bottomUp.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBmih.biHeight, 3);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 24u);
}

TEST(Dib, GetDIBitsAndSetDIBitsToDeviceRoundTripInBothRowOrders) {
    KDibDC source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(source.dc, x, y, RGB(x * 40, y * 90, 7));
    for (int sign : {1, -1}) {
        KInfo info = Header(3, 2 * sign, 24);
        // A row is 3 x 3 = 9 bytes, padded to 12.
        std::vector<uint8_t> bits(12 * 2);
        ASSERT_EQ(GetDIBits(source.dc, source.bitmap, 0, 2, bits.data(), AsInfo(info), DIB_RGB_COLORS), 2);
        // Bottom-up rows: the first in memory is the bottom row of the picture.
        const int firstRowY = sign > 0 ? 1 : 0;
        // Byte 7 is the green of the third pixel, as pixels are stored blue, green, red. Green is
        // the channel that depends on y, so it tells the rows apart: 90 for bottom-up, 0 for
        // top-down.
        EXPECT_EQ(bits[3 * 2 + 1], uint8_t(firstRowY * 90)) << sign;
        KDibDC back(3, 2);
        ASSERT_EQ(
            SetDIBitsToDevice(back.dc, 0, 0, 3, 2, 0, 0, 0, 2, bits.data(), AsInfo(info), DIB_RGB_COLORS), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(GetPixel(back.dc, x, y), GetPixel(source.dc, x, y)) << sign << " " << x << "," << y;
    }
}

TEST(Dib, GetDIBitsWithoutBitsDescribesTheBitmap) {
    KDibDC dc(5, 4, 16);
    KInfo info{};
    // With null bits and a zero bit count, GetDIBits fills in the header instead of copying
    // pixels; biSize must be set first so that it knows which header it was given.
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_NE(GetDIBits(dc.dc, dc.bitmap, 0, 0, nullptr, AsInfo(info), DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.header.biWidth, 5);
    EXPECT_EQ(info.header.biHeight, 4);
    EXPECT_EQ(info.header.biBitCount, 16);
    // Five 16-bit pixels are 10 bytes, padded to 12, over four rows.
    EXPECT_EQ(info.header.biSizeImage, 12u * 4);
}

TEST(Dib, StretchDIBitsMeasuresABottomUpSourceFromItsBottom) {
    // Bottom-up 1x3 DIB: memory rows (bottom to top) red 1, 2, 3.
    KInfo info = Header(1, 3, 24);
    // A row is one pixel in blue, green, red order plus one padding byte, so the red values sit at
    // bytes 2, 6 and 10.
    uint8_t bits[12] = {0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0};
    KDibDC dst(1, 2);
    // Source y = 0, height 2 is the lowest two rows: red 2 above red 1.
    ASSERT_EQ(StretchDIBits(dst.dc, 0, 0, 1, 2, 0, 0, 1, 2, bits, AsInfo(info), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetRValue(GetPixel(dst.dc, 0, 0)), 2);
    EXPECT_EQ(GetRValue(GetPixel(dst.dc, 0, 1)), 1);
}

TEST(Dib, SixteenBitPixelsPackFiveFiveFiveOrFiveSixFive) {
    KDibDC rgb555(1, 1, 16);
    SetPixel(rgb555.dc, 0, 0, RGB(0xFF, 0x80, 0x08));
    uint16_t v;
    std::memcpy(&v, rgb555.bits, 2);
    // Plain BI_RGB at 16 bits is 5-5-5, and each channel keeps its top five bits: 0xFF, 0x80 and
    // 0x08 shifted right by 3 give 0x1F, 0x10 and 1.
    EXPECT_EQ(v, (0x1F << 10) | (0x10 << 5) | 0x01);
    // Widening shifts back and leaves the low bits zero, so full red returns as 0xF8, not 0xFF.
    EXPECT_EQ(GetPixel(rgb555.dc, 0, 0), RGB(0xF8, 0x80, 0x08));
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    KDibDC rgb565(1, 1, 16, false, {}, BI_BITFIELDS, masks);
    ASSERT_TRUE(rgb565.bitmap);
    SetPixel(rgb565.dc, 0, 0, RGB(0xFF, 0x84, 0x08));
    std::memcpy(&v, rgb565.bits, 2);
    // Green has six bits here: 0x84 >> 2 is 0x21, a value whose lowest bit a five-bit channel
    // would lose.
    EXPECT_EQ(v, (0x1F << 11) | (0x21 << 5) | 0x01);
}

TEST(Dib, IndexedSectionsPickTheNearestTableColourAndKeepIndicesBetweenEqualTables) {
    // RGBQUAD starts with blue, so the entries are black, red, green and white.
    const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}, {255, 255, 255, 0}};
    KDibDC a(2, 1, 8, false, table), b(2, 1, 8, false, table);
    SetPixel(a.dc, 0, 0, RGB(180, 20, 10)); // nearest is red (index 1)
    SetPixel(a.dc, 1, 0, RGB(250, 250, 240));
    EXPECT_EQ(a.Row(0)[0], 1);
    EXPECT_EQ(a.Row(0)[1], 3);
    // The new section starts with zeroed pixels, so index 0 XOR 1 leaves 1.
    BitBlt(b.dc, 0, 0, 2, 1, a.dc, 0, 0, SRCINVERT); // indices combine bitwise
    EXPECT_EQ(b.Row(0)[0], 1);
    RGBQUAD got[4];
    EXPECT_EQ(GetDIBColorTable(a.dc, 0, 4, got), 4u);
    EXPECT_EQ(got[2].rgbGreen, 200);
    const RGBQUAD blue{255, 0, 0, 0};
    // Replacing entry 1 recolours the pixel although its stored index stays the same.
    EXPECT_EQ(SetDIBColorTable(a.dc, 1, 1, &blue), 1u);
    EXPECT_EQ(GetPixel(a.dc, 0, 0), RGB(0, 0, 255));
}

TEST(Dib, PaletteIndexColoursGoThroughTheSelectedPalette) {
    // LOGPALETTE already contains one entry, so three more are enough for the three used.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {10, 20, 30, 0};
    lp->palPalEntry[1] = {40, 50, 60, 0};
    lp->palPalEntry[2] = {200, 0, 0, 0};
    HPALETTE palette = CreatePalette(lp);
    KDibDC dc(1, 1);
    HPALETTE old = SelectPalette(dc.dc, palette, FALSE);
    EXPECT_EQ(SetPixel(dc.dc, 0, 0, PALETTEINDEX(1)), RGB(40, 50, 60));
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(190, 10, 0)), 2u);
    PALETTEENTRY e[3];
    // Five entries are requested from index 1 but two exist there, so the count is cut to 2 and
    // e[1] is palette entry 2.
    EXPECT_EQ(GetPaletteEntries(palette, 1, 5, e), 2u);
    EXPECT_EQ(e[1].peRed, 200);
    WORD count = 0;
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 3);
    SelectPalette(dc.dc, old, FALSE);
    DeleteObject(palette);
}

TEST(Dib, DibPalColorsReadTheTableAsPaletteIndices) {
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {0, 0, 0, 0};
    lp->palPalEntry[1] = {0, 99, 0, 0};
    HPALETTE palette = CreatePalette(lp);
    KDibDC dst(1, 1);
    SelectPalette(dst.dc, palette, FALSE);
    KInfo info = Header(1, 1, 8);
    // DIB_PAL_COLORS makes the colour table an array of WORD indices instead of RGBQUADs, which is
    // why these are copied over the colours.
    const WORD indices[2] = {1, 0}; // pixel value 0 names palette entry 1
    std::memcpy(info.colors, indices, sizeof indices);
    info.header.biClrUsed = 2;
    const uint8_t bits[4] = {0};
    SetDIBitsToDevice(dst.dc, 0, 0, 1, 1, 0, 0, 0, 1, bits, AsInfo(info), DIB_PAL_COLORS);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 99, 0));
    SelectPalette(dst.dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(palette);
}

// The cases cover a zero side, a width of 32769, a picture needing 1,600,000,000 bytes, an unknown
// depth, run-length compression, and bit fields at 24 bits.
TEST(Dib, OutsideSizesAndFormatsAreRefused) {
    struct Case {
        LONG w, h;
        WORD bpp;
        DWORD compression;
    } cases[] = {{0, 1, 24, BI_RGB}, {1, 0, 24, BI_RGB}, {32769, 1, 24, BI_RGB},  {20000, 20000, 32, BI_RGB},
                 {1, 1, 7, BI_RGB},  {1, 1, 8, BI_RLE8}, {1, 1, 24, BI_BITFIELDS}};
    for (const Case& c : cases) {
        KInfo info = Header(c.w, c.h, c.bpp);
        info.header.biCompression = c.compression;
        // Starts non-null so that the last check proves the failed call cleared the pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_FALSE(CreateDIBSection(HDC(), AsInfo(info), DIB_RGB_COLORS, &bits, HANDLE(), 0))
            << c.w << "x" << c.h;
        EXPECT_EQ(bits, nullptr);
    }
}
