/*
 * Lays out short texts in the rich-text engine and checks where their runs, lines and fonts end
 * up. A case gives the engine a size, feeds it RTF or typed text, and then reads the positions
 * back from the laid-out line and run lists. Most expectations are multiples of the advance of one
 * character in a fixed-advance face, measured through the GDI, so they don't depend on a
 * hard-coded glyph width. Later cases cover limits on huge input, shadow offsets, the default tab
 * width and effects tied to tag ids.
 */
#include "richtext/RichTextTestUtil.h"
#include "support/builder/TextWriters.h"

#include <string>
#include <vector>

namespace {

// A one-paragraph text in the fixed face, with tab stops in pixels (the builder takes twips: 15 a pixel).
std::string Paragraph(const std::string& body, int alignment = 0,
                      std::vector<std::pair<int32_t, int32_t>> stops = {}, int firstIndentPixels = 0) {
    qrvbuild::RtfParagraph p;
    p.alignment = alignment;
    // The position goes from pixels to twips: 1440 twips an inch over 96 pixels an inch is 15, so
    // a stop at 200 is written as 3000.
    for (auto& [kind, position] : stops)
        p.tabStops.push_back({kind, position * 15});
    p.firstIndent = firstIndentPixels * 15;
    p.runs = {{body, "DejaVu Sans Mono", 12}};
    return qrvbuild::RtfDocument({p});
}

// The x of the laid-out run that starts with the given text.
int XOf(KProbeText& text, const std::string& start) {
    // rfind with position 0 can match at the very start of the string and nowhere else, so this is
    // a prefix test. The first match in line order wins.
    for (const auto& placed : text.Placement())
        if (placed.text.rfind(start, 0) == 0)
            return placed.x;
    // ADD_FAILURE doesn't end the test, so a value must still be returned; -1 matches none of the
    // positions expected here.
    ADD_FAILURE() << "no run starts with " << start;
    return -1;
}

} // namespace

TEST_F(RichTextTest, TabsMoveToTheirStops) {
    const int a = Advance();
    struct Case {
        const char* name;
        std::string rtf;
        // The text that follows the tab, without the tab itself.
        const char* run;
        int x;
    };
    // Stop kinds are 0 left, 1 right, 2 centre and 3 decimal. A right stop at 200 puts five
    // characters at 200 - 5a; the decimal stop counts the three characters of "12." and lets the 5
    // run on past it. Default stops lie 30 pixels apart, and text already at 30 moves on to 60. A
    // paragraph with its own stops gets none of the default ones: after eight characters the stop
    // at 2a is passed, so the tab has no width and "yz" starts at 8a.
    const Case cases[] = {
        {"default stop from 0", Paragraph("\tb"), "b", 30},
        {"default stop from 30", Paragraph("\tb", 0, {}, 30), "b", 60},
        {"right stop", Paragraph("\tabcde", 0, {{1, 200}}), "abcde", 200 - 5 * a},
        {"decimal stop puts the point's right edge there", Paragraph("\t12.5", 0, {{3, 200}}), "12.5",
         200 - 3 * a},
        {"centre stop", Paragraph("\tabcd", 0, {{2, 200}}), "abcd", 200 - 2 * a},
        {"left stop", Paragraph("x\tyz", 0, {{0, 77}}), "yz", 77},
        {"no stop right of the text", Paragraph("abcdefgh\tyz", 0, {{0, 2 * a}}), "yz", 8 * a},
        {"a stop beyond the width takes no room", Paragraph("ab\tcd", 0, {{0, 5000}}), "cd", 2 * a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KProbeText engine;
        // The width matters to the last case, whose stop at 5000 lies far outside these 400
        // pixels.
        engine.SetSize(400, 100);
        ASSERT_TRUE(engine.SetRtf(c.rtf.c_str()));
        // The tab begins the run that the stop places.
        EXPECT_EQ(XOf(engine, std::string("\t") + c.run), c.x);
    }
}

TEST_F(RichTextTest, CentredAndRightParagraphsTurnTabsIntoBlanks) {
    const int a = Advance();
    for (int alignment : {1, 2}) {
        SCOPED_TRACE(alignment);
        KProbeText engine;
        engine.SetSize(400, 100);
        // The left stop at 300 is there to be ignored; if it were honoured, the b would not
        // directly follow the blank.
        ASSERT_TRUE(engine.SetRtf(Paragraph("a\tb", alignment, {{0, 300}}).c_str()));
        // Alignment 1 is right and 2 is centred. The line is three characters wide: a, the blank
        // and b. With an advance of 10 it starts at 370 or at 185.
        const int start = alignment == 1 ? 400 - 3 * a : (400 - 3 * a) / 2;
        EXPECT_EQ(XOf(engine, "a"), start);
        EXPECT_EQ(XOf(engine, " b"), start + a); // the tab is a blank one character wide
    }
}

TEST_F(RichTextTest, LinesBreakAtBlanksAndElseInsideTheWord) {
    const int a = Advance();
    struct Case {
        const char* name;
        int width;
        std::string rtf;
        std::vector<std::string> lines;
    };
    // The two runs differ in style so that they stay separate, and the first one fills the width
    // of 5a by itself.
    qrvbuild::RtfParagraph exact;
    exact.runs = {{"abcde", kMono, 12, true}, {"fg", kMono, 12}};
    qrvbuild::RtfParagraph earlier;
    // The first two runs take 7a of the 8a, and the third has no blank to break at. The break
    // therefore has to go back to the blank that ends the run before it.
    earlier.runs = {{"a b ", kMono, 12, true}, {"cd ", kMono, 12}, {"efghijk", kMono, 12, false, true}};
    // In the first case eight characters would reach into "efgh", so the line goes back to the
    // blank after "cd". With half a character of room a line still takes one character, which
    // keeps the layout moving. A line end needs no room on a line that is filled exactly, but
    // after a character that is already too wide it gets a line of its own.
    const Case cases[] = {
        {"at the last blank that fits", 8 * a, Paragraph("ab cd efgh"), {"ab cd ", "efgh\n"}},
        {"at the last blank of the runs before",
         8 * a,
         qrvbuild::RtfDocument({earlier}),
         {"a b cd ", "efghijk\n"}},
        {"a word longer than the line", 5 * a + a / 2, Paragraph("abcdefghij"), {"abcde", "fghij\n"}},
        {"at least one character", a / 2, Paragraph("abc"), {"a", "b", "c", "\n"}},
        {"a line filled exactly keeps its line end", 5 * a, Paragraph("abcde\nxy"), {"abcde\n", "xy\n"}},
        {"a line filled exactly by a run ends after it",
         5 * a,
         qrvbuild::RtfDocument({exact}),
         {"abcde", "fg\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KProbeText engine;
        engine.SetSize(c.width, 100);
        ASSERT_TRUE(engine.SetRtf(c.rtf.c_str()));
        EXPECT_EQ(engine.Lines(), c.lines);
    }
    // No width at all still lays out every character, a run or a character a line.
    for (int width : {0, -40}) {
        SCOPED_TRACE(width);
        KProbeText engine;
        engine.SetSize(width, 100);
        ASSERT_TRUE(engine.SetRtf(Paragraph("ab cd").c_str()));
        std::string all;
        for (const std::string& line : engine.Lines()) {
            // An empty line would mean that the layout had made no progress.
            EXPECT_FALSE(line.empty());
            all += line;
        }
        // Where the breaks fall is left open; what counts is that no character is lost, repeated
        // or moved.
        EXPECT_EQ(all, "ab cd\n");
    }
}

TEST_F(RichTextTest, JustifiedLinesShareTheSpareWidthAndTheLastLineStaysLeft) {
    const int a = Advance();
    qrvbuild::RtfParagraph p;
    p.alignment = 3;
    p.runs = {{"aa ", kMono, 12, true}, {"bb cc dd ee ff", kMono, 12}};
    // The 3 extra pixels make the spare width awkward to share. With an advance of 10 the box is
    // 103 wide, the first line needs 80, and 23 pixels are left over.
    text.SetSize(10 * a + 3, 200);
    ASSERT_TRUE(text.SetRtf(qrvbuild::RtfDocument({p}).c_str()));
    const auto placed = text.Placement();
    // First line "aa " "bb cc " : natural width 8a (its final blank takes none), spare 2a + 3 over 3 blanks.
    int lineEnd = 0, blanksExtra = 0;
    for (const auto& run : placed)
        if (run.line == 0)
            lineEnd = run.x + run.width;
    EXPECT_EQ(lineEnd, 10 * a + 3);
    for (const KXRichText::TextRun* run = text.GetFirstLine()->m_FirstRun; run; run = run->m_Next)
        blanksExtra += run->m_JustificationExtra;
    // The sum over the runs must be the whole spare width, so no pixel of the remainder may get
    // lost in the sharing.
    EXPECT_EQ(blanksExtra, 2 * a + 3);
    // The paragraph's last line is left-aligned at its natural width.
    const auto& last = placed[placed.size() - 2];
    // Counting back two entries passes over the run of the final line end and gives the text
    // before it.
    EXPECT_EQ(last.x, 0);
    EXPECT_EQ(last.width, static_cast<int>(last.text.size()) * a);
}

TEST_F(RichTextTest, VerticalAlignmentPlacesTheLinesInTheBoxAndHoldsWhenAppliedAgain) {
    struct Case {
        int alignment;
        const char* body;
        int height;
        // first and last line tops, from the line height h
        int (*firstTop)(int h, int box);
        int (*lastTop)(int h, int box);
    };
    // Alignment 0 is top, 1 bottom, 2 middle and 3 spread over the box. With a line height of 20
    // in a box of 100, a single line sits at 0, 80, 40 and 0. Eight such lines spread over 60
    // pixels still put the last top at 40.
    const Case cases[] = {
        {0, "one", 100, [](int, int) { return 0; }, [](int, int) { return 0; }},
        {1, "one", 100, [](int h, int box) { return box - h; }, [](int h, int box) { return box - h; }},
        {2, "one", 100, [](int h, int box) { return (box - h) / 2; },
         [](int h, int box) { return (box - h) / 2; }},
        {3, "one", 100, [](int, int) { return 0; }, [](int, int) { return 0; }},
        {3, "one\ntwo\nthree", 100, [](int, int) { return 0; }, [](int h, int box) { return box - h; }},
        // Taller than the box: spread lines overlap.
        {3, "1\n2\n3\n4\n5\n6\n7\n8", 60, [](int, int) { return 0; }, [](int h, int box) { return box - h; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alignment) + " " + c.body);
        KProbeText engine;
        // This engine is local, so the fixture's default style doesn't reach it, and typed text
        // brings no face of its own.
        UseFace(engine, kMono, 12);
        engine.SetVerticalAlignment(c.alignment);
        engine.SetSize(300, c.height);
        engine.SetCaret(0);
        engine.InsertString(c.body);
        const int h = engine.GetLineHeight(0);
        const int lines = engine.GetLineCount();
        EXPECT_EQ(engine.GetLineTop(0), c.firstTop(h, c.height));
        EXPECT_EQ(engine.GetLineTop(lines - 1), c.lastTop(h, c.height));
        const auto before = engine.Placement();
        // The second call starts from lines that are already moved. Were the offset added to the
        // present tops, a bottom-aligned line would move twice.
        engine.AlignVertically(engine.m_Lines);
        EXPECT_EQ(engine.Placement(), before);
    }
}

TEST_F(RichTextTest, SubscriptUsesASmallerFontBelowTheBaselineAndSuperscriptAbove) {
    ASSERT_TRUE(
        text.SetRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans Mono;}}\\f0\\fs24 x{\\dn6 s}{\\up6 S}}"));
    text.SetSize(300, 100);
    // The count isn't used; the call comes before the line list is walked, as it does in Placement
    // and Lines.
    text.GetLineCount();
    const KXRichText::TextRun* normal = text.GetFirstLine()->m_FirstRun;
    const KXRichText::TextRun* sub = normal->m_Next;
    const KXRichText::TextRun* super = sub->m_Next;
    ASSERT_EQ(sub->m_Text, "s");
    // 12 points at 60 %: 7 points, 9 pixels at 96 dpi.
    EXPECT_EQ(sub->m_Font->m_LogFont.lfHeight, -9);
    EXPECT_EQ(super->m_Font->m_LogFont.lfHeight, -9);
    // m_Y is the top of a run, so adding the ascent gives its baseline, where fonts of different
    // sizes can be compared.
    const int baseline = normal->m_Y + normal->m_Font->m_Metrics.tmAscent;
    const TEXTMETRICA& small = sub->m_Font->m_Metrics;
    // The shift is a percentage of the small font's height in whole pixels: a height of 11 gives 3
    // down for the subscript and 7 up for the superscript.
    EXPECT_EQ(sub->m_Y + small.tmAscent - baseline, small.tmHeight * 30 / 100);
    EXPECT_EQ(baseline - (super->m_Y + small.tmAscent), small.tmHeight * 70 / 100);
}

TEST_F(RichTextTest, LineSpacingIsAMultipleOfTheLineHeightOrExactPixels) {
    qrvbuild::RtfParagraph double_, exact;
    double_.lineSpacing = 576; // twice 288: double spacing at 12 points
    double_.runs = {{"a", kMono, 12}};
    exact.lineSpacing = -600; // 40 pixels
    exact.runs = {{"b", kMono, 12}};
    text.SetSize(300, 300);
    // The exact paragraph comes twice because its 40 pixels show only in the top of the line after
    // it.
    ASSERT_TRUE(text.SetRtf(qrvbuild::RtfDocument({double_, exact, exact}).c_str()));
    // This is the natural height, without the doubling; the spacing shows in the distance between
    // the tops.
    const int h = text.GetLineHeight(0);
    EXPECT_EQ(text.GetLineTop(1), 2 * h);
    EXPECT_EQ(text.GetLineTop(2), 2 * h + 40);
}

TEST_F(RichTextTest, HugeValuesStayWithinTheirLimits) {
    // A size without a number is 50,000 points, far indents and tab stops: the layout still holds every
    // character and nothing overflows.
    text.SetSize(400, 400);
    ASSERT_TRUE(text.SetRtf(
        "{\\rtf1\\ansi\\fs\\li2147483647\\fi-2147483647\\sl-99999999999\\tx99999999999 a\\tb\\par "
        "c\\par d}"));
    EXPECT_EQ(text.GetLineCount(), 3);
    const KXRichText::TextRun* run = text.GetFirstLine()->m_FirstRun;
    // 50,000 points would be over 66,000 pixels at 96 dpi, so the font height has to be capped.
    EXPECT_LE(-run->m_Font->m_LogFont.lfHeight, 2048);
    int32_t indent = 0;
    run->m_Style->GetLeftIndent(indent);
    // 2147483647 twips would be about 143 million pixels; the indent stops at its limit of
    // 1,000,000.
    EXPECT_EQ(indent, 1000000);
    // Two lines stand above this one, and neither may advance the layout by more than the same
    // limit.
    EXPECT_LE(text.GetLineTop(2), 2 * 1000000);
}

TEST_F(RichTextTest, ANegativeShadowOffsetIsAPercentageOfTheFont) {
    struct KShadowProbe : KProbeText {
        using KXRichText::ShadowOffsetFor;
    } probe;
    // The run is put together by hand with just the two metrics the test needs, so no layout takes
    // part.
    KXRichText::FontItem font;
    font.m_Metrics.tmHeight = 20;
    font.m_Metrics.tmAveCharWidth = 8;
    KXRichText::TextRun run;
    run.m_Font = &font;
    int32_t dx = 0, dy = 0;
    probe.SetShadowOffset(-10, -10);
    probe.ShadowOffsetFor(&run, dx, dy);
    // 10 % of the height 20 gives 2, while 10 % of the character width 8 is 0.8 and is cut to 0.
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, 0);
    // Offsets that aren't negative are pixels and come back unchanged, whatever the font.
    probe.SetShadowOffset(4, 5);
    probe.ShadowOffsetFor(&run, dx, dy);
    EXPECT_EQ(dx, 4);
    EXPECT_EQ(dy, 5);
}

TEST_F(RichTextTest, ADefaultTabWidthOfZeroOrLessKeepsTheWidthInForce) {
    // With stops zero pixels apart there would be no next stop to the right of the text.
    text.SetDefaultTabWidth(0);
    text.SetDefaultTabWidth(-5);
    EXPECT_EQ(text.GetDefaultTabWidth(), 30);
    text.SetSize(300, 100);
    text.SetCaret(0);
    text.InsertString("\tx");
    EXPECT_EQ(XOf(text, "\tx"), 30);
}

TEST_F(RichTextTest, ATagEffectRestylesItsRunsInPlaceAndGoesAgain) {
    text.SetSize(400, 100);
    ASSERT_TRUE(text.SetRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans Mono;}}\\f0\\fs24 ab{\\id5 link}cd}"));
    const auto before = text.Placement();
    // A style made with false defines nothing at first, so the effect changes size and colour and
    // leaves the face to the run.
    KXRichText::TextStyle hot(false);
    hot.SetSize(24);
    hot.SetColor(RGB(0, 0, 255));
    text.SetTagEffectStyle(5, hot);
    const KXRichText::TextRun* link = text.GetFirstLine()->m_FirstRun->m_Next;
    ASSERT_EQ(link->m_Text, "link");
    EXPECT_EQ(link->m_Font->m_LogFont.lfHeight, -32);
    const int grown = link->m_Width - before[1].width;
    EXPECT_GT(grown, 0);
    // If the link grows from 40 to 76 pixels, it moves 18 to the left and sticks out equally on
    // both sides.
    EXPECT_EQ(link->m_X, before[1].x - grown / 2); // centred in its old box; the neighbours stay
    EXPECT_EQ(text.Placement()[2].x, before[2].x);
    text.RemoveTagEffectStyle(5);
    EXPECT_EQ(text.GetFirstLine()->m_FirstRun->m_Next->m_Font->m_LogFont.lfHeight, -16);
}
