/*
 * Draws short RTF texts with the rich-text engine and checks the pixels that come out. A test
 * builds paragraphs from Mono runs, passes them to Show, which clears the canvas, sizes the engine
 * and loads the text, and then calls Draw and samples or counts exact colours. The runs use a
 * fixed-pitch face, so x positions are multiples of Advance(). Runs and effects get distinct
 * colours, so a pixel tells what painted it.
 */
#include "platform/backends/headless/PngWriter.h"
#include "richtext/RichTextTestUtil.h"
#include "support/builder/TextWriters.h"

#include <filesystem>
#include <string>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The right and bottom edges are exclusive, and a negative one stands for the canvas edge. Only
// exact matches count, so a pixel blended with its background is not included.
int Count(KCanvas& canvas, COLORREF colour, int left = 0, int top = 0, int right = -1, int bottom = -1) {
    right = right < 0 ? canvas.width : right;
    bottom = bottom < 0 ? canvas.height : bottom;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += canvas.At(x, y) == colour;
    return n;
}

qrvbuild::RtfRun Mono(const std::string& text, COLORREF colour = 0) {
    qrvbuild::RtfRun run{text, "DejaVu Sans Mono", 12};
    run.colour = colour;
    return run;
}

class DrawTest : public RichTextTest {
protected:
    // The canvas must be white before Draw, since the tests read any other colour as ink. A failed
    // load ends only this helper; the calling test runs on, already marked as failed.
    void Show(KCanvas& canvas, const std::vector<qrvbuild::RtfParagraph>& paragraphs) {
        canvas.Fill(kWhite);
        text.SetSize(canvas.width, canvas.height);
        ASSERT_TRUE(text.SetRtf(qrvbuild::RtfDocument(paragraphs).c_str()));
    }
};

} // namespace

TEST_F(DrawTest, TheShadowLiesUnderTheTextAtItsOffset) {
    KCanvas canvas(80, 30);
    qrvbuild::RtfParagraph p;
    p.runs = {Mono("HHH")};
    p.runs[0].shadow = kRed;
    Show(canvas, {p});
    text.SetShadowOffset(3, 2);
    text.Draw(*canvas.gc, 0, 0, canvas.width, canvas.height);
    ASSERT_GT(Count(canvas, kBlack), 0);
    ASSERT_GT(Count(canvas, kRed), 0);
    // The loops stop 3 columns and 2 rows early so that the shifted pixel stays on the canvas.
    // That pixel may be red or black, as a neighbouring stroke can cover the shadow, but white
    // would mean the shadow is missing.
    for (int y = 0; y + 2 < canvas.height; ++y)
        for (int x = 0; x + 3 < canvas.width; ++x)
            if (canvas.At(x, y) == kBlack) {
                EXPECT_NE(canvas.At(x + 3, y + 2), kWhite) << x << "," << y;
            }
}

TEST_F(DrawTest, TheSelectionIsInvertedOverTheLineHeightAndATabsGap) {
    KCanvas canvas(200, 40);
    qrvbuild::RtfParagraph p;
    // Tab stops are in twips, 15 to a pixel here, so c starts at x = 100 and x = 60 falls in the
    // gap after b.
    p.tabStops = {{0, 100 * 15}};
    p.runs = {Mono("ab\tcd")};
    Show(canvas, {p});
    const int a = Advance(), h = text.GetLineHeight(0);
    text.SetCaret(2); // from b through c
    text.ExtendSelection(7);
    text.Draw(*canvas.gc, 0, 0, canvas.width, canvas.height);
    // The top and bottom rows show that the inversion spans the full line height: a pixel without
    // ink turns from white to black there.
    for (int y : {0, h - 1}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(canvas.At(a, y), kBlack);           // over b
        EXPECT_EQ(canvas.At(60, y), kBlack);          // the gap of the tab
        EXPECT_EQ(canvas.At(100 + a - 1, y), kBlack); // over c
        EXPECT_EQ(canvas.At(a - 1, y), kWhite);       // a is not selected
        EXPECT_EQ(canvas.At(100 + a, y), kWhite);     // nor is d
    }
    EXPECT_EQ(Count(canvas, kBlack, 0, h, canvas.width, canvas.height), 0);
}

TEST_F(DrawTest, ABulletIsAFilledCircleLeftOfTheParagraph) {
    KCanvas canvas(100, 30);
    qrvbuild::RtfParagraph p;
    p.bullet = true;
    p.runs = {Mono("x", kBlue)};
    Show(canvas, {p});
    const int h = text.GetLineHeight(0);
    text.Draw(*canvas.gc, 0, 0, canvas.width, canvas.height);
    EXPECT_EQ(text.GetFirstLine()->m_FirstRun->m_X, h); // the text moves right by the bullet's box
    EXPECT_EQ(canvas.At(h / 2, h / 2), kBlue);
    EXPECT_EQ(canvas.At(1, 1), kWhite);
    // The circle is smaller than its box of h by h pixels. With h = 18, for example, its centre is
    // (9, 9) and column 5 is still blank.
    EXPECT_EQ(canvas.At(h / 3 - 1, h / 2), kWhite);
}

TEST_F(DrawTest, ALineScrolledLeftStillDrawsItsLaterRuns) {
    KCanvas canvas(100, 30);
    qrvbuild::RtfParagraph p;
    p.runs = {Mono("aaaa", kBlue), Mono("bbbb", kGreen)};
    Show(canvas, {p});
    const int a = Advance();
    // Blue covers 0 to 4a and green 4a to 8a, so scrolling by 5a leaves three green letters in
    // view. Drawing must skip the hidden first run and go on to the next.
    text.SetScrollPosition(5 * a, 0); // the blue run lies wholly left of the clip
    text.Draw(*canvas.gc, 0, 0, canvas.width, canvas.height);
    EXPECT_EQ(Count(canvas, kBlue), 0);
    EXPECT_GT(Count(canvas, kGreen), 0);
}

TEST_F(DrawTest, WithoutPartialLinesARunCutByTheClipIsLeftOut) {
    KCanvas canvas(100, 60);
    qrvbuild::RtfParagraph p;
    p.runs = {Mono("first\nsecond")};
    Show(canvas, {p});
    const int h = text.GetLineHeight(0);
    text.SetShowPartialLines(0);
    // The second line spans h to 2h, but the clip ends at h + h/2, so only part of it would fit.
    text.Draw(*canvas.gc, 0, 0, canvas.width, h + h / 2);
    EXPECT_GT(Count(canvas, kBlack, 0, 0, canvas.width, h), 0);
    EXPECT_EQ(Count(canvas, kBlack, 0, h, canvas.width, canvas.height), 0);
    // The canvas is not cleared again. The area below h was just found blank, so ink there now
    // comes from this second Draw.
    text.SetShowPartialLines(1);
    text.Draw(*canvas.gc, 0, 0, canvas.width, h + h / 2);
    EXPECT_GT(Count(canvas, kBlack, 0, h, canvas.width, h + h / 2), 0);
    EXPECT_EQ(Count(canvas, kBlack, 0, h + h / 2, canvas.width, canvas.height), 0); // the clip holds
}

TEST_F(DrawTest, AStyledParagraphMatchesItsGoldenImage) {
    KCanvas canvas(160, 48);
    qrvbuild::RtfParagraph p;
    p.alignment = 3;
    qrvbuild::RtfRun bold = Mono("Bold ", kRed);
    bold.bold = true;
    qrvbuild::RtfRun under = Mono("under ");
    under.underline = true;
    under.background = RGB(255, 255, 0);
    qrvbuild::RtfRun shadowed = Mono("shadow and more", kBlue);
    shadowed.shadow = RGB(160, 160, 160);
    qrvbuild::RtfRun sub = Mono("2");
    sub.subscript = true;
    p.runs = {bold, under, shadowed, sub};
    Show(canvas, {p});
    text.Draw(*canvas.gc, 0, 0, canvas.width, canvas.height);

    KSurface actual;
    actual.Resize(canvas.width, canvas.height);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const COLORREF c = canvas.At(x, y);
            // A surface row holds three bytes per pixel in the order blue, green, red.
            uint8_t* out = actual.Row(y) + 3 * x;
            out[0] = GetBValue(c), out[1] = GetGValue(c), out[2] = GetRValue(c);
        }
    const std::string golden = std::string(QRV_SOURCE_DIR) + "/tests/richtext/golden/styled_paragraph.png";
    KSurface expected;
    const bool found = ReadSurfacePng(golden, expected);
    // The sizes are compared as well because equal byte buffers could belong to pictures of
    // different shape.
    const bool same = found && expected.width == actual.width && expected.height == actual.height &&
                      expected.pixels == actual.pixels;
    if (!same) {
        const std::string written = ::testing::TempDir() + "styled_paragraph.actual.png";
        WriteSurfacePng(written, actual);
        ADD_FAILURE() << "differs from " << golden << "; the drawing is in " << written;
    }
}

TEST_F(DrawTest, ARunWithoutAJustificationShareIsDrawnAtItsMeasuredWidth) {
    const int a = Advance();
    KCanvas canvas(8 * a + 1, 40);
    // "a a " widens by the one spare pixel; "b b " gets no share of it and must not take the one before.
    qrvbuild::RtfParagraph p;
    p.alignment = 3;
    p.runs = {Mono("a a ", kBlue), Mono("b b ", kGreen), Mono("cccccccc")};
    Show(canvas, {p});
    // Without its trailing space the first line is 7a wide, which leaves one pixel to spread. The
    // run of c's wraps, so this line is not the paragraph's last and does get justified.
    text.SetSize(7 * a + 1, 40);
    text.Draw(*canvas.gc, 0, 0, canvas.width, canvas.height);
    const KXRichText::TextRun* b = text.GetFirstLine()->m_FirstRun->m_Next;
    ASSERT_EQ(b->m_Text, "b b ");
    ASSERT_EQ(b->m_JustificationExtra, 0);
    ASSERT_EQ(b->m_X, 4 * a + 1);

    // The same run drawn on its own, without justification, where the justified line put it.
    KCanvas alone(canvas.width, canvas.height);
    KProbeText reference;
    qrvbuild::RtfParagraph q;
    q.runs = {Mono("b b", kGreen)};
    ASSERT_TRUE(reference.SetRtf(qrvbuild::RtfDocument({q}).c_str()));
    reference.SetSize(400, 40);
    alone.Fill(kWhite);
    // A negative scroll moves the text right, so the lone run starts at the same x as in the
    // justified line. Its missing trailing space has no ink and cannot affect the row comparison.
    reference.SetScrollPosition(-b->m_X, 0);
    reference.Draw(*alone.gc, 0, 0, alone.width, alone.height);
    const int h = text.GetLineHeight(0);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(canvas.InkRow(y, kGreen), alone.InkRow(y, kGreen)) << y;
}

TEST_F(DrawTest, TaggedTextDrawsInItsTagEffectsColours) {
    KCanvas canvas(120, 30);
    qrvbuild::RtfParagraph p;
    qrvbuild::RtfRun link = Mono("link");
    link.tagIds = {8};
    p.runs = {Mono("text "), link};
    Show(canvas, {p});
    KXRichText::TextStyle hot(false);
    hot.SetColor(kBlue);
    hot.SetBackground(kGreen, false);
    text.SetTagEffectStyle(8, hot);
    text.Draw(*canvas.gc, 0, 0, canvas.width, canvas.height);
    const int a = Advance();
    // "text " fills the first five cells and "link" the next four. Finding no black in the second
    // range proves that the tag's colour replaces the run's own.
    EXPECT_EQ(Count(canvas, kBlue, 0, 0, 5 * a, canvas.height), 0);
    EXPECT_GT(Count(canvas, kBlack, 0, 0, 5 * a, canvas.height), 0);
    EXPECT_GT(Count(canvas, kBlue, 5 * a, 0, 9 * a, canvas.height), 0);
    EXPECT_GT(Count(canvas, kGreen, 5 * a, 0, 9 * a, canvas.height), 0);
    EXPECT_EQ(Count(canvas, kBlack, 5 * a, 0, 9 * a, canvas.height), 0);
}
