#include "GdiTestUtil.h"

#include <cstring>

// Blits between 24-bit DIB sections, where every byte of the result can be read back.

TEST(Blit, RasterOperationsCombineSourceDestinationAndPattern) {
    const COLORREF src = RGB(0xF0, 0x0F, 0x55), dst = RGB(0x3C, 0xAA, 0x99), brush = RGB(0x81, 0x42, 0x18);
    struct Case {
        DWORD rop;
        uint8_t (*expect)(uint8_t p, uint8_t s, uint8_t d);
    } cases[] = {
        {SRCCOPY, [](uint8_t, uint8_t s, uint8_t) { return s; }},
        {SRCAND, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s & d); }},
        {SRCPAINT, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s | d); }},
        {SRCINVERT, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s ^ d); }},
        {DSna, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(d & ~s); }},
        {NOTSRCCOPY, [](uint8_t, uint8_t s, uint8_t) { return uint8_t(~s); }},
        {DSTINVERT, [](uint8_t, uint8_t, uint8_t d) { return uint8_t(~d); }},
        {BLACKNESS, [](uint8_t, uint8_t, uint8_t) { return uint8_t(0); }},
        {WHITENESS, [](uint8_t, uint8_t, uint8_t) { return uint8_t(0xFF); }},
        {PATCOPY, [](uint8_t p, uint8_t, uint8_t) { return p; }},
        {PATINVERT, [](uint8_t p, uint8_t, uint8_t d) { return uint8_t(p ^ d); }},
        {MERGECOPY, [](uint8_t p, uint8_t s, uint8_t) { return uint8_t(p & s); }},
        {MERGEPAINT, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(~s | d); }},
        {0x00B8074A, [](uint8_t p, uint8_t s, uint8_t d) { return uint8_t((p & ~s) | (d & s)); }}, // PSDPxax
    };
    for (const Case& c : cases) {
        KDibDC a(4, 2), b(4, 2);
        a.Fill(src);
        b.Fill(dst);
        HBRUSH hb = CreateSolidBrush(brush);
        HGDIOBJ old = SelectObject(b.dc, hb);
        ASSERT_TRUE(BitBlt(b.dc, 0, 0, 4, 2, a.dc, 0, 0, c.rop));
        SelectObject(b.dc, old);
        DeleteObject(hb);
        const COLORREF got = GetPixel(b.dc, 3, 1);
        const COLORREF want = RGB(c.expect(GetRValue(brush), GetRValue(src), GetRValue(dst)),
                                  c.expect(GetGValue(brush), GetGValue(src), GetGValue(dst)),
                                  c.expect(GetBValue(brush), GetBValue(src), GetBValue(dst)));
        EXPECT_EQ(got, want) << std::hex << c.rop;
    }
}

TEST(Blit, MaskedCopyPairLeavesTheBackgroundWhereTheMaskIsBlack) {
    // The classic transparent copy: AND with a mask (white = transparent), then OR the image (black there).
    KDibDC target(3, 1), mask(3, 1), image(3, 1);
    target.Fill(RGB(10, 20, 30));
    SetPixel(mask.dc, 0, 0, RGB(255, 255, 255));
    SetPixel(mask.dc, 1, 0, RGB(0, 0, 0));
    SetPixel(mask.dc, 2, 0, RGB(255, 255, 255));
    SetPixel(image.dc, 0, 0, RGB(0, 0, 0));
    SetPixel(image.dc, 1, 0, RGB(200, 100, 50));
    SetPixel(image.dc, 2, 0, RGB(0, 0, 0));
    BitBlt(target.dc, 0, 0, 3, 1, mask.dc, 0, 0, SRCAND);
    BitBlt(target.dc, 0, 0, 3, 1, image.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(target.dc, 1, 0), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(target.dc, 2, 0), RGB(10, 20, 30));
}

TEST(Blit, MonoSourceTakesTheDestinationsTextAndBackgroundColours) {
    KDibDC mono(8, 1, 1, false, MonoTable());
    KDibDC colour(8, 1);
    static_cast<uint8_t*>(mono.bits)[0] = 0xF0; // 1111 0000
    SetTextColor(colour.dc, RGB(255, 0, 0));
    SetBkColor(colour.dc, RGB(0, 0, 255));
    BitBlt(colour.dc, 0, 0, 8, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(colour.dc, 0, 0), RGB(0, 0, 255)); // 1 -> background colour
    EXPECT_EQ(GetPixel(colour.dc, 7, 0), RGB(255, 0, 0)); // 0 -> text colour
}

TEST(Blit, ColourToMonoMarksTheSourceBackgroundColourAsWhite) {
    KDibDC colour(3, 1);
    HBITMAP monoBitmap = CreateBitmap(3, 1, 1, 1, nullptr);
    HDC mono = CreateCompatibleDC(HDC());
    HGDIOBJ old = SelectObject(mono, monoBitmap);
    SetPixel(colour.dc, 0, 0, RGB(1, 2, 3));
    SetPixel(colour.dc, 1, 0, RGB(9, 9, 9));
    SetPixel(colour.dc, 2, 0, RGB(1, 2, 3));
    SetBkColor(colour.dc, RGB(1, 2, 3));
    BitBlt(mono, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mono, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono, 2, 0), RGB(255, 255, 255));
    SelectObject(mono, old);
    DeleteObject(monoBitmap);
    DeleteDC(mono);
}

TEST(Blit, MonoToMonoCopiesBitsWhateverTheColours) {
    HBITMAP b = CreateBitmap(16, 1, 1, 1, nullptr);
    const uint8_t pattern[2] = {0xA5, 0x0F};
    HBITMAP init = CreateBitmap(16, 1, 1, 1, pattern);
    HDC da = CreateCompatibleDC(HDC()), db = CreateCompatibleDC(HDC());
    SelectObject(da, init);
    SelectObject(db, b);
    SetTextColor(db, RGB(255, 0, 0));
    BitBlt(db, 0, 0, 16, 1, da, 0, 0, SRCCOPY);
    std::string bits;
    for (int x = 0; x < 16; ++x)
        bits += GetPixel(db, x, 0) == RGB(255, 255, 255) ? '1' : '0';
    EXPECT_EQ(bits, "1010010100001111");
    DeleteDC(da);
    DeleteDC(db);
    for (HBITMAP h : {b, init})
        DeleteObject(h);
}

namespace {

// Bit x of a 1-bit row, leftmost pixel in the top bit.
int BitAt(const uint8_t* row, int x) {
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

} // namespace

// 1-bit rows are worked a byte at a time: every bit phase of source and destination, runs inside one byte
// and across many, each pixel as the operation's definition gives it and every pixel beside the run kept.
TEST(Blit, OneBitRowsAtEveryPhaseKeepTheBitsBesideThem) {
    struct Op {
        DWORD rop;
        int (*bit)(int s, int d);
    } ops[] = {
        {SRCCOPY, [](int s, int) { return s; }},        {SRCPAINT, [](int s, int d) { return s | d; }},
        {SRCAND, [](int s, int d) { return s & d; }},   {SRCINVERT, [](int s, int d) { return s ^ d; }},
        {NOTSRCCOPY, [](int s, int) { return 1 - s; }}, {DSTINVERT, [](int, int d) { return 1 - d; }},
        {WHITENESS, [](int, int) { return 1; }}};
    constexpr int kWidth = 48;
    const int runs[][3] = {{0, 0, 48}, {3, 0, 4}, {5, 2, 3}, {1, 6, 30}, {7, 1, 17}, {8, 3, 16}, {9, 9, 20}};
    for (const Op& op : ops) {
        for (const auto& run : runs) {
            const int dx = run[0], sx = run[1], n = run[2];
            KDibDC src(kWidth, 1, 1, false, MonoTable()), dst(kWidth, 1, 1, false, MonoTable());
            for (int i = 0; i < kWidth / 8; ++i) {
                src.Row(0)[i] = uint8_t(0x5C + 37 * i);
                dst.Row(0)[i] = uint8_t(0xC3 ^ (11 * i));
            }
            std::vector<uint8_t> before(dst.Row(0), dst.Row(0) + kWidth / 8);
            BitBlt(dst.dc, dx, 0, n, 1, src.dc, sx, 0, op.rop);
            for (int x = 0; x < kWidth; ++x) {
                const int d = BitAt(before.data(), x);
                const int want = x >= dx && x < dx + n ? op.bit(BitAt(src.Row(0), sx + x - dx), d) : d;
                EXPECT_EQ(BitAt(dst.Row(0), x), want) << std::hex << op.rop << std::dec << " run " << dx
                                                      << "," << sx << "," << n << " pixel " << x;
            }
        }
    }
}

// Whole frames without row padding go as one run of bytes; the rows still land where they belong whichever
// way up each bitmap is stored.
TEST(Blit, WholeFramesCopyRowForRowInEitherRowOrder) {
    for (int bpp : {1, 24})
        for (bool srcUp : {false, true})
            for (bool dstUp : {false, true}) {
                const int w = 32, h = 3;
                KDibDC src(w, h, bpp, srcUp, bpp == 1 ? MonoTable() : std::vector<RGBQUAD>{});
                KDibDC dst(w, h, bpp, dstUp, bpp == 1 ? MonoTable() : std::vector<RGBQUAD>{});
                dst.Fill(RGB(0, 0, 0));
                for (int y = 0; y < h; ++y)
                    SetPixel(src.dc, y + 1, y, RGB(255, 255, 255));
                BitBlt(dst.dc, 0, 0, w, h, src.dc, 0, 0, SRCPAINT);
                for (int y = 0; y < h; ++y) {
                    std::string want(w, '.');
                    want[y + 1] = '#';
                    EXPECT_EQ(dst.RowText(y, RGB(255, 255, 255)), want)
                        << bpp << " bits, source " << (srcUp ? "bottom-up" : "top-down") << ", target "
                        << (dstUp ? "bottom-up" : "top-down") << ", row " << y;
                }
            }
}

// A 1-bit source is spread over wider pixels a byte at a time, from any bit phase, in the destination's
// text (0) and background (1) colours.
TEST(Blit, OneBitSourceSpreadsIntoColourFromAnyPhase) {
    KDibDC mono(40, 2, 1, false, MonoTable());
    const uint8_t bytes[5] = {0xF0, 0x0F, 0xA5, 0x3C, 0x81};
    std::memcpy(mono.Row(1), bytes, 5);
    for (int sx : {0, 3, 8, 13}) {
        KDibDC colour(24, 1);
        colour.Fill(RGB(0, 0, 255));
        SetTextColor(colour.dc, RGB(255, 0, 0));
        SetBkColor(colour.dc, RGB(0, 255, 0));
        BitBlt(colour.dc, 1, 0, 20, 1, mono.dc, sx, 1, SRCCOPY);
        EXPECT_EQ(GetPixel(colour.dc, 0, 0), RGB(0, 0, 255));
        EXPECT_EQ(GetPixel(colour.dc, 21, 0), RGB(0, 0, 255));
        for (int x = 1; x < 21; ++x)
            EXPECT_EQ(GetPixel(colour.dc, x, 0),
                      BitAt(mono.Row(1), sx + x - 1) ? RGB(0, 255, 0) : RGB(255, 0, 0))
                << "from " << sx << " pixel " << x;
    }
}

// A 1-bit source combined with wider rows: runs shorter than a byte and long runs that start and end inside
// source bytes, each pixel the operation of the destination pixel and the DC's text colour (0) or background
// colour (1), and the pixels beside the run untouched. The colours are exact at 16 bits and in the 8-bit
// table; there the operations work on raw pixel values, so only the copy is checked by colour.
TEST(Blit, OneBitSourceCombinesWithColourRowsOfAnyLength) {
    const COLORREF text = RGB(0x80, 0x20, 0xC8), back = RGB(0x48, 0xF8, 0x00), before = RGB(0x28, 0x80, 0x40);
    auto quad = [](COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
    const std::vector<RGBQUAD> table = {quad(text), quad(back), quad(before)};
    const int width = 128;
    KDibDC mono(width, 1, 1, false, MonoTable());
    for (int i = 0; i < width / 8; ++i)
        mono.Row(0)[i] = uint8_t(i * 37 + 11);
    const struct {
        DWORD rop;
        uint32_t (*op)(uint32_t d, uint32_t s);
    } ops[] = {{SRCCOPY, [](uint32_t, uint32_t s) { return s; }},
               {SRCAND, [](uint32_t d, uint32_t s) { return d & s; }},
               {SRCPAINT, [](uint32_t d, uint32_t s) { return d | s; }},
               {SRCINVERT, [](uint32_t d, uint32_t s) { return d ^ s; }},
               {NOTSRCERASE, [](uint32_t d, uint32_t s) { return ~(d | s) & 0xFFFFFFu; }}};
    const struct {
        int sx, n;
    } runs[] = {{0, 5}, {3, 4}, {0, 32}, {0, 100}, {3, 90}, {8, 64}, {13, 101}, {5, 35}};
    for (int bpp : {8, 16, 24, 32})
        for (const auto& op : ops) {
            if (bpp < 24 && op.rop != SRCCOPY)
                continue;
            for (const auto& run : runs) {
                KDibDC colour(width + 2, 1, bpp, false, bpp == 8 ? table : std::vector<RGBQUAD>{});
                colour.Fill(before);
                SetTextColor(colour.dc, text);
                SetBkColor(colour.dc, back);
                BitBlt(colour.dc, 1, 0, run.n, 1, mono.dc, run.sx, 0, op.rop);
                for (int x = 0; x < width + 2; ++x) {
                    COLORREF want = before;
                    if (x >= 1 && x < 1 + run.n)
                        want = op.op(before, BitAt(mono.Row(0), run.sx + x - 1) ? back : text);
                    ASSERT_EQ(GetPixel(colour.dc, x, 0), want)
                        << bpp << "-bit, rop " << std::hex << op.rop << std::dec << ", run from " << run.sx
                        << " of " << run.n << ", pixel " << x;
                }
            }
        }
}

// Brushes on 1-bit bitmaps: a solid white or black brush, and a hatch whose rows are packed from the brush
// origin, over runs that start and end inside bytes.
TEST(Blit, OneBitPatternFillsKeepTheBitsBesideThem) {
    KDibDC mono(20, 8, 1, false, MonoTable());
    std::memset(mono.bits, 0, static_cast<size_t>(mono.Stride()) * 8);
    const RECT white{3, 0, 13, 1};
    FillRect(mono.dc, &white, HBRUSH(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(mono.RowText(0, RGB(255, 255, 255)), "...##########.......");
    const RECT black{5, 0, 7, 1};
    FillRect(mono.dc, &black, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(mono.RowText(0, RGB(255, 255, 255)), "...##..######.......");
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(255, 255, 255));
    SetBkColor(mono.dc, RGB(0, 0, 0));
    const RECT area{2, 1, 19, 3};
    FillRect(mono.dc, &area, hatch);
    EXPECT_EQ(mono.RowText(1, RGB(255, 255, 255)), "........#.......#...");
    EXPECT_EQ(mono.RowText(2, RGB(255, 255, 255)), "........#.......#...");
    DeleteObject(hatch);
}

TEST(Blit, StretchMirrorsOnNegativeExtentsAndRepeatsPixels) {
    KDibDC src(3, 1), dst(6, 1);
    SetPixel(src.dc, 0, 0, RGB(1, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(2, 0, 0));
    SetPixel(src.dc, 2, 0, RGB(3, 0, 0));
    auto reds = [&] {
        std::string s;
        for (int x = 0; x < 6; ++x)
            s += char('0' + GetRValue(GetPixel(dst.dc, x, 0)));
        return s;
    };
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    StretchBlt(dst.dc, 0, 0, 6, 1, src.dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(reds(), "112233");
    StretchBlt(dst.dc, 6, 0, -6, 1, src.dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(reds(), "332211");
    dst.Fill(0);
    StretchBlt(dst.dc, 0, 0, 3, 1, src.dc, 3, 0, -3, 1, SRCCOPY);
    EXPECT_EQ(reds(), "321000");
    StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 3, 1, SRCCOPY); // shrink keeps the first of each step
    EXPECT_EQ(GetRValue(GetPixel(dst.dc, 0, 0)), 1);
    EXPECT_EQ(GetRValue(GetPixel(dst.dc, 1, 0)), 2);
}

// A shrink drops pixels; the stretch mode says what becomes of them: BLACKONWHITE (the default) ANDs them
// into the pixel kept, WHITEONBLACK ORs them, COLORONCOLOR deletes them, HALFTONE averages them.
TEST(Blit, StretchModesDecideWhatAShrinkKeeps) {
    constexpr COLORREF W = RGB(255, 255, 255), K = RGB(0, 0, 0), G = RGB(128, 128, 128);
    struct Case {
        int mode;
        std::vector<COLORREF> source;
        std::vector<COLORREF> expected;
    };
    const Case cases[] = {
        {BLACKONWHITE, {W, K, W, W}, {K, W}},
        {WHITEONBLACK, {K, W, K, K}, {W, K}},
        {COLORONCOLOR, {W, K, W, W}, {W, W}},
        {HALFTONE, {W, K, W, W}, {G, W}},
        {BLACKONWHITE, {W, W, K, W, W, W}, {W, K, W, W}}, // 6 to 4: pixels 2 and 5 are dropped
        {BLACKONWHITE, {W, W, K}, {W, W, K}},             // no shrink: nothing is dropped
    };
    for (const Case& k : cases) {
        const int n = static_cast<int>(k.source.size()), m = static_cast<int>(k.expected.size());
        for (bool vertical : {false, true}) {
            KDibDC src(vertical ? 1 : n, vertical ? n : 1), dst(vertical ? 1 : m, vertical ? m : 1);
            for (int i = 0; i < n; ++i)
                SetPixel(src.dc, vertical ? 0 : i, vertical ? i : 0, k.source[i]);
            EXPECT_EQ(GetStretchBltMode(dst.dc), BLACKONWHITE);
            SetStretchBltMode(dst.dc, k.mode);
            StretchBlt(dst.dc, 0, 0, vertical ? 1 : m, vertical ? m : 1, src.dc, 0, 0, vertical ? 1 : n,
                       vertical ? n : 1, SRCCOPY);
            for (int i = 0; i < m; ++i) {
                // The average of black and white may round either way.
                const COLORREF got = GetPixel(dst.dc, vertical ? 0 : i, vertical ? i : 0);
                EXPECT_NEAR(GetGValue(got), GetGValue(k.expected[i]), 1)
                    << "mode " << k.mode << " of " << n << (vertical ? " rows" : " columns") << ", pixel "
                    << i;
                EXPECT_EQ(GetRValue(got), GetBValue(got));
            }
        }
    }
    // Mirrored, and a 1-bit source into a 1-bit destination: the black line survives the AND.
    KDibDC src(4, 1), dst(2, 1);
    SetPixel(src.dc, 0, 0, W), SetPixel(src.dc, 1, 0, K), SetPixel(src.dc, 2, 0, W),
        SetPixel(src.dc, 3, 0, W);
    StretchBlt(dst.dc, 2, 0, -2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), W);
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), K);
    KDibDC monoSrc(16, 2, 1, false, MonoTable()), monoDst(8, 1, 1, false, MonoTable());
    monoSrc.Row(0)[0] = 0xFF, monoSrc.Row(0)[1] = 0xFF;
    monoSrc.Row(1)[0] = 0xFF, monoSrc.Row(1)[1] = 0xBF; // one black pixel, at (9, 1), where no sample falls
    StretchBlt(monoDst.dc, 0, 0, 8, 1, monoSrc.dc, 0, 0, 16, 2, SRCCOPY);
    EXPECT_EQ(monoDst.Row(0)[0], 0xF7);
}

// A metafile with a large scale stretches a picture far past the canvas: only the columns and rows the
// canvas shows are mapped onto the source, mirrored or not.
TEST(Blit, HugeStretchMapsOnlyWhatTheCanvasShows) {
    constexpr int kFar = 1 << 29;
    KDibDC src(2, 1), dst(6, 2);
    SetPixel(src.dc, 0, 0, RGB(1, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(2, 0, 0));
    auto reds = [&](int y) {
        std::string s;
        for (int x = 0; x < 6; ++x)
            s += char('0' + GetRValue(GetPixel(dst.dc, x, y)));
        return s;
    };
    StretchBlt(dst.dc, 3 - kFar, -kFar, 2 * kFar, 2 * kFar, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(reds(0), "111222");
    EXPECT_EQ(reds(1), "111222");
    StretchBlt(dst.dc, 3 + kFar, -kFar, -2 * kFar, 2 * kFar, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(reds(1), "222111");
}

// Source origins at the ends of the integer range name no pixel of the source: the destination keeps its
// own.
TEST(Blit, StretchFromSourceOriginsAtTheIntegerLimitsCopiesNothing) {
    constexpr int kMax = 0x7FFFFFFF, kMin = -kMax - 1;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -2; // top-down: the source rectangle is taken as given
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const std::vector<uint8_t> bits(16, 9);
    KDibDC dst(4, 4);
    const struct {
        int x, y, w, h;
    } sources[] = {
        {kMax - 1, 0, 2, 2}, {0, kMax - 1, 2, 2}, {kMin + 1, 0, -2, 2}, {kMax - 1, kMax - 1, 2, 2}};
    for (const auto& s : sources) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        dst.Fill(RGB(1, 0, 0));
        StretchDIBits(dst.dc, 0, 0, 4, 4, s.x, s.y, s.w, s.h, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(GetRValue(GetPixel(dst.dc, x, y)), 1);
    }
}

TEST(Blit, ClipLimitsTheDestinationAndOriginsMoveBothSides) {
    KDibDC src(4, 4), dst(4, 4);
    src.Fill(RGB(9, 9, 9));
    SetPixel(src.dc, 2, 2, RGB(200, 0, 0));
    dst.Fill(0);
    HRGN clip = CreateRectRgn(0, 0, 2, 4);
    SelectClipRgn(dst.dc, clip);
    DeleteObject(clip);
    BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(9, 9, 9));
    EXPECT_EQ(static_cast<uint32_t>(dst.At(2, 1)), 0u);
    SelectClipRgn(dst.dc, HRGN());
    SetWindowOrgEx(src.dc, -1, -1, nullptr); // logical (1, 1) of src is its pixel (2, 2)
    SetViewportOrgEx(dst.dc, 3, 0, nullptr);
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 1, 1, SRCCOPY);
    EXPECT_EQ(dst.At(3, 0), 0xC80000u);
}

TEST(Blit, OverlappingCopyWithinOneBitmapReadsTheOriginalPixels) {
    KDibDC dc(4, 1);
    for (int x = 0; x < 4; ++x)
        SetPixel(dc.dc, x, 0, RGB(x + 1, 0, 0));
    BitBlt(dc.dc, 1, 0, 3, 1, dc.dc, 0, 0, SRCCOPY);
    std::string s;
    for (int x = 0; x < 4; ++x)
        s += char('0' + GetRValue(GetPixel(dc.dc, x, 0)));
    EXPECT_EQ(s, "1123");
}

TEST(Blit, PatBltUsesTheBrushFromTheBrushOrigin) {
    KDibDC dc(8, 2);
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(255, 0, 0));
    SetBkColor(dc.dc, RGB(0, 0, 255));
    SelectObject(dc.dc, hatch);
    SetBrushOrgEx(dc.dc, 2, 0, nullptr);
    PatBlt(dc.dc, 0, 0, 8, 2, PATCOPY);
    EXPECT_EQ(dc.RowText(0, RGB(255, 0, 0)), "..#.....");
    EXPECT_EQ(GetPixel(dc.dc, 0, 1), RGB(0, 0, 255));
    EXPECT_FALSE(PatBlt(dc.dc, 0, 0, 1, 1, SRCCOPY)); // a source operation is not a pattern blit
    SelectObject(dc.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
}

TEST(Blit, EndPointsNearTheThirtyTwoBitLimitsNeitherWrapNorDrawOutside) {
    constexpr int kMax = 0x7FFFFFFF, kMin = -0x7FFFFFFF - 1;
    const struct {
        int x, y, width, height;
        bool fillsCorner;
    } cases[] = {
        {kMax - 5, 0, 100, 2, false}, {0, kMax, 4, kMax, false},  {kMin, kMin, kMax, kMax, false},
        {kMin, 0, kMax, 2, false},    {-10, 0, kMax, kMax, true}, {kMax, kMax, kMin, kMin, true},
    };
    for (const auto& c : cases) {
        KDibDC a(4, 2), b(4, 2);
        a.Fill(RGB(255, 0, 0));
        b.Fill(RGB(0, 0, 255));
        BitBlt(b.dc, c.x, c.y, c.width, c.height, a.dc, 0, 0, SRCCOPY);
        StretchBlt(b.dc, c.x, c.y, c.width, c.height, a.dc, 0, 0, 4, 2, SRCCOPY);
        PatBlt(b.dc, c.x, c.y, c.width, c.height, BLACKNESS);
        EXPECT_EQ(GetPixel(b.dc, 0, 0) != RGB(0, 0, 255), c.fillsCorner) << c.x << "," << c.y;
    }
}
