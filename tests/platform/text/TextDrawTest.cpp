/*
 * Draws short texts into an in-memory bitmap and compares the pixels with positions worked out
 * from the font's metrics, from FreeType's figures or from an earlier drawing. A typical test
 * draws a reference, keeps its bounding box or ink map, changes a DC setting, draws again and
 * compares. The page has to be wiped between the two pictures, or old ink would count as new: Draw
 * does this itself, while tests that call the output functions directly do it by hand. DC settings
 * stay in force for the later drawings of the same test.
 */
#include "TextTestUtil.h"

#include <vector>

namespace {

// Red sits in the high byte here, as in the pixels that At returns. A COLORREF has red in the low
// byte, so RGB(255, 0, 0) is 0x0000FF and can't be compared with these.
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000;

// A white 24-bit page with black transparent text in DejaVu Sans Mono at an em of 16 pixels.
class TextPage : public testing::Test {
protected:
    // The font is selected before the metrics are read, so that tm and w describe it and not the
    // DC's default font. One character gives the width for all because the face is monospaced.
    explicit TextPage(LOGFONTA lf = MakeFont("DejaVu Sans Mono", -16)) : dib(220, 120), font(dib.dc, lf) {
        dib.Fill(RGB(255, 255, 255));
        SetBkMode(dib.dc, TRANSPARENT);
        SetTextColor(dib.dc, RGB(0, 0, 0));
        GetTextMetricsA(dib.dc, &tm);
        SIZE size;
        GetTextExtentPoint32A(dib.dc, "a", 1, &size);
        w = size.cx;
    }
    // Wipes the page first, so the box covers this text alone. Right and bottom are one past the
    // last inked pixel. Without ink the box comes back inverted, with left 220 and right 0.
    RECT Draw(int x, int y, const char* text) {
        dib.Fill(RGB(255, 255, 255));
        EXPECT_TRUE(TextOutA(dib.dc, x, y, text, int(std::strlen(text))));
        return InkBox(dib, kBlack);
    }
    std::vector<bool> Ink() const {
        std::vector<bool> ink;
        for (int y = 0; y < dib.height; ++y)
            for (int x = 0; x < dib.width; ++x)
                ink.push_back(dib.At(x, y) == kBlack);
        return ink;
    }
    // Members are destroyed in reverse order, so the font is deselected and deleted while the
    // bitmap's DC still exists.
    KDibDC dib;
    KSelectedFont font;
    TEXTMETRICA tm;
    int w = 0;
};

class Alignment : public TextPage, public testing::WithParamInterface<UINT> {};

TEST_P(Alignment, PlacesTheTextAroundTheReferencePoint) {
    const UINT align = GetParam();
    const RECT reference = Draw(100, 50, "HHH");
    ASSERT_LT(reference.left, reference.right);
    SetTextAlign(dib.dc, align);
    const RECT box = Draw(100, 50, "HHH");
    int dx = 0, dy = 0;
    // The alignment values share bits: TA_RIGHT is 2, TA_CENTER 6, TA_BOTTOM 8 and TA_BASELINE 24.
    // Testing one bit would take TA_CENTER for TA_RIGHT, so the whole field is masked and
    // compared. With w at 10, right alignment moves the text by -30 and centring by -15.
    if ((align & TA_CENTER) == TA_RIGHT)
        dx = -3 * w;
    else if ((align & TA_CENTER) == TA_CENTER)
        dx = -3 * w / 2;
    if ((align & TA_BASELINE) == TA_BASELINE)
        dy = -tm.tmAscent;
    else if ((align & TA_BASELINE) == TA_BOTTOM)
        dy = -tm.tmHeight;
    EXPECT_EQ(box.left, reference.left + dx);
    EXPECT_EQ(box.right, reference.right + dx);
    EXPECT_EQ(box.top, reference.top + dy);
    EXPECT_EQ(box.bottom, reference.bottom + dy);
}

INSTANTIATE_TEST_SUITE_P(Modes, Alignment,
                         testing::Values(TA_LEFT | TA_TOP, TA_RIGHT | TA_TOP, TA_CENTER | TA_TOP,
                                         TA_LEFT | TA_BASELINE, TA_RIGHT | TA_BASELINE, TA_CENTER | TA_BOTTOM,
                                         TA_LEFT | TA_BOTTOM));

TEST_F(TextPage, TopAlignedGlyphsStayWithinTheCell) {
    const RECT box = Draw(20, 10, "Hgjq|");
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 10 + tm.tmHeight);
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.right, 20 + 5 * w);
}

TEST_F(TextPage, UpdateCpWritesOnFromTheCurrentPosition) {
    Draw(10, 20, "abcd");
    const std::vector<bool> once = Ink();
    dib.Fill(RGB(255, 255, 255));
    SetTextAlign(dib.dc, TA_UPDATECP);
    MoveToEx(dib.dc, 10, 20, nullptr);
    // The given point lies outside the 220 by 120 page: if it were used instead of the current
    // position, no ink would show.
    ASSERT_TRUE(TextOutA(dib.dc, 500, 500, "ab", 2));
    POINT cp;
    GetCurrentPositionEx(dib.dc, &cp);
    EXPECT_EQ(cp.x, 10 + 2 * w);
    EXPECT_EQ(cp.y, 20);
    ASSERT_TRUE(TextOutA(dib.dc, 0, 0, "cd", 2));
    EXPECT_EQ(Ink(), once);
    // Right aligned, the run ends at the current position and moves it back by its width, from 10
    // + 4 * w to 10 + 2 * w.
    SetTextAlign(dib.dc, TA_UPDATECP | TA_RIGHT);
    TextOutA(dib.dc, 0, 0, "ef", 2);
    GetCurrentPositionEx(dib.dc, &cp);
    EXPECT_EQ(cp.x, 10 + 2 * w);
}

TEST_F(TextPage, OpaqueBackgroundFillsExactlyTheCell) {
    SetBkMode(dib.dc, OPAQUE);
    SetBkColor(dib.dc, RGB(255, 0, 0));
    TextOutA(dib.dc, 10, 5, "a b", 3);
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            const bool inCell = x >= 10 && x < 10 + 3 * w && y >= 5 && y < 5 + tm.tmHeight;
            const uint32_t c = dib.At(x, y);
            if (inCell)
                EXPECT_TRUE(c == kRed || c == kBlack) << x << "," << y;
            else
                EXPECT_EQ(c, kWhite) << x << "," << y;
        }
}

TEST_F(TextPage, ExtTextOutOpaqueRectangleAndClipping) {
    Draw(10, 10, "WWWW");
    const std::vector<bool> whole = Ink();
    dib.Fill(RGB(255, 255, 255));
    SetBkColor(dib.dc, RGB(255, 0, 0));
    // The background mode is still TRANSPARENT, so red can only come from ETO_OPAQUE filling this
    // rectangle. Pixels 12 to 29 across and 14 to 21 down are inside.
    const RECT clip{12, 14, 30, 22};
    ASSERT_TRUE(ExtTextOutA(dib.dc, 10, 10, ETO_OPAQUE | ETO_CLIPPED, &clip, "WWWW", 4, nullptr));
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            const bool inked = whole[size_t(y) * dib.width + x];
            const uint32_t expected = inside ? (inked ? kBlack : kRed) : kWhite;
            EXPECT_EQ(dib.At(x, y), expected) << x << "," << y;
        }
    // Only the rectangle, without text.
    dib.Fill(RGB(255, 255, 255));
    ASSERT_TRUE(ExtTextOutA(dib.dc, 0, 0, ETO_OPAQUE, &clip, nullptr, 0, nullptr));
    EXPECT_EQ(InkBox(dib, kRed).left, clip.left);
    EXPECT_EQ(InkBox(dib, kRed).bottom, clip.bottom);
}

TEST_F(TextPage, CallersSpacingPlacesEachCharacter) {
    const RECT first = Draw(10, 10, "H");
    dib.Fill(RGB(255, 255, 255));
    // Each entry is the distance from one character's origin to the next, in place of the font's
    // advance. The third H therefore starts at 10 + 80, and the last entry moves no ink.
    const INT dx[] = {40, 40, 40};
    ASSERT_TRUE(ExtTextOutA(dib.dc, 10, 10, 0, nullptr, "HHH", 3, dx));
    const RECT all = InkBox(dib, kBlack);
    EXPECT_EQ(all.left, first.left);
    EXPECT_EQ(all.right, first.right + 80);
}

TEST_F(TextPage, WindowOriginAndClipRegionApply) {
    const std::vector<bool> plain = (Draw(20, 20, "Quorum"), Ink());
    // Logical points are shifted by minus the origin: 13 + 7 and 16 + 4 give device point (20,
    // 20), where the first picture was drawn.
    SetWindowOrgEx(dib.dc, -7, -4, nullptr);
    Draw(13, 16, "Quorum");
    EXPECT_EQ(Ink(), plain);
    SetWindowOrgEx(dib.dc, 0, 0, nullptr);
    dib.Fill(RGB(255, 255, 255));
    HRGN clip = CreateRectRgn(30, 0, 50, 120);
    SelectClipRgn(dib.dc, clip);
    TextOutA(dib.dc, 20, 20, "Quorum", 6);
    const std::vector<bool> clipped = Ink();
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            const size_t i = size_t(y) * dib.width + x;
            EXPECT_EQ(clipped[i], plain[i] && x >= 30 && x < 50) << x << "," << y;
        }
    SelectClipRgn(dib.dc, HRGN());
    DeleteObject(clip);
}

// A font's underline and strike-out lines from its post and OS/2 figures, across the whole extent.
class Lines : public TextPage {
protected:
    static LOGFONTA LinedFont(bool underline, bool strike) {
        LOGFONTA lf = MakeFont("DejaVu Sans Mono", -24);
        lf.lfUnderline = underline;
        lf.lfStrikeOut = strike;
        return lf;
    }
    // Works only for text made of blanks, since a glyph's ink would widen the box. The band has to
    // be filled without gaps, so a line broken between characters fails.
    void ExpectBand(int firstRow, int rows, int x, int width) {
        const RECT box = InkBox(dib, kBlack);
        EXPECT_EQ(box.top, firstRow);
        EXPECT_EQ(box.bottom, firstRow + rows);
        EXPECT_EQ(box.left, x);
        EXPECT_EQ(box.right, x + width);
        for (int y = box.top; y < box.bottom; ++y)
            for (int xx = box.left; xx < box.right; ++xx)
                ASSERT_EQ(dib.At(xx, y), kBlack) << xx << "," << y;
    }
    KReferenceFace ref{MakeFont("DejaVu Sans Mono", -24)};
    double scale = 24 / ref.Upem();
};

TEST_F(Lines, UnderlineLiesBelowTheBaselineAtThePostTablesPosition) {
    KSelectedFont lined(dib.dc, LinedFont(true, false));
    const double thickness = ref.face->underline_thickness;
    const int rows = std::max(1, RoundHalfUp(thickness * scale));
    // FreeType gives the middle of the line, negative below the baseline. Adding half the
    // thickness reaches its top edge, and the sign is turned because rows grow downwards. For
    // example, a position of -130 and a thickness of 90 at 2048 units per em give 85 * 24 / 2048 =
    // 0.996, rounded to 1.
    const int offset = RoundHalfUp(-(ref.face->underline_position + thickness / 2) * scale);
    TEXTMETRICA m;
    GetTextMetricsA(dib.dc, &m);
    SetTextAlign(dib.dc, TA_BASELINE);
    Draw(10, 50, "    "); // blanks: only the line has ink
    ExpectBand(50 + offset, rows, 10, 4 * ref.Advance(' ', 24));
    EXPECT_GE(offset, 0);
    EXPECT_LE(offset + rows, m.tmDescent);
}

TEST_F(Lines, StrikeOutLiesAboveTheBaselineAtTheOs2Position) {
    KSelectedFont lined(dib.dc, LinedFont(false, true));
    const TT_OS2& os2 = ref.Os2();
    const int rows = std::max(1, RoundHalfUp(os2.yStrikeoutSize * scale));
    // OS/2 measures the top of the stroke upwards from the baseline, so the first row is 50 minus
    // this offset, with no half thickness to add.
    const int offset = RoundHalfUp(os2.yStrikeoutPosition * scale);
    SetTextAlign(dib.dc, TA_BASELINE);
    Draw(10, 50, "   ");
    ExpectBand(50 - offset, rows, 10, 3 * ref.Advance(' ', 24));
}

class EveryDepth : public TextPage, public testing::WithParamInterface<int> {};

// The same text covers the same pixels at every depth, a 1-bit target included.
TEST_P(EveryDepth, CoversExactlyThePixelsOfTheTrueColourPicture) {
    LOGFONTA lf = MakeFont("Liberation Serif", -19);
    lf.lfItalic = 1;
    lf.lfWeight = FW_BOLD;
    lf.lfUnderline = 1;
    KSelectedFont styled(dib.dc, lf);
    Draw(4, 4, "Sphinx of black quartz");
    const std::vector<bool> truth = Ink();

    const int bpp = GetParam();
    std::vector<RGBQUAD> colors;
    // Depths up to 8 bits need a colour table. RGBQUAD lists blue first, so the third entry is
    // red; a 1-bit bitmap has room for the first two only.
    if (bpp <= 8) {
        colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 255, 0}};
        if (bpp == 1)
            colors.resize(2);
    }
    KDibDC other(dib.width, dib.height, bpp, false, colors);
    other.Fill(RGB(255, 255, 255));
    KSelectedFont same(other.dc, lf);
    SetBkMode(other.dc, TRANSPARENT);
    SetTextColor(other.dc, RGB(0, 0, 0));
    ASSERT_TRUE(TextOutA(other.dc, 4, 4, "Sphinx of black quartz", 22));
    size_t inked = 0;
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            const bool ink = GetPixel(other.dc, x, y) == RGB(0, 0, 0);
            inked += ink;
            ASSERT_EQ(ink, truth[size_t(y) * dib.width + x]) << bpp << " bpp at " << x << "," << y;
        }
    // Two blank pictures would agree everywhere; this makes sure that text was drawn.
    EXPECT_GT(inked, 100u);
}

INSTANTIATE_TEST_SUITE_P(Depths, EveryDepth, testing::Values(1, 4, 8, 16, 24, 32));

TEST_F(TextPage, MonoTargetTakesTheNearestOfItsTwoColours) {
    KDibDC mono(dib.width, dib.height, 1, false, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    mono.Fill(RGB(0, 0, 0));
    KSelectedFont same(mono.dc, MakeFont("DejaVu Sans Mono", -16));
    SetBkMode(mono.dc, TRANSPARENT);
    SetTextColor(mono.dc, RGB(250, 250, 240)); // near white: drawn as 1
    TextOutA(mono.dc, 4, 4, "Mm", 2);
    Draw(4, 4, "Mm");
    const std::vector<bool> truth = Ink();
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x)
            ASSERT_EQ(GetPixel(mono.dc, x, y) == RGB(255, 255, 255), truth[size_t(y) * dib.width + x]);
}

TEST_F(TextPage, EscapementRotatesTheTextAboutTheReferencePoint) {
    const RECT upright = Draw(20, 100, "HHHH");
    LOGFONTA lf = MakeFont("DejaVu Sans Mono", -16);
    lf.lfEscapement = 900; // a quarter turn counter-clockwise: the text reads upwards
    KSelectedFont rotated(dib.dc, lf);
    SetTextAlign(dib.dc, TA_BASELINE);
    const RECT box = Draw(60, 100, "HHHH");
    EXPECT_EQ(box.bottom - box.top, upright.right - upright.left);
    EXPECT_EQ(box.right - box.left, upright.bottom - upright.top);
    // The gap between the origin and the first H's ink now opens upwards from y 100; the extra 1
    // allows for rounding in the turn.
    EXPECT_LE(box.bottom, 100 - (upright.left - 20) + 1);
    EXPECT_LE(box.right, 61); // the glyphs stand on the baseline, left of it once turned
    lf.lfEscapement = 1800;
    KSelectedFont upsideDown(dib.dc, lf);
    // Half a turn makes the text run left from x 120, with its tops pointing down from the
    // baseline at y 50. The ink stays left of and below that point, give or take a pixel.
    const RECT turned = Draw(120, 50, "HHHH");
    EXPECT_EQ(turned.right - turned.left, upright.right - upright.left);
    EXPECT_LE(turned.right, 121);
    EXPECT_GE(turned.top, 49);
}

TEST_F(TextPage, FailsHarmlesslyOnBadArguments) {
    EXPECT_FALSE(TextOutA(HDC(), 0, 0, "a", 1));
    EXPECT_FALSE(TextOutA(dib.dc, 0, 0, nullptr, 1));
    EXPECT_FALSE(TextOutA(dib.dc, 0, 0, "a", -1));
    EXPECT_TRUE(TextOutA(dib.dc, 0, 0, "", 0));
    EXPECT_EQ(SetTextAlign(HDC(), TA_RIGHT), GDI_ERROR);
}

} // namespace

namespace {

TEST_F(TextPage, DrawTextBreaksAtBlanksAndMeasuresTheLines) {
    // Room for five and a half characters: "aaa bb" needs six and "bb cccc" seven, so each word
    // gets its own line. DT_CALCRECT then narrows the right edge to the widest line, the four
    // characters of "cccc".
    RECT r{0, 0, 5 * w + w / 2, 100};
    EXPECT_EQ(DrawTextA(dib.dc, "aaa bb cccc", -1, &r, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
    EXPECT_EQ(r.right, 4 * w);
    EXPECT_EQ(r.bottom, 3 * tm.tmHeight);
    RECT two{0, 0, 300, 0};
    EXPECT_EQ(DrawTextA(dib.dc, "one\r\ntwo", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
    RECT single{0, 0, 300, 0};
    EXPECT_EQ(DrawTextA(dib.dc, "one\r\ntwo", 3, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(single.right, 3 * w);
}

TEST_F(TextPage, DrawTextAlignsWithinTheRectangle) {
    // x and y are where the text's cell should start within a rectangle of 100 by 60. With w at
    // 10, centring gives x 40 and right alignment 80.
    struct {
        UINT format;
        int x, y;
    } cases[] = {{DT_SINGLELINE | DT_CENTER | DT_VCENTER, (100 - 2 * w) / 2, (60 - tm.tmHeight) / 2},
                 {DT_RIGHT, 100 - 2 * w, 0},
                 {DT_SINGLELINE | DT_BOTTOM, 0, 60 - tm.tmHeight}};
    for (const auto& c : cases) {
        const RECT expected = Draw(10 + c.x, 10 + c.y, "HH");
        dib.Fill(RGB(255, 255, 255));
        RECT r{10, 10, 110, 70};
        DrawTextA(dib.dc, "H&H", -1, &r, c.format);
        const RECT box = InkBox(dib, kBlack);
        EXPECT_EQ(box.left, expected.left) << c.format;
        EXPECT_EQ(box.top, expected.top) << c.format;
        EXPECT_EQ(box.right, expected.right) << c.format;
        EXPECT_EQ(box.bottom, expected.bottom) << c.format;
    }
    RECT r{0, 0, 100, 60};
    EXPECT_EQ(DrawTextA(dib.dc, "&&", -1, &r, DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(r.right, w) << "'&&' shows one '&'";
    r = RECT{0, 0, 100, 60};
    DrawTextA(dib.dc, "&&", -1, &r, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(r.right, 2 * w);
}

} // namespace
