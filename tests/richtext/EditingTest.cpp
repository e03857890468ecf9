/*
 * Checks how the rich-text engine edits text, moves the caret, selects and keeps its run list in
 * order. A position counts two per character: 2n lies before character n and 2n + 1 after it, so
 * one gap between characters has two numbers, and a text of length L ends at 2L. SetCaret and
 * ExtendSelection choose where the next insertion or deletion acts. The final line end appears in
 * the text but not in its length. The closing test applies random edits and compares the updated
 * layout with a full one.
 */
#include "richtext/RichTextTestUtil.h"
#include "support/builder/TextWriters.h"

#include <random>
#include <string>

namespace {

// Walks the run list once and compares the paragraph attributes of each run with those of its
// paragraph's first run. The list must end in a run that holds just the final line end, and a line
// end elsewhere may only be the last character of its run.
void ExpectRunInvariants(const KProbeText& engine) {
    const KXRichText::TextRun* paragraphStart = engine.GetFirstRun();
    for (const KXRichText::TextRun* run = engine.GetFirstRun(); run; run = run->m_Next) {
        const size_t lineEnd = run->m_Text.find('\n');
        EXPECT_TRUE(lineEnd == std::string::npos || lineEnd + 1 == run->m_Text.size())
            << "line end inside a run";
        EXPECT_TRUE(run->m_Style->ParagraphAttributesEqual(*paragraphStart->m_Style))
            << "paragraph attributes";
        const KXRichText::TextRun* next = run->m_Next;
        if (!next) {
            EXPECT_EQ(run->m_Text, "\n") << "the final run";
            break;
        }
        const bool nextIsFinal = !next->m_Next;
        // Neighbours with the same style should have been merged. They may stay apart where a line
        // end closes the first, a tab opens the second, the second is the final run, or the first
        // is empty.
        EXPECT_FALSE(run->m_Style == next->m_Style && !run->EndsWithLineEnd() && !next->StartsWithTab() &&
                     !nextIsFinal && !run->m_Text.empty())
            << "unmerged neighbours " << run->m_Text << "|" << next->m_Text;
        if (run->EndsWithLineEnd())
            paragraphStart = next;
    }
    int32_t start = 0, end = 0;
    if (engine.GetSelection(start, end)) {
        EXPECT_LT(start, end);
    }
}

} // namespace

TEST_F(RichTextTest, PositionsAndSelectionsInAThreeCharacterText) {
    text.SetCaret(0);
    text.InsertString("abc");
    ASSERT_EQ(text.GetLength(), 3);
    struct Move {
        const char* name;
        bool (KXRichText::*move)(int32_t&) const;
        int32_t from, to;
        bool moved;
    };
    // From 1, after a, the next position is 3, after b: 2 is skipped because it names the same gap
    // as 1. At either end the move returns false and leaves the position as it was.
    const Move moves[] = {
        {"next from 0", &KXRichText::NextPosition, 0, 1, true},
        {"next from 1", &KXRichText::NextPosition, 1, 3, true},
        {"next from 5 reaches the end", &KXRichText::NextPosition, 5, 6, true},
        {"next at the end", &KXRichText::NextPosition, 6, 6, false},
        {"previous from 3", &KXRichText::PreviousPosition, 3, 2, true},
        {"previous at 0", &KXRichText::PreviousPosition, 0, 0, false},
        {"end", &KXRichText::EndPosition, 2, 6, true},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        int32_t position = m.from;
        EXPECT_EQ((text.*m.move)(position), m.moved);
        EXPECT_EQ(position, m.to);
    }
    int32_t start = 0, end = 0, caret = 0;
    text.SelectAll();
    EXPECT_TRUE(text.GetSelection(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    ASSERT_TRUE(text.SetCaret(3));
    // Positions 3 and 4 are the two sides of the gap between b and c, so nothing is selected.
    // Extending to 5 then selects c alone, and the start is reported as 4 rather than 3.
    text.ExtendSelection(4);
    EXPECT_FALSE(text.GetSelection(start, end));
    EXPECT_TRUE(text.GetCaret(caret));
    EXPECT_EQ(caret, 4);
    text.ExtendSelection(5);
    EXPECT_TRUE(text.GetSelection(start, end));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 5);
    EXPECT_FALSE(text.SetCaret(7));
    EXPECT_FALSE(text.SetCaret(-1));
}

TEST_F(RichTextTest, InsertingMovesTheCaretAfterTheNewText) {
    struct Case {
        const char* insert;
        int32_t caret;
        const char* runs;
        int32_t caretAfter;
    };
    // Runs are listed with "|" between them. In the first case position 2 is before b, so the text
    // becomes "axybc"; y is now character 2 and the caret after it is 2 * 2 + 1 = 5.
    const Case cases[] = {
        {"xy", 2, "axybc|\n", 5},
        {"x\n", 0, "x\n|abc|\n", 4}, // the start of the second line
        {"p\nq", 3, "abp\n|qc|\n", 9},
        {"e", 6, "abce|\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert);
        KProbeText engine;
        UseFace(engine, kMono, 12);
        engine.SetSize(300, 100);
        engine.SetCaret(0);
        engine.InsertString("abc");
        engine.GetLineCount();
        engine.SetCaret(c.caret);
        engine.InsertString(c.insert);
        int32_t caret = 0;
        EXPECT_TRUE(engine.GetCaret(caret));
        EXPECT_EQ(caret, c.caretAfter);
        EXPECT_EQ(engine.RunTexts(), c.runs);
    }
}

TEST_F(RichTextTest, ALengthStopsAtAZeroByteAndAnEmptyInsertDoesNothing) {
    text.SetCaret(0);
    // The literal holds five bytes before its terminator, but only "ab" goes in. The caret then
    // stands after b, at 3, and the empty insert must not move it.
    text.InsertText("ab\0cd", 5);
    EXPECT_EQ(text.Text(), "ab\n");
    text.InsertText("", 0);
    int32_t caret = 0;
    text.GetCaret(caret);
    EXPECT_EQ(caret, 3);
}

TEST_F(RichTextTest, ReplacingASelectionAcrossALineEndJoinsTheParagraphsInTheFirstsAlignment) {
    qrvbuild::RtfParagraph centred, right;
    centred.alignment = 2;
    centred.runs = {{"one"}};
    right.alignment = 1;
    right.runs = {{"two"}};
    ASSERT_TRUE(text.SetRtf(qrvbuild::RtfDocument({centred, right}).c_str()));
    text.SetSize(300, 100);
    text.GetLineCount();
    text.SetCaret(2);        // before "ne"
    text.ExtendSelection(9); // through the "t" of "two"
    // The text is "one", a line end and "two", so the selection takes "ne", the line end and "t".
    // Replacing a selection leaves the new text selected, whereas a plain insert leaves just a
    // caret.
    text.InsertString("-");
    EXPECT_EQ(text.Text(), "o-wo\n");
    int32_t start = 0, end = 0;
    EXPECT_TRUE(text.GetSelection(start, end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 3); // the selection covers the new text
    for (const KXRichText::TextRun* run = text.GetFirstRun(); run; run = run->m_Next) {
        int32_t alignment = 0;
        run->m_Style->GetAlignment(alignment);
        EXPECT_EQ(alignment, 2) << run->m_Text;
    }
    ExpectRunInvariants(text);
}

// The cases share one text and build on each other, so their order matters. Position 4 is before
// the line end of "ab\ncd", and position 1 in the resulting "abcd" is after a, which makes b the
// next character to go.
TEST_F(RichTextTest, DeletingForward) {
    text.SetCaret(0);
    text.InsertString("ab\ncd");
    struct Case {
        int32_t caret;
        const char* after;
    };
    // From the end nothing happens; before a line end the paragraphs join; after a character the next goes.
    for (const Case& c : {Case{10, "ab\ncd\n"}, Case{4, "abcd\n"}, Case{1, "acd\n"}}) {
        SCOPED_TRACE(c.caret);
        text.SetCaret(c.caret);
        text.DeleteForward();
        EXPECT_EQ(text.Text(), c.after);
        ExpectRunInvariants(text);
    }
}

TEST_F(RichTextTest, HitsOutsideTheTextLandOnTheNearestLine) {
    text.SetSize(400, 200);
    text.SetCaret(0);
    text.InsertString("abc\ndefg");
    const int a = Advance();
    const int lineHeight = text.GetLineHeight(0);
    struct Case {
        const char* name;
        int32_t x, y, position;
    };
    // Past the middle of b the hit gives 4, before c. In the right half of c it gives 5, after c,
    // since no further character follows on that line. The eight characters, line end included,
    // put the end of the text at 16.
    const Case cases[] = {
        {"left of the first line", -50, 1, 0},
        {"left of the second line", -50, lineHeight + 1, 8},
        {"below the last line, past its end", 1000, 1000, 2 * 8},
        {"just right of the middle of the second character", a + a / 2 + 1, 1, 4},
        {"the right half of the last character", 2 * a + a / 2 + 1, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text.PositionFromPoint(c.x, c.y), c.position);
    }
    RECT caret;
    text.GetCaretRect(caret, 3); // after the second character
    EXPECT_EQ(caret.left, 2 * a);
    EXPECT_EQ(caret.right, caret.left);
    int32_t position = 3;
    EXPECT_TRUE(text.LineDownPosition(position));
    EXPECT_EQ(position, 8 + 4); // the same x one line down
    EXPECT_TRUE(text.LineEndPosition(position));
    EXPECT_EQ(position, 16);
    EXPECT_TRUE(text.LineStartPosition(position));
    EXPECT_EQ(position, 8);
    // The caret is already on the last line, so there is no line to move to.
    EXPECT_FALSE(text.LineDownPosition(position));
}

TEST_F(RichTextTest, RestoringASelectionClampsItToTheText) {
    KXRichText::SelectionState state;
    text.SetCaret(0);
    text.InsertString("abcdef");
    text.SetCaret(8);
    text.ExtendSelection(11);
    text.SaveSelection(state);
    EXPECT_EQ(state.m_Start, 8);
    EXPECT_EQ(state.m_End, 11);
    ASSERT_TRUE(text.SetRtf("{\\rtf1}")); // an empty text: everything clamps to 0
    // A start value that is no valid position shows that GetCaret really writes its result.
    int32_t caret = -5;
    EXPECT_TRUE(text.GetCaret(caret));
    EXPECT_EQ(caret, 0);
    ASSERT_TRUE(text.SetRtf("{\\rtf1\\ansi abcd}"));
    // The saved 8 is now the end of the text and the clamped 7 is the place after d. Both name the
    // same gap, so a caret remains instead of a selection.
    text.RestoreSelection(state); // beyond the end of abcd (length 4): the end becomes 7
    int32_t start = 0, end = 0;
    EXPECT_FALSE(text.GetSelection(start, end));
    EXPECT_TRUE(text.GetCaret(caret));
    EXPECT_EQ(caret, 7);
}

TEST_F(RichTextTest, SelectingATagCoversItsRuns) {
    // The tag covers "bc" and a bold "d", which are separate runs but adjacent, so one call
    // selects both. The untagged e ends that stretch, and f needs a second call.
    ASSERT_TRUE(text.SetRtf("{\\rtf1\\ansi a{\\id3 bc}{\\id3\\b d}e{\\id3 f}}"));
    text.SetCaret(0);
    EXPECT_TRUE(text.SelectTag(3));
    int32_t start = 0, end = 0;
    EXPECT_TRUE(text.GetSelection(start, end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 7);              // b, c and d
    EXPECT_TRUE(text.SelectTag(3)); // from the end of that selection on: f
    text.GetSelection(start, end);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 11);
    EXPECT_FALSE(text.SelectTag(9));
}

TEST_F(RichTextTest, RelayoutAfterEachEditMatchesAFreshFullLayout) {
    qrvbuild::RtfParagraph first, second;
    first.runs = {
        {"The quick brown fox ", kMono, 12}, {"jumps", kMono, 20, true}, {" over the lazy dog.", kMono, 9}};
    second.alignment = 3;
    second.tabStops = {{0, 600}};
    second.runs = {{"Pack my box\twith five dozen liquor jugs, again and again.", kMono, 12}};
    ASSERT_TRUE(text.SetRtf(qrvbuild::RtfDocument({first, second, first}).c_str()));
    text.SetSize(130, 1000);
    // The fixed seed repeats the same edits in every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(20261226);
    const char alphabet[] = "ab \n\t.";
    for (int step = 0; step < 300; ++step) {
        // The result is not used; the call brings the layout up to date, so the edit starts from a
        // laid-out text.
        text.GetLineCount();
        const int32_t limit = 2 * text.GetLength();
        const int32_t at = static_cast<int32_t>(random() % (limit + 1));
        switch (random() % 3) {
        case 0: {
            std::string insert;
            for (int n = 1 + random() % 3; n > 0; --n)
                insert += alphabet[random() % 6];
            text.SetCaret(at);
            text.InsertString(insert.c_str());
            break;
        }
        case 1:
            text.SetCaret(at);
            // The new end may lie before the caret, so selections run in both directions.
            // Inserting an empty string over one deletes it.
            text.ExtendSelection(static_cast<int32_t>(random() % (limit + 1)));
            text.InsertString(random() % 2 ? "" : "z");
            break;
        default:
            text.SetCaret(at);
            text.DeleteForward();
            break;
        }
        SCOPED_TRACE(step);
        ExpectRunInvariants(text);
        const auto incremental = text.Placement();
        // Changing the width and setting it back forces a full layout at the original 130, to be
        // compared with the one updated after the edit.
        text.SetSize(131, 1000);
        text.SetSize(130, 1000);
        ASSERT_EQ(incremental, text.Placement()) << text.Text();
    }
}
