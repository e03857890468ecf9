#include "TextTestUtil.h"

namespace {

struct KMetricsCase {
    const char* face;
    LONG height;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const KMetricsCase& c, std::ostream* out) {
    *out << c.face << '/' << c.height;
}

class FontMetrics : public testing::TestWithParam<KMetricsCase> {};

// Figures a TEXTMETRIC must hold for a TrueType face, from the OS/2 and hhea tables as FreeType reads them.
TEST_P(FontMetrics, AgreeWithTheFacesOwnFigures) {
    const KMetricsCase c = GetParam();
    const LOGFONTA lf = MakeFont(c.face, c.height);
    KReferenceFace ref(lf);
    ASSERT_NE(ref.face, nullptr);
    const TT_OS2& os2 = ref.Os2();
    const double winA = os2.usWinAscent, winD = os2.usWinDescent, upem = ref.Upem();
    int ppem, ascent, descent;
    if (c.height < 0) {
        ppem = -c.height;
        ascent = RoundHalfUp(winA * ppem / upem);
        descent = RoundHalfUp(winD * ppem / upem);
    } else {
        ppem = RoundHalfUp(c.height * upem / (winA + winD));
        ascent = RoundHalfUp(winA * c.height / (winA + winD));
        descent = c.height - ascent;
    }

    KDibDC dib(8, 8);
    KSelectedFont font(dib.dc, lf);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
    EXPECT_EQ(tm.tmAscent, ascent);
    EXPECT_EQ(tm.tmDescent, descent);
    EXPECT_EQ(tm.tmHeight, ascent + descent);
    if (c.height > 0) {
        EXPECT_EQ(tm.tmHeight, c.height); // a positive height is the cell height
    }
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - ppem);
    EXPECT_EQ(tm.tmAveCharWidth, RoundHalfUp(os2.xAvgCharWidth * ppem / upem));
    EXPECT_EQ(tm.tmMaxCharWidth, RoundHalfUp(ref.face->max_advance_width * ppem / upem));
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(tm.tmBreakChar, ' ');
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);

    int widths['z' - 'A' + 1];
    ASSERT_TRUE(GetCharWidth32A(dib.dc, 'A', 'z', widths));
    for (int ch = 'A'; ch <= 'z'; ++ch)
        EXPECT_EQ(widths[ch - 'A'], ref.Advance(static_cast<FT_ULong>(ch), ppem)) << char(ch);
}

INSTANTIATE_TEST_SUITE_P(
    SeveralSizes, FontMetrics,
    testing::Values(KMetricsCase{"DejaVu Sans Mono", -12}, KMetricsCase{"DejaVu Sans Mono", -16},
                    KMetricsCase{"DejaVu Sans Mono", -23}, KMetricsCase{"DejaVu Sans Mono", 20},
                    KMetricsCase{"Liberation Serif", -11}, KMetricsCase{"Liberation Serif", 16},
                    KMetricsCase{"Liberation Sans", -33}));

TEST(FontMetricsBits, PitchFamilyAndKindFollowWindowsMeaning) {
    struct {
        const char* face;
        BYTE pitchAndFamily;
    } cases[] = {
        // TMPF_FIXED_PITCH set means variable pitch; every face here is a TrueType outline face.
        {"DejaVu Sans Mono", TMPF_VECTOR | TMPF_TRUETYPE | FF_MODERN},
        {"Liberation Sans", TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS},
        {"Liberation Serif", TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE | FF_ROMAN},
    };
    KDibDC dib(8, 8);
    for (const auto& c : cases) {
        KSelectedFont font(dib.dc, MakeFont(c.face, -12));
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
        EXPECT_EQ(tm.tmPitchAndFamily, c.pitchAndFamily) << c.face;
    }
}

TEST(FontMetricsBits, StylesAskedForAreReported) {
    LOGFONTA lf = MakeFont("Liberation Sans", -14);
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    KDibDC dib(8, 8);
    KSelectedFont font(dib.dc, lf);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_NE(tm.tmItalic, 0);
    EXPECT_NE(tm.tmUnderlined, 0);
    EXPECT_NE(tm.tmStruckOut, 0);
}

TEST(FontMetricsBits, ZeroHeightIsTheDefaultCell) {
    KDibDC dib(8, 8);
    KSelectedFont font(dib.dc, MakeFont("Liberation Sans", 0));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
}

TEST(FontMetricsBits, WidthStretchesTheAverageCharacter) {
    LOGFONTA lf = MakeFont("DejaVu Sans Mono", -16);
    lf.lfWidth = 20;
    KDibDC dib(8, 8);
    KSelectedFont font(dib.dc, lf);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
    EXPECT_NEAR(tm.tmAveCharWidth, 20, 1);
    EXPECT_EQ(tm.tmHeight, 19); // the height does not change with the width
}

TEST(FontMetricsBits, MappingModesScaleTheFontAndItsFigures) {
    KDibDC dib(8, 8);
    // MM_LOENGLISH: 100 logical units an inch, 96 pixels: an em of -50 units is 48 pixels.
    SetMapMode(dib.dc, MM_LOENGLISH);
    KSelectedFont font(dib.dc, MakeFont("DejaVu Sans Mono", -50));
    TEXTMETRICA logical;
    ASSERT_TRUE(GetTextMetricsA(dib.dc, &logical));
    SetMapMode(dib.dc, MM_TEXT);
    KSelectedFont pixels(dib.dc, MakeFont("DejaVu Sans Mono", -48));
    TEXTMETRICA device;
    ASSERT_TRUE(GetTextMetricsA(dib.dc, &device));
    EXPECT_EQ(logical.tmHeight, RoundHalfUp(device.tmHeight * 100 / 96.0));
    EXPECT_EQ(logical.tmAveCharWidth, RoundHalfUp(device.tmAveCharWidth * 100 / 96.0));
}

TEST(StockFonts, HaveTheWindowsSizes) {
    // The cell of a raster face is that of its bitmap: MS Sans Serif has none smaller than 13 pixels.
    struct {
        int stock;
        LONG height, cell;
    } cases[] = {{SYSTEM_FONT, 16, 16},     {DEFAULT_GUI_FONT, -11, 13}, {ANSI_VAR_FONT, 12, 13},
                 {ANSI_FIXED_FONT, 12, 12}, {SYSTEM_FIXED_FONT, 15, 15}, {OEM_FIXED_FONT, 12, 12}};
    KDibDC dib(8, 8);
    for (const auto& c : cases) {
        HGDIOBJ stock = GetStockObject(c.stock);
        LOGFONTA lf;
        ASSERT_EQ(GetObjectA(stock, sizeof lf, &lf), int(sizeof lf)) << c.stock;
        EXPECT_EQ(lf.lfHeight, c.height) << c.stock;
        SelectObject(dib.dc, stock);
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm)) << c.stock;
        EXPECT_EQ(tm.tmHeight, c.cell) << c.stock;
    }
    // A new DC starts with the system font, whose cell is 16 pixels.
    KDibDC fresh(8, 8);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(fresh.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
}

// Windows' raster faces are drawn by stand-ins in the cells of their bitmaps at 96 dpi: MS Sans Serif
// 8 points (the dialog font, asked for as -11) is 13 pixels, ascent 11, descent 2; the system font 16
// with ascent 13; Fixedsys 15 with ascent 12.
TEST(RasterFaces, TakeTheCellsOfTheirBitmaps) {
    struct {
        const char* face;
        LONG height;
        LONG cell, ascent, internalLeading;
    } cases[] = {
        {"MS Sans Serif", -11, 13, 11, 2}, {"MS Sans Serif", 13, 13, 11, 2},
        {"MS Sans Serif", -8, 13, 11, 2},  {"Helv", -11, 13, 11, 2},
        {"MS Sans Serif", -13, 16, 13, 3}, {"System", 16, 16, 13, 3},
        {"Fixedsys", 15, 15, 12, 0},
    };
    KDibDC dib(8, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        KSelectedFont font(dib.dc, MakeFont(c.face, c.height));
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.cell);
        EXPECT_EQ(tm.tmAscent, c.ascent);
        EXPECT_EQ(tm.tmDescent, c.cell - c.ascent);
        EXPECT_EQ(tm.tmInternalLeading, c.internalLeading);
        EXPECT_EQ(tm.tmExternalLeading, 0);
    }
}

// The average character width of the stand-ins is the Windows face's own: xAvgCharWidth 904 of 2048
// units for Arial, 821 for Times New Roman, 1229 for Courier New (the weighted lower-case rule).
TEST(StandInFaces, ReportTheWindowsFacesAverageWidth) {
    struct {
        const char* face;
        LONG height;
        LONG average;
    } cases[] = {{"Arial", -16, 7},           {"Arial", -32, 14},
                 {"Times New Roman", -16, 6}, {"Times New Roman", -32, 13},
                 {"Courier New", -16, 10},    {"Courier New", -32, 19}};
    KDibDC dib(8, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        KSelectedFont font(dib.dc, MakeFont(c.face, c.height));
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
        EXPECT_EQ(tm.tmAveCharWidth, c.average);
    }
}

// A stored lfWidth equal to the face's average width asks for the face as it is drawn by default.
TEST(StandInFaces, AWidthOfTheAverageKeepsTheFacesShape) {
    KDibDC dib(8, 8);
    auto extent = [&](LONG width) {
        LOGFONTA lf = MakeFont("Arial", -16);
        lf.lfWidth = width;
        KSelectedFont font(dib.dc, lf);
        SIZE size{};
        GetTextExtentPoint32A(dib.dc, "Hello world", 11, &size);
        return size.cx;
    };
    EXPECT_EQ(extent(7), extent(0));
    EXPECT_GT(extent(14), extent(0) * 3 / 2);
}

TEST(StockFonts, FixedStockFontsAreFixedPitch) {
    KDibDC dib(8, 8);
    for (int stock : {ANSI_FIXED_FONT, SYSTEM_FIXED_FONT, OEM_FIXED_FONT}) {
        SelectObject(dib.dc, GetStockObject(stock));
        int i = 0, w = 0;
        GetCharWidth32A(dib.dc, 'i', 'i', &i);
        GetCharWidth32A(dib.dc, 'W', 'W', &w);
        EXPECT_EQ(i, w) << stock;
    }
}

TEST(FontObjects, SaveAndRestoreTheSelectedFontAndTextState) {
    KDibDC dib(8, 8);
    const LOGFONTA lf = MakeFont("Liberation Sans", -30);
    HFONT big = CreateFontIndirectA(&lf);
    const int saved = SaveDC(dib.dc);
    SelectObject(dib.dc, big);
    SetTextAlign(dib.dc, TA_BASELINE | TA_RIGHT);
    SetTextCharacterExtra(dib.dc, 3);
    RestoreDC(dib.dc, saved);
    TEXTMETRICA tm;
    GetTextMetricsA(dib.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(GetTextAlign(dib.dc), UINT(TA_TOP | TA_LEFT));
    EXPECT_EQ(GetTextCharacterExtra(dib.dc), 0);
    DeleteObject(big);
}

TEST(FontObjects, GetObjectGivesTheLogicalFontBack) {
    LOGFONTA lf = MakeFont("Liberation Serif", -17);
    lf.lfEscapement = 450;
    HFONT font = CreateFontIndirectA(&lf);
    LOGFONTA back;
    EXPECT_EQ(GetObjectA(font, sizeof back, &back), int(sizeof back));
    EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);
    EXPECT_EQ(GetObjectA(font, 0, nullptr), int(sizeof(LOGFONTA)));
    EXPECT_EQ(GetObjectType(font), DWORD(OBJ_FONT));
    DeleteObject(font);
}

} // namespace
