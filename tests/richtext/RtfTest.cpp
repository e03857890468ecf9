/*
 * Checks the RTF reader and writer of the engine against each other and against fixed strings.
 * SetRtf replaces the text, ReadRtf inserts at the caret, and GetRtf writes the text out again.
 * Describe turns the resulting run list into one line of text, which makes runs and styles easy to
 * compare. Caret positions count two to a character: 2n stands before character n and 2n + 1 after
 * it.
 */
#include "richtext/RichTextTestUtil.h"
#include "support/builder/TextWriters.h"

#include <random>
#include <string>

namespace {

// The model's runs, each as its text with the attributes that tests look at: "*" bold, "/" italic,
// "#rrggbb" a colour other than black, "@id" tag ids, "^" and "_" super- and subscript, ":size".
std::string Describe(const KXRichText& engine) {
    std::string out;
    for (const KXRichText::TextRun* run = engine.GetFirstRun(); run; run = run->m_Next) {
        const KXRichText::TextStyle& s = *run->m_Style;
        int32_t flag = 0, size = 0;
        std::string marks;
        // The getter's answer is ignored here and below: it fills in a value even where no style
        // in the chain defines one.
        if (s.GetBold(flag); flag)
            marks += "*";
        if (s.GetItalic(flag); flag)
            marks += "/";
        if (s.GetSuperscript(flag); flag)
            marks += "^";
        if (s.GetSubscript(flag); flag)
            marks += "_";
        COLORREF colour = 0;
        if (s.GetColor(colour); colour != 0) {
            char buffer[16];
            // A COLORREF keeps red in its lowest byte, so 0x0000FF comes out as #ff0000.
            std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                          GetBValue(colour));
            marks += buffer;
        }
        KXRichText::IdSet ids;
        s.GetTagIds(ids);
        // Going from the last entry to the first shows the ids in the order in which the groups
        // set them: \id5 and then \id7 inside it read as "@5@7".
        for (int32_t i = ids.GetCount() - 1; i >= 0; --i)
            marks += "@" + std::to_string(ids.GetAt(i));
        if (s.GetSize(size); size != 12)
            marks += ":" + std::to_string(size);
        // A run that is nothing but a line end is spelled out as a backslash and n; one that ends
        // a longer run stays a real line feed in the expected strings.
        std::string shown = run->m_Text == "\n" ? "\\n" : run->m_Text;
        out += (out.empty() ? "" : "|") + marks + shown;
    }
    return out;
}

} // namespace

TEST_F(RichTextTest, TheWriterSpellsOutTheDefaultStyleAndTheText) {
    KXRichText plain; // the default style as the engine makes it, at the screen's 96 pixels per inch
    ASSERT_EQ(plain.GetLogPixelsY(), 96);
    plain.SetCaret(0);
    plain.InsertString("Hi");
    KXString rtf;
    EXPECT_TRUE(plain.GetRtf(rtf));
    // \fs counts half points, so 24 is 12 points, and \sl288 is one line at that size. The \plain
    // group after the text carries the formatting of the final line end.
    EXPECT_STREQ(rtf.GetBuffer(), "{\\rtf1\\ansi\\deff0\n"
                                  "{\\fonttbl{\\f0 Times New Roman;}}\n"
                                  "{\\colortbl\\red0\\green0\\blue0;}\n"
                                  "\\plain\\f0\\fs24 \\pard\\ql\\sl288\\li0\\ri0\\fi0 Hi"
                                  "\\plain\\f0\\fs24 }");
    // The selection the writer used is given back.
    int32_t caret = 0;
    EXPECT_TRUE(plain.GetCaret(caret));
    // 3 is the place after character 1, the "i", where typing left the caret.
    EXPECT_EQ(caret, 3);
}

TEST_F(RichTextTest, TheReaderTakesItsDialect) {
    struct Case {
        const char* rtf;
        const char* runs;
    };
    // Unknown words and skipped groups leave no text, and the escaped brace inside \info doesn't
    // close its group. A tab starts a new run. The oversized \fs stops at 2147483647 half points,
    // hence 1073741823. In the colour table entries 0 and 2 name one component only and entry 7
    // doesn't exist, so those \cf words keep the colour in force: black for a, green for c and d.
    // At the end of the input open groups simply end, and the last line end keeps their style.
    const Case cases[] = {
        {"{\\rtf1\\ansi a{\\b b}c}", "a|*b|c|\\n"},
        {"{\\rtf1\\b x\\b0 y\\b1 z}", "*x|y|*z|*\\n"},
        {"{\\rtf1 abc}", " abc|\\n"}, // the blank after the version digit is text
        {"{\\rtf1\\ansi caf\\'e9\\'00\\~!}", "caf\xe9 !|\\n"},
        {"{\\rtf1\\ansi a{\\*\\unknown b}{\\pict 0a0b}{\\info{\\title x\\}y}}c}", "ac|\\n"},
        {"{\\rtf1\\ansi \\foo a\\emdash\\lquote\\ldblquote\\tab b}", "a-'\"|\tb|\\n"},
        {"{\\rtf1\\ansi\\fs99999999999999999999 a}", ":1073741823a|:1073741823\\n"},
        {"{\\rtf1\\ansi\\fs40 a\\par b}", ":20a\n|:20b|:20\\n"},
        {"{\\rtf1\\ansi\\super\\up6 a\\up0\\dn6 b}", "^a|_b|_\\n"},
        {"{\\rtf1\\ansi unbalanced {\\b group", "unbalanced |*group|*\\n"},
        {"{\\rtf1\\ansi{\\colortbl\\red255;\\red0\\green255\\blue0;\\green9;}\\cf0 a\\cf1 b\\cf2 c\\cf7 d}",
         "a|#00ff00bcd|#00ff00\\n"},
        {"{\\rtf1\\ansi \\id5 a{\\id7 b}\\plain c}", "@5a|@5@7b|c|\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        KXRichText engine;
        EXPECT_TRUE(engine.SetRtf(c.rtf));
        EXPECT_EQ(Describe(engine), c.runs);
    }
}

TEST_F(RichTextTest, AStringThatIsNotRtfIsRefusedAndLeavesAnEmptyText) {
    KXRichText engine;
    engine.SetCaret(0);
    engine.InsertString("old");
    EXPECT_FALSE(engine.SetRtf("plain text"));
    // The old text is gone although the call failed; a refused ReadRtf, by contrast, leaves the
    // text as it was.
    EXPECT_EQ(Describe(engine), "\\n");
    EXPECT_FALSE(engine.SetRtf("{\\rt"));
    EXPECT_TRUE(engine.SetRtf("{\\rtf")); // nothing after the opening is an empty text
    // The final line end is not part of the length.
    EXPECT_EQ(engine.GetLength(), 0);
}

TEST_F(RichTextTest, TheBuildersRtfReadsBackAsWritten) {
    qrvbuild::RtfParagraph first;
    first.alignment = 2;
    first.leftIndent = 1440; // one inch: 96 pixels
    first.tabStops = {{1, 720}, {3, 2880}};
    first.runs = {{"plain {braces} \\ "}, {"bold", kMono, 20, true}};
    qrvbuild::RtfRun linked{"link"};
    linked.tagIds = {42};
    linked.colour = 0x0000FF;
    linked.shadow = 0x808080;
    qrvbuild::RtfParagraph second;
    second.bullet = true;
    second.lineSpacing = -300; // exactly 20 pixels
    second.runs = {linked};
    KProbeText engine;
    ASSERT_TRUE(engine.SetRtf(qrvbuild::RtfDocument({first, second}).c_str()));
    // The bold run takes the line end of its paragraph with it, and the final line end keeps the
    // colour and tag id of the link before it.
    EXPECT_EQ(Describe(engine), "plain {braces} \\ |*:20bold\n|#ff0000@42link|#ff0000@42\\n");
    const KXRichText::TextRun* run = engine.GetFirstRun();
    int32_t value = 0;
    run->m_Style->GetAlignment(value);
    EXPECT_EQ(value, 2);
    run->m_Style->GetLeftIndent(value);
    EXPECT_EQ(value, 96);
    KXRichText::TabStopList stops;
    run->m_Style->GetTabStops(stops);
    ASSERT_EQ(stops.GetCount(), 2);
    int32_t kind = 0, position = 0;
    stops.GetAt(1, kind, position);
    EXPECT_EQ(kind, 3);
    // 2880 twips are two inches, 192 pixels at 96 dpi.
    EXPECT_EQ(position, 192);
    const KXRichText::TextStyle& link = *run->m_Next->m_Next->m_Style;
    // The getter must run first, since it fills the value that the right-hand side tests.
    EXPECT_TRUE(link.GetBullet(value) && value);
    link.GetLineSpacing(value);
    // A negative spacing is an exact height in pixels, 300 / 15 = 20; it is not a number of lines.
    EXPECT_EQ(value, -20);
    COLORREF shadow = 0;
    // Starts as true so that the false expected below has to come from the getter.
    bool none = true;
    link.GetShadow(shadow, none);
    EXPECT_FALSE(none);
    EXPECT_EQ(shadow, 0x808080u);
}

TEST_F(RichTextTest, WrittenTextReadsBackWithTheSameRunsAndStyles) {
    // The fixed seed gives the same documents on each run, so a failing round can be repeated.
    std::mt19937 random(4242);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* faces[] = {"DejaVu Sans Mono", "Times New Roman", "Arial"};
    // Line spacings that the twips of "sl" carry exactly: 1, 1.5 and 2 lines at the paragraph's first size,
    // and exact pixels.
    const int32_t spacings[] = {24, 36, 48, 0};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<qrvbuild::RtfParagraph> paragraphs(static_cast<size_t>(1 + pick(3)));
        for (qrvbuild::RtfParagraph& p : paragraphs) {
            p.alignment = pick(4);
            const int32_t spacing = spacings[pick(4)];
            // Indents and stops are multiples of 15 twips, which are whole pixels, so nothing is
            // rounded on the way out and back.
            p.leftIndent = 15 * pick(40);
            p.firstIndent = 15 * pick(40);
            p.rightIndent = 15 * pick(10);
            p.bullet = pick(4) == 0;
            for (int t = pick(3); t > 0; --t)
                p.tabStops.push_back({pick(4), 15 * (20 + 40 * t)});
            for (int r = 1 + pick(4); r > 0; --r) {
                // Braces, backslash and tab are characters that RTF can't carry as they stand, so
                // each run tests the escaping.
                qrvbuild::RtfRun run{std::string("word{ }\\\t") + char('a' + pick(26)), faces[pick(3)],
                                     8 + 2 * pick(8)};
                run.bold = pick(2), run.italic = pick(2), run.underline = pick(2);
                run.subscript = pick(5) == 0;
                // Superscript is drawn only when subscript is off, so a run never asks for both.
                run.superscript = !run.subscript && pick(5) == 0;
                run.colour = RGB(pick(3) * 100, 0, pick(2) * 200);
                if (pick(3) == 0)
                    run.background = RGB(255, 255, pick(2) * 255);
                if (pick(3) == 0)
                    run.shadow = RGB(128, 128, 128);
                for (int i = pick(3); i > 0; --i)
                    run.tagIds.push_back(static_cast<uint32_t>(1 + pick(5)));
                p.runs.push_back(run);
            }
            // Must follow the loop, as it needs the size of the first run: 36 times 10 points is
            // 360, one and a half lines. The entry 0 chooses the exact 20 pixels instead.
            p.lineSpacing = spacing ? spacing * p.runs[0].size : -300;
        }
        KProbeText original;
        ASSERT_TRUE(original.SetRtf(qrvbuild::RtfDocument(paragraphs).c_str()));
        // Edits through the engine's own operations.
        original.SetCaret(pick(2 * original.GetLength() + 1));
        original.InsertString("typed \n");
        KXRichText::TextStyle centred(false);
        centred.SetAlignment(2);
        original.SetCaret(pick(2 * original.GetLength() + 1));
        original.ApplyParagraphStyle(centred);

        KXString rtf;
        ASSERT_TRUE(original.GetRtf(rtf));
        KProbeText copy;
        ASSERT_TRUE(copy.SetRtf(rtf.GetBuffer()));
        // This has to hold before the styles are compared: equal run texts mean that the walk
        // below pairs the same runs and that both lists end together.
        ASSERT_EQ(original.RunTexts(), copy.RunTexts()) << rtf.GetBuffer();
        for (const KXRichText::TextRun *a = original.GetFirstRun(), *b = copy.GetFirstRun(); a && b;
             a = a->m_Next, b = b->m_Next)
            EXPECT_TRUE(*a->m_Style == *b->m_Style) << "run " << a->m_Text << " of " << rtf.GetBuffer();
    }
}

TEST_F(RichTextTest, PastedRtfGoesInAtTheCaretAndIsLeftSelected) {
    text.SetCaret(0);
    text.InsertString("abcd");
    text.SetCaret(3); // after b
    ASSERT_TRUE(text.ReadRtf("{\\rtf1{\\b X}Y}"));
    // Y has the style of the text around it and joins "cd" in one run, while the bold X stays
    // apart.
    EXPECT_EQ(Describe(text), "ab|*X|Ycd|\\n");
    int32_t start = 0, end = 0;
    ASSERT_TRUE(text.GetSelection(start, end));
    // X is now character 2 and Y character 3, so the selection goes from 2 * 2 to 2 * 3 + 1.
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 7);
    KXString selected;
    text.GetSelectedText(selected);
    EXPECT_STREQ(selected.GetBuffer(), "XY");
    // A refused paste leaves text and selection alone.
    EXPECT_FALSE(text.ReadRtf("not rtf"));
    EXPECT_TRUE(text.GetSelection(start, end));
    EXPECT_EQ(text.GetLength(), 6);
}

TEST_F(RichTextTest, TheFinalLineEndKeepsTheFormattingAtTheTextsEnd) {
    KProbeText original;
    original.SetSize(300, 300);
    ASSERT_TRUE(original.SetRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans Mono;}}\\f0\\fs48\\b big\\par}"));
    // The empty last line is as tall as the line of text; typing at the end goes on in its style.
    EXPECT_EQ(original.GetLineHeight(1), original.GetLineHeight(0));
    // Twice the length is the place before the final line end, on the empty last line.
    original.SetCaret(2 * original.GetLength());
    original.InsertString("more");
    EXPECT_EQ(Describe(original), "*:24big\n|*:24more|*:24\\n");
    KXString rtf;
    original.GetRtf(rtf);
    KProbeText copy;
    ASSERT_TRUE(copy.SetRtf(rtf.GetBuffer()));
    // The style of the final line end must survive writing and reading as well, not just the text.
    EXPECT_EQ(Describe(copy), Describe(original));
}
