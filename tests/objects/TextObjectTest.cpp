// Text objects: their record, margins inside a border, variable references, scrolling with the values
// sent to a scroll bar, sections, and highlighting in step with a stand-in sound.
#include "ObjectTestSupport.h"

#include "events/QRVNoticeActions.h"
#include "model/QRVVariableList.h"
#include "objects/QRVText.h"
#include "platform/WinUser.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/builder/TextObjectWriters.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace objecttest {
namespace {

// The class (1,92): keeps the scroll-bar actions a text sends it.
class ScrollbarProbe : public QRVGraphicalObject {
public:
    // The same number registers the class, names the scroll bar in the text's record and places
    // the probe on the page. If the three disagreed, the text's actions would find no probe and
    // the list would stay empty.
    static constexpr int16_t kKind = 92;
    using QRVGraphicalObject::QRVGraphicalObject;
    // The cast picks actions by their type, whatever their code, and keeps a copy, so a test can
    // read it after the sender's action is gone. Actions of other types go on to the base class,
    // which still gives the probe its ordinary behaviour, such as being hidden and shown.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override {
        if (const auto* bar = dynamic_cast<const QRVScrollbarObjectAction*>(&action)) {
            Received().push_back(*bar);
            return true;
        }
        return QRVGraphicalObject::HandleAction(action, context);
    }
    // The list is a function-local static, so a test can read it without holding the probe object,
    // and it outlives the pages. It is shared by all probes and tests of the process, which is why
    // SetUp empties it.
    static std::vector<QRVScrollbarObjectAction>& Received() {
        static std::vector<QRVScrollbarObjectAction> received;
        return received;
    }
};
using PlayerScrollbarProbe =
    QRVPlayerObject<ScrollbarProbe, QRVGraphicalObject::QRVGraphicalObjectProperties>;

// The class (1,93): a sound that starts at once when told to play (200), announcing its start with the
// 700 notice, and notes the stop (201).
class StandInSound : public QRVGraphicalObject {
public:
    static constexpr int16_t kKind = 93;
    using QRVGraphicalObject::QRVGraphicalObject;
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override {
        // Both the target and the code must match, so a play meant for another object goes on to
        // the base class.
        if (action.GetTarget() == GetCode() && action.GetActionCode() == QRVSoundObjectAction::kPlay) {
            Log().push_back("sound plays");
            // Logged first, announced second. The notice is what a text linked to this sound waits
            // for: its highlight steps are timed from the sound's start, not from the play action.
            PostSyncStarted();
            return true;
        }
        if (action.GetTarget() == GetCode() && action.GetActionCode() == QRVSoundObjectAction::kStop) {
            Log().push_back("sound stops");
            return true;
        }
        return QRVGraphicalObject::HandleAction(action, context);
    }
};
using PlayerStandInSound = QRVPlayerObject<StandInSound, QRVGraphicalObject::QRVGraphicalObjectProperties>;

// Constructed at namespace scope, so both classes are registered before a test here plays a page
// that holds objects of kinds 92 and 93.
const QRVClassRegistration probeRegistration(1, ScrollbarProbe::kKind, QRVCreateObject<PlayerScrollbarProbe>);
const QRVClassRegistration soundRegistration(1, StandInSound::kKind, QRVCreateObject<PlayerStandInSound>);

qrvbuild::RtfParagraph Paragraph(const std::string& text) {
    qrvbuild::RtfParagraph paragraph;
    paragraph.runs.push_back(qrvbuild::RtfRun(text));
    return paragraph;
}

class TextObjectTest : public ObjectTest {
protected:
    // Rectangle in page coordinates. The constructed record has vertical mode 2, so mode 1 must be
    // set here for tests that count on a fixed bottom edge, such as the scroll tests with their
    // height of 100.
    static qrvbuild::TextObjectFields Fields(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        qrvbuild::TextObjectFields fields;
        fields.hotSpot.graphical.left = left, fields.hotSpot.graphical.top = top;
        fields.hotSpot.graphical.right = right, fields.hotSpot.graphical.bottom = bottom;
        fields.hotSpot.graphical.verticalMode = 1; // keep the designed height
        return fields;
    }
    QRVText& Text(int32_t number = 1) { return Object<QRVText>(number); }
    // Pages 1 to 3 show the paragraph left-aligned, then with wide blanks left-aligned and justified.
    void AddWideBlankPages(qrvbuild::RtfParagraph paragraph, int32_t width, int32_t height) {
        // Flag 0x8 is the one that widens blanks, and alignment 3 is justified. Page 1 is the
        // measure that the other two are compared with, so all else must stay the same on the
        // three pages.
        const struct {
            int32_t alignment;
            uint32_t flags;
        } pages[] = {{0, 0x1}, {0, 0x1 | 0x8}, {3, 0x1 | 0x8}};
        int32_t number = 1;
        for (const auto& p : pages) {
            qrvbuild::TextObjectFields fields = Fields(0, 0, width, height);
            // The paragraph came in by value, so changing its alignment for each page leaves the
            // caller's copy as it was.
            paragraph.alignment = p.alignment;
            fields.rtf = qrvbuild::RtfDocument({paragraph});
            fields.textFlags = p.flags;
            qrvbuild::AddTextObject(AddPage(number++), 1, fields);
        }
    }
    // Both lists can hold entries of an earlier test. The tests read their front() or back(),
    // which must speak of this test alone.
    void SetUp() override {
        ScrollbarProbe::Received().clear();
        Log().clear();
    }
};

// ---- Record ----

TEST_F(TextObjectTest, ARecordEndingEarlyKeepsTheDefaultsOfTheTailAndDropsTheTextAtAMandatoryField) {
    qrvbuild::TextObjectFields fields = Fields(0, 0, 100, 50);
    // Each value differs from the one a missing field leaves behind: smoothing 0 against 1, scroll
    // mode 2 against 0, a linked scroll bar against none. Equal values could not show whether the
    // field was read.
    fields.scrollbar = {1, 16, 5};
    fields.scrollMode = 2;
    fields.smoothing = 0;
    const qrvbuild::FieldWriter whole = qrvbuild::TextObjectData(fields);
    const size_t size = whole.Size();
    // The cuts are counted in bytes from the record's end, which holds, going backwards, one
    // smoothing byte, one scroll mode byte, 24 bytes of codes and the 4-byte link count. A cut of
    // 2 + 24 = 26 thus loses the scroll bar's code but keeps the text, while 26 + 4 = 30 reaches
    // into the mandatory part.
    const struct {
        size_t cut;
        bool kept;
        uint8_t smoothing;
        int32_t scrollMode;
        bool scrollbarLinked;
    } cases[] = {
        {0, true, 0, 2, true},
        {1, true, 1, 2, true},            // no smoothing byte
        {2, true, 1, 0, true},            // no scroll mode either
        {2 + 24, true, 1, 0, false},      // no codes: all zero
        {2 + 24 + 4, false, 0, 0, false}, // no link count: the text is dropped
    };
    int32_t number = 1;
    for (const auto& c : cases)
        qrvbuild::AddTextObject(AddPage(number++), 1, fields, whole.Truncated(size - c.cut));
    Play();
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(m_app->Goto(int32_t(i) + 1), 1);
        EXPECT_EQ(HasObject(1), cases[i].kept) << "cut " << cases[i].cut;
        // A dropped text has no object to ask, so the property checks below must be skipped for
        // it.
        if (!cases[i].kept)
            continue;
        QRVText::QRVTextProperties& p = Text().GetTextProperties();
        EXPECT_EQ(p.m_Smoothing, cases[i].smoothing) << "cut " << cases[i].cut;
        EXPECT_EQ(p.m_ScrollMode, cases[i].scrollMode) << "cut " << cases[i].cut;
        EXPECT_EQ(!p.m_ScrollbarCode.IsNone(), cases[i].scrollbarLinked) << "cut " << cases[i].cut;
    }
}

TEST_F(TextObjectTest, WithTheContentAbsentNoTextFieldIsReadAndNothingOfTheTextIsDrawn) {
    qrvbuild::TextObjectFields fields = Fields(10, 10, 110, 60);
    fields.hotSpot.graphical.contentAbsent = 1;
    // The empty writer gives the record no text fields at all. Were they looked for, the missing
    // mandatory ones would drop the object, and Text() below would have nothing to return.
    qrvbuild::AddTextObject(AddPage(1), 1, fields, qrvbuild::FieldWriter());
    Show();
    EXPECT_EQ(Text().GetTextProperties().m_InputFlags, 0x8Eu) << "constructed";
    EXPECT_EQ(Text().GetTextProperties().m_Smoothing, 1);
    for (int32_t x = 10; x < 110; x += 3)
        EXPECT_EQ(PagePixel(x, 20), RGB(255, 255, 255));
}

TEST_F(TextObjectTest, TheConstructedRecordFollowsItsContentAndShowsLinksInTheirColours) {
    QRVText::QRVTextProperties constructed;
    EXPECT_EQ(constructed.m_HorizontalMode, 1);
    EXPECT_EQ(constructed.m_VerticalMode, 2);
    EXPECT_EQ(constructed.m_InputFlags, 0x8Eu);
    EXPECT_EQ(constructed.m_TabWidth, 30);
    COLORREF colour = 0;
    ASSERT_TRUE(constructed.LinkStyleOf(QRVText::kNormal).GetColor(colour));
    // A COLORREF holds red in its lowest byte, so 0x6464C8 is RGB(0xC8, 0x64, 0x64), a red. In the
    // same way the pressed 0xC86464 is a blue, and the highlight's 0x6464FF is RGB(0xFF, 0x64,
    // 0x64), the colour that Highlighted looks for.
    EXPECT_EQ(colour, 0x6464C8u);
    ASSERT_TRUE(constructed.LinkStyleOf(QRVText::kOver).GetColor(colour));
    EXPECT_EQ(colour, 0x64C864u);
    ASSERT_TRUE(constructed.LinkStyleOf(QRVText::kPressed).GetColor(colour));
    EXPECT_EQ(colour, 0xC86464u);
    // GetColor returns false when a style sets no colour of its own, so colour still holds the
    // pressed value here and must not be read.
    EXPECT_FALSE(constructed.LinkStyleOf(QRVText::kInactive).GetColor(colour));
    ASSERT_TRUE(constructed.m_HighlightStyle.GetColor(colour));
    EXPECT_EQ(colour, 0x6464FFu);
}

// ---- Margins and drawing ----

TEST_F(TextObjectTest, ABorderChildSetsTheMarginsAndTheTextStaysInside) {
    qrvbuild::TextObjectFields fields = Fields(20, 10, 180, 90);
    qrvbuild::RtfParagraph heading = Paragraph("Heading");
    heading.runs[0].bold = true;
    heading.runs[0].colour = RGB(200, 0, 0);
    fields.rtf = qrvbuild::RtfDocument({heading, Paragraph("A paragraph of plain words.")});
    qrvbuild::FolderBuilder& text = qrvbuild::AddTextObject(AddPage(1), 1, fields);
    qrvbuild::BorderFields border;
    border.graphical.left = 20, border.graphical.top = 10, border.graphical.right = 180,
    border.graphical.bottom = 90;
    border.kind = 1; // a plain line
    border.width = 4;
    border.colour1 = 0;
    // The border goes into the text's own folder, not the page's. Being a child is what makes it
    // count towards the margins.
    qrvbuild::AddBorder(text, 2, border);
    Show();
    // The border's width of 4 and 3 pixels more between it and the words. With the text's left
    // edge at 20, the words may begin at x = 27.
    EXPECT_EQ(Text().GetMarginX(), 4 + 3);
    EXPECT_EQ(Text().GetMarginY(), 4 + 3);
    // Red heading pixels begin inside the margin, none in the margin strip itself.
    bool red = false;
    for (int32_t y = 10 + 7; y < 10 + 7 + 20; ++y)
        for (int32_t x = 20 + 7; x < 100; ++x)
            red = red || PagePixel(x, y) == RGB(200, 0, 0);
    EXPECT_TRUE(red);
    // Columns 24 to 26 lie between the border's inner edge (20 + 4) and the start of the words (20
    // + 7); the rows likewise leave out the border's 4 pixels at top and bottom. The border is
    // black, so red found here could only come from the heading.
    for (int32_t x = 24; x < 27; ++x)
        for (int32_t y = 14; y < 86; ++y)
            ASSERT_NE(PagePixel(x, y), RGB(200, 0, 0)) << x << "," << y;
}

// Text flag 0x1 lets a line that the object's bottom cuts show its upper part; without it the line is
// left out.
TEST_F(TextObjectTest, APartialLineShowsOnlyWithItsFlag) {
    // The two pages differ in the text flag alone, so the line found to be cut on the first is
    // also the cut one on the second.
    for (int32_t page = 1; page <= 2; ++page) {
        qrvbuild::TextObjectFields fields = Fields(10, 10, 190, 90);
        qrvbuild::RtfRun run("Line", "Arial", 12);
        run.colour = RGB(0, 0, 160);
        std::vector<qrvbuild::RtfParagraph> lines;
        for (int i = 0; i < 8; ++i) {
            qrvbuild::RtfParagraph line;
            line.runs = {run};
            lines.push_back(line);
        }
        fields.rtf = qrvbuild::RtfDocument(lines);
        fields.textFlags = page == 1 ? 0x1 : 0;
        qrvbuild::AddTextObject(AddPage(page), 1, fields);
    }
    Play();
    int32_t cut = -1; // the first line the bottom cuts, the same on both pages
    std::vector<bool> inked;
    for (int32_t page = 1; page <= 2; ++page) {
        ASSERT_EQ(m_app->Goto(page), 1);
        QRVText& text = Text();
        // The height itself is not used; it is asked for so that the lines are laid out before
        // they are counted and measured.
        text.GetTextHeight();
        for (int32_t i = 0; i < text.GetLineCount() && cut < 0; ++i)
            if (10 + text.GetLineTop(i + 1) > 90)
                cut = i;
        // The check of the line above needs cut - 1 to be a valid index.
        ASSERT_GT(cut, 0);
        ASSERT_LT(10 + text.GetLineTop(cut), 90 - 4) << "enough of the line shows to hold ink";
        inked.push_back(ShowsColour(RGB(0, 0, 160), 10, 10 + text.GetLineTop(cut), 190, 90));
        EXPECT_TRUE(
            ShowsColour(RGB(0, 0, 160), 10, 10 + text.GetLineTop(cut - 1), 190, 10 + text.GetLineTop(cut)))
            << "the whole line above shows (page " << page << ")";
    }
    EXPECT_TRUE(inked[0]) << "with the flag the cut line's top shows";
    EXPECT_FALSE(inked[1]) << "without it nothing of the cut line";
}

TEST_F(TextObjectTest, TheHeightForAWidthIsTheTextsHeightPlusTheMargins) {
    qrvbuild::TextObjectFields fields = Fields(0, 0, 200, 40);
    fields.rtf = qrvbuild::RtfDocument({Paragraph("one two three four five six seven eight nine ten")});
    qrvbuild::AddTextObject(AddPage(1), 1, fields);
    Show();
    // At 2000 pixels the words fit on one line, which makes this height the measure of a single
    // line with its margins. As the margins are in both heights, three times this one asks for at
    // least three lines at width 60.
    const int32_t wide = Text().GetHeightForWidth(2000);
    const int32_t narrow = Text().GetHeightForWidth(60);
    EXPECT_GT(wide, 0);
    EXPECT_GE(narrow, 3 * wide) << "the words wrap onto several lines";
    int32_t width = 0, height = 0;
    // Measuring for another width must not leave the text laid out at that width, so the size has
    // to read 200 again after the trial with 60.
    Text().GetSize(width, height);
    EXPECT_EQ(width, 200) << "the layout size is restored";
}

// ---- Outside text ----

TEST_F(TextObjectTest, AnOutsideFileGivesTheTextByItsExtensionComparedAsWritten) {
    // In the first case a lone CR, as before the X, is no line end and disappears. The last case
    // has an extension that is not recognised, so the file's bytes are ignored and the text
    // designed in the record stays.
    const struct {
        std::string file, bytes, shown;
    } cases[] = {
        {"notes.txt", "one\r\ntwo\rX\n\rend\n", "one\ntwoX\nend\n"}, // CR LF, LF CR and LF: one line end each
        {"notes.RTF", "{\\rtf1 raw}", "{\\rtf1 raw}"},               // not ".rtf": plain text
        {"notes.rtf", qrvbuild::RtfDocument({Paragraph("From RTF")}), "From RTF"},
        {"notes.doc", "ignored", "Designed"},
    };
    int32_t number = 1;
    for (const auto& c : cases) {
        // Binary mode keeps the mixed CR and LF bytes exactly as listed; text mode on Windows
        // would write each LF as CR LF. The temporary stream closes at the end of the statement,
        // so the file is complete before Play.
        std::ofstream(m_directory / c.file, std::ios::binary) << c.bytes;
        qrvbuild::TextObjectFields fields = Fields(0, 0, 200, 90);
        fields.rtf = qrvbuild::RtfDocument({Paragraph("Designed")});
        // The last number, 5, is that of the resource object added inside this text below; the two
        // must agree for the file to be found.
        fields.externalText = {4, 0, 5};
        qrvbuild::FolderBuilder& text = qrvbuild::AddTextObject(AddPage(number++), 1, fields);
        qrvbuild::AddExternalResourceObject(text, 5, {c.file, 1, 1});
    }
    Play();
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(m_app->Goto(int32_t(i) + 1), 1);
        std::string model;
        for (const auto* run = Text().GetFirstRun(); run; run = run->m_Next)
            model += run->m_Text;
        // The model ends with a line end of its own, and just that one is removed. The first
        // file's closing LF therefore still stands in the expected "end\n".
        if (!model.empty() && model.back() == '\n')
            model.pop_back();
        EXPECT_EQ(model, cases[i].shown) << cases[i].file << " (less the text's final line end)";
    }
}

// With the system's font smoothing on, a text with its own surface draws through an off-screen bitmap (a
// DIB section when the surface is one, as a translucent text's is); our text is never anti-aliased, so the
// pixels are those of the direct drawing.
TEST_F(TextObjectTest, SmoothDrawingGivesTheSamePixelsAsDirectDrawing) {
    const int16_t opacities[] = {256, 160};
    int32_t page = 1;
    // Each opacity gets two identical pages: 1 and 2 for 256, 3 and 4 for 160. One of the pair is
    // drawn directly and the other smoothly.
    for (const int16_t opacity : opacities)
        for (int32_t twice = 0; twice < 2; ++twice) {
            qrvbuild::TextObjectFields fields = Fields(10, 10, 190, 90);
            fields.hotSpot.graphical.opacity = opacity;
            qrvbuild::RtfRun run("Smooth or not, the same", "Arial", 12, true);
            run.colour = RGB(0, 0, 160);
            qrvbuild::RtfParagraph paragraph;
            paragraph.runs = {run};
            fields.rtf = qrvbuild::RtfDocument({paragraph});
            fields.scrollbar = {1, 16, 9}; // a linked scroll bar gives the text a surface of its own
            qrvbuild::AddTextObject(AddPage(page++, 0x00E0E0E0), 1, fields);
        }
    Play();
    auto pixels = [&] {
        std::vector<COLORREF> shown;
        for (int32_t y = 10; y < 40; ++y)
            for (int32_t x = 10; x < 190; ++x)
                shown.push_back(PagePixel(x, y));
        return shown;
    };
    BOOL off = FALSE, on = TRUE;
    // Round i compares page 2i + 1, entered with smoothing off, with page 2i + 2, entered with it
    // on. The setting is changed before each Goto so that the page is entered and painted under
    // it. It belongs to the system and not to the text, so it is turned off again before the
    // results are compared.
    for (size_t i = 0; i < std::size(opacities); ++i) {
        SystemParametersInfoA(SPI_SETFONTSMOOTHING, off, nullptr, 0);
        ASSERT_EQ(m_app->Goto(int32_t(2 * i + 1)), 1);
        Repaint();
        EXPECT_FALSE(Text().IsSmoothDrawing());
        const std::vector<COLORREF> direct = pixels();
        SystemParametersInfoA(SPI_SETFONTSMOOTHING, on, nullptr, 0);
        ASSERT_EQ(m_app->Goto(int32_t(2 * i + 2)), 1);
        Repaint();
        EXPECT_TRUE(Text().IsSmoothDrawing());
        EXPECT_TRUE(Text().HasOwnSurfaces());
        const std::vector<COLORREF> smooth = pixels();
        SystemParametersInfoA(SPI_SETFONTSMOOTHING, off, nullptr, 0);
        EXPECT_EQ(smooth, direct) << "opacity " << opacities[i];
        // Two blank areas would also be equal, so at least one pixel must differ from the page's
        // background of 0x00E0E0E0.
        EXPECT_NE(std::count_if(direct.begin(), direct.end(), [](COLORREF c) { return c != 0x00E0E0E0; }), 0)
            << "the text shows (opacity " << opacities[i] << ")";
    }
}

// ---- Variable references ----

TEST_F(TextObjectTest, AReferenceShowsNothingUntilItsVariableExistsAndThenItsValue) {
    qrvbuild::TextObjectFields fields = Fields(0, 0, 200, 40);
    qrvbuild::RtfParagraph line = Paragraph("Hello, ");
    qrvbuild::RtfRun reference("[name]");
    // This tag value marks the run as a variable reference; the name stands in the run's text
    // between the brackets.
    reference.tagIds = {0xFFFFFFFFu};
    line.runs.push_back(reference);
    fields.rtf = qrvbuild::RtfDocument({line});
    qrvbuild::AddTextObject(AddPage(1), 1, fields);
    Show();
    // Collects the runs of the laid-out lines, where a reference has been replaced by its value.
    // The model's own runs, read at the end of the test through GetFirstRun, still hold "[name]".
    auto shownText = [&] {
        std::string shown;
        for (const auto* l = Text().GetFirstLine(); l; l = l->m_Next)
            for (const auto* run = l->m_FirstRun; run; run = run->m_Next)
                shown += run->m_Text;
        return shown;
    };
    Text().GetTextHeight();
    EXPECT_EQ(shownText(), "Hello, \n");
    // The variable is created after the page was first painted, so its value can only come in
    // through a new layout. The repaint and the height request after it bring that about before
    // the lines are read.
    m_app->GetVariableList()->FindOrCreate("NAME")->SetText("Ada");
    Repaint();
    Text().GetTextHeight();
    EXPECT_EQ(shownText(), "Hello, Ada\n") << "found regardless of case once it exists";
    std::string model;
    for (const auto* run = Text().GetFirstRun(); run; run = run->m_Next)
        model += run->m_Text;
    EXPECT_EQ(model, "Hello, [name]\n") << "the model keeps the reference";
}

// ---- Wide blanks ----

TEST_F(TextObjectTest, WideBlanksDoubleEveryBlankInPlaceOfJustification) {
    AddWideBlankPages(Paragraph("a b c d"), 120, 90);
    Play();
    // GetCaretRect counts two positions for each character, so character i begins at 2 * i. In "a
    // b c d" the first blank is character 1 and "c" is character 4. The blank's width is the
    // distance from position 2 to position 4.
    std::vector<int32_t> cx; // the left edge of "c" on each page
    int32_t blank = 0;
    for (int32_t page = 1; page <= 3; ++page) {
        ASSERT_EQ(m_app->Goto(page), 1);
        Repaint();
        RECT before, after, c;
        Text().GetCaretRect(before, 2 * 1);
        Text().GetCaretRect(after, 2 * 2);
        Text().GetCaretRect(c, 2 * 4);
        if (page == 1)
            blank = after.left - before.left;
        cx.push_back(c.left);
    }
    ASSERT_GT(blank, 0);
    // If a blank is 4 pixels wide, "c" moves 8 to the right: each of the two blanks before it adds
    // its own width once more.
    EXPECT_EQ(cx[1], cx[0] + 2 * blank) << "two blanks before it, each twice as wide";
    EXPECT_EQ(cx[2], cx[1]) << "a justified paragraph's blanks are doubled too";
}

TEST_F(TextObjectTest, WideBlanksOnTheLinesOfAWrappingParagraph) {
    const std::string words = "a a a a a a a a a a a a a a a a a a a a a a a a";
    // Two runs, so that a line holds the end of one and the start of the next.
    qrvbuild::RtfParagraph paragraph = Paragraph(words.substr(0, 20));
    paragraph.runs.push_back(qrvbuild::RtfRun(words.substr(20)));
    paragraph.runs.back().colour = RGB(0, 0, 160);
    AddWideBlankPages(paragraph, 100, 200);
    Play();
    // Each page's lines, as the left edges of their words.
    std::vector<std::vector<std::vector<int32_t>>> starts;
    int32_t blank = 0;
    for (int32_t page = 1; page <= 3; ++page) {
        ASSERT_EQ(m_app->Goto(page), 1);
        Repaint();
        std::vector<std::vector<int32_t>> lines;
        int32_t top = -1;
        // Words are single letters with a single blank between them, so they stand at the even
        // indices. The split at 20 falls after a blank, which keeps this true across both runs.
        for (int32_t i = 0; i < int32_t(words.size()); i += 2) {
            RECT word;
            Text().GetCaretRect(word, 2 * i);
            // A caret top that differs from the last one means that the paragraph has wrapped. The
            // starting value of -1 makes the first word open the first line.
            if (word.top != top)
                lines.emplace_back(), top = word.top;
            lines.back().push_back(word.left);
        }
        if (page == 1) {
            RECT before, after;
            Text().GetCaretRect(before, 2 * 1);
            Text().GetCaretRect(after, 2 * 2);
            blank = after.left - before.left;
        }
        starts.push_back(lines);
    }
    ASSERT_GT(blank, 0);
    // The first line of page 1 gives the word positions with plain blanks. Wide blanks leave room
    // for fewer words on a line, so each word k of pages 2 and 3 has a counterpart here.
    const auto& plain = starts[0][0];
    for (int32_t page = 2; page <= 3; ++page) {
        const auto& lines = starts[size_t(page - 1)];
        ASSERT_GE(lines.size(), 3u) << "the paragraph wraps (page " << page << ")";
        // The last line is left out, since justification ordinarily does not stretch it and it
        // would prove nothing.
        for (size_t line = 0; line + 1 < lines.size(); ++line)
            for (size_t k = 0; k < lines[line].size(); ++k) {
                // The blanks before word k each gained a blank's width (within the font's rounding).
                const int32_t gained = lines[line][k] - plain[k];
                // With blanks of 4 pixels, word 3 must stand 12 pixels further right than on the
                // plain line. Stretching by justification would give other distances.
                EXPECT_NEAR(gained, int32_t(k) * blank, 1)
                    << "page " << page << " line " << line << " word " << k;
                // Lines must be broken with the doubled widths already counted. Broken at the
                // plain widths, they would hold too many words, and the last ones would start
                // beyond the text's width of 100.
                EXPECT_LT(lines[line][k], 100) << "page " << page << " line " << line << " word " << k;
            }
    }
    EXPECT_EQ(starts[2], starts[1]) << "justification adds nothing to doubled blanks";
}

// ---- Scrolling ----

class TextScrollTest : public TextObjectTest {
protected:
    // Twenty short paragraphs in a text 100 pixels high, linked to the probe (1,92,2).
    QRVText& ShowLongText(uint32_t textFlags = 0x1) {
        qrvbuild::TextObjectFields fields = Fields(0, 0, 150, 100);
        std::vector<qrvbuild::RtfParagraph> paragraphs;
        for (int i = 0; i < 20; ++i)
            paragraphs.push_back(Paragraph("Line " + std::to_string(i)));
        fields.rtf = qrvbuild::RtfDocument(paragraphs);
        fields.textFlags = textFlags;
        // Names the probe that is added as object 2 of the same page below; kind and number must
        // match for the scroll values to reach it.
        fields.scrollbar = {1, ScrollbarProbe::kKind, 2};
        qrvbuild::FolderBuilder& page = AddPage(1);
        qrvbuild::AddTextObject(page, 1, fields);
        qrvbuild::GraphicalObjectFields probe;
        probe.left = 160, probe.right = 170;
        AddGraphical(page, ScrollbarProbe::kKind, 2, probe);
        Show();
        return Text();
    }
    int32_t ScrollY() {
        int32_t x = 0, y = 0;
        Text().GetScrollPosition(x, y);
        return y;
    }
};

TEST_F(TextScrollTest, EnteringAndEveryScrollTellTheScrollBarItsPositionAndProportion) {
    QRVText& text = ShowLongText();
    const int32_t height = text.GetTextHeight();
    const int32_t lineHeight = text.GetLineTop(1);
    // Code 604 moves one line down. With a height of 400 and lines of 20, the bar would be told
    // the proportion 100 / 400 = 0.25 and the position 20 / 300, about 0.067, as the range is the
    // height less the 100 that show.
    SendCode(1, 604);
    ASSERT_FALSE(ScrollbarProbe::Received().empty());
    // Taken as a copy, because later scrolls append to the vector and may move its elements.
    const QRVScrollbarObjectAction first = ScrollbarProbe::Received().back();
    EXPECT_EQ(first.GetActionCode(), 600u);
    EXPECT_EQ(first.m_flags, 0x300);
    EXPECT_DOUBLE_EQ(first.m_proportion, 100.0 / height);
    EXPECT_EQ(ScrollY(), lineHeight);
    EXPECT_DOUBLE_EQ(ScrollbarProbe::Received().back().m_position, double(lineHeight) / (height - 100));
    // Code 512 aims at the last line. In the example of height 400 its top is at 380, but
    // scrolling stops at 300, where the text's end meets the bottom of the area.
    SendCode(1, 512);
    EXPECT_EQ(ScrollY(), height - 100) << "the last line, held to the end";
    SendCode(1, 511);
    EXPECT_EQ(ScrollY(), 0);
    SendCode(1, 605);
    const int32_t page = ScrollY();
    // A page step may not exceed the visible 100 pixels, or lines would be passed over unseen.
    // Code 602 then takes the same step back.
    EXPECT_GT(page, 0);
    EXPECT_LE(page, 100);
    SendCode(1, 602);
    EXPECT_EQ(ScrollY(), 0);
}

TEST_F(TextScrollTest, HidingAndShowingTheTextHidesAndShowsItsScrollBar) {
    QRVText& text = ShowLongText();
    QRVGraphicalObject& bar = Object(2);
    ASSERT_TRUE(bar.IsVisible());
    // The text is checked straight after the action, the bar only after the clock has run, so the
    // bar is allowed to follow a little later. Code 13 hides and code 12 shows.
    SendCode(1, 13);
    EXPECT_FALSE(text.IsVisible());
    Run(10);
    EXPECT_FALSE(bar.IsVisible());
    SendCode(1, 12);
    Run(10);
    EXPECT_TRUE(text.IsVisible());
    EXPECT_TRUE(bar.IsVisible());
}

TEST_F(TextScrollTest, TheScrollBarsPositionScrollsByTheFractionOfTheRangeHeldInsideIt) {
    QRVText& text = ShowLongText();
    // Position 0 is the top and 1 the end of this range; a fraction of a pixel is cut off, so half
    // of 301 gives 150. Values outside 0 to 1 are held at the ends. NaN fails every comparison, so
    // an ordinary clamp can let it through, and it needs to come out as 0.
    const int32_t range = text.GetTextHeight() - 100;
    const struct {
        double position;
        int32_t y;
    } cases[] = {{0.5, int32_t(range * 0.5)}, {1.0, range}, {1.7, range}, {-0.3, 0}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        QRVScrollbarObjectAction bar;
        bar.SetTarget(text.GetCode());
        bar.SetActionCode(607);
        bar.m_position = c.position;
        EXPECT_TRUE(Send(bar));
        EXPECT_EQ(ScrollY(), c.y) << c.position;
    }
}

TEST_F(TextScrollTest, ParagraphAndScrollModeActionsMoveByParagraphs) {
    QRVText& text = ShowLongText();
    SendCode(1, 507);
    EXPECT_EQ(ScrollY(), text.GetLineTop(1));
    SendCode(1, 609); // scroll mode 0: a line
    EXPECT_EQ(ScrollY(), text.GetLineTop(2));
    SendCode(1, 506);
    EXPECT_EQ(ScrollY(), text.GetLineTop(1));
    SendCode(1, 608);
    EXPECT_EQ(ScrollY(), 0);
    SendCode(1, 601);
    EXPECT_EQ(ScrollY(), 0) << "nothing above the first line";
}

TEST_F(TextObjectTest, APositionOnATextShorterThanItsAreaNeverScrollsAboveTheTop) {
    qrvbuild::AddTextObject(AddPage(1), 1, Fields(0, 0, 150, 100));
    Show();
    QRVScrollbarObjectAction bar;
    bar.SetTarget(Text().GetCode());
    bar.SetActionCode(607);
    // The range, height less 100, is negative here: a text 20 pixels high would give -80, and
    // position 1.0 would scroll there if the result were not held at 0.
    bar.m_position = 1.0;
    EXPECT_TRUE(Send(bar));
    int32_t x = 0, y = 0;
    Text().GetScrollPosition(x, y);
    EXPECT_EQ(y, 0);
}

class TextSectionTest : public TextObjectTest {};

TEST_F(TextSectionTest, EmptyParagraphsCutTheTextIntoSectionsThatActionsSwitch) {
    qrvbuild::TextObjectFields fields = Fields(0, 0, 150, 100);
    // Flag 0x2 turns sections on. The empty paragraph only separates, so three paragraphs make two
    // sections, counted from 0.
    fields.textFlags = 0x1 | 0x2;
    fields.rtf = qrvbuild::RtfDocument({Paragraph("First section"), Paragraph(""), Paragraph("Second")});
    qrvbuild::AddTextObject(AddPage(1), 1, fields);
    Show();
    QRVText& text = Text();
    EXPECT_EQ(text.GetSectionCount(), 2);
    EXPECT_EQ(text.GetCurrentSection(), 0);
    // With sections on, the paragraph and line actions that scroll a plain text switch to the next
    // section once the current one has no more to show. At the last section, 604 changes nothing;
    // 502 goes back.
    SendCode(1, 507);
    EXPECT_EQ(text.GetCurrentSection(), 1);
    SendCode(1, 604);
    EXPECT_EQ(text.GetCurrentSection(), 1) << "no third section";
    SendCode(1, 502);
    EXPECT_EQ(text.GetCurrentSection(), 0);
}

// ---- Highlighting ----

class TextHighlightTest : public TextObjectTest {
protected:
    QRVText& ShowSteps() {
        qrvbuild::TextObjectFields fields = Fields(0, 0, 200, 60);
        qrvbuild::RtfParagraph line;
        const char* words[] = {"One ", "two ", "three"};
        for (uint32_t i = 0; i < 3; ++i) {
            qrvbuild::RtfRun run(words[i]);
            run.tagIds = {10 + i};
            line.runs.push_back(run);
        }
        fields.rtf = qrvbuild::RtfDocument({line});
        // Step i highlights the run with stepTags[i] until stepEndTimes[i], in milliseconds from
        // the sound's start: "One " up to 100, "two " from there to 250, "three" to 400. The two
        // lists go together by index.
        fields.stepTags = {10, 11, 12};
        fields.stepEndTimes = {100, 250, 400};
        fields.sound = {1, StandInSound::kKind, 2};
        qrvbuild::FolderBuilder& page = AddPage(1);
        qrvbuild::AddTextObject(page, 1, fields);
        qrvbuild::GraphicalObjectFields sound;
        // The sound lies below the text's bottom at 60, so it cannot cover the words whose colour
        // is checked.
        sound.left = 190, sound.right = 195, sound.top = 90, sound.bottom = 95;
        AddGraphical(page, StandInSound::kKind, 2, sound);
        Show();
        return Text();
    }
    // Whether the word of the step's tag shows in the highlight colour.
    bool Highlighted(uint32_t tag) {
        // Starts of the three words and, as a fourth entry, the end of the last, so that i + 1 is
        // valid for each step. Tag 11 gives i = 1 and characters 4 to 8, the word "two " with its
        // blank.
        static constexpr int32_t kStarts[] = {0, 4, 8, 13};
        const size_t i = tag - 10;
        RECT a, b;
        Text().GetCaretRect(a, 2 * kStarts[i]);
        Text().GetCaretRect(b, 2 * kStarts[i + 1]);
        return ShowsColour(RGB(0xFF, 0x64, 0x64), a.left, a.top, b.left, a.bottom);
    }
};

TEST_F(TextHighlightTest, StepsFollowTheSoundsStartOnTheClockAndTheLastOneClears) {
    QRVText& text = ShowSteps();
    // The play action goes to the text, which passes it on to its sound. The highlight is armed
    // once the sound's notice has come back, for which the short run gives time.
    SendCode(1, 200);
    Run(10);
    EXPECT_EQ(Log().front(), "sound plays");
    EXPECT_TRUE(text.IsHighlightArmed());
    EXPECT_TRUE(Highlighted(10));
    // The checks fall about 10, 110, 260 and 420 ms after the play action, each shortly after the
    // start or a step's end at 100, 250 and 400. Changed end times need changed runs here.
    Run(100);
    EXPECT_FALSE(Highlighted(10));
    EXPECT_TRUE(Highlighted(11)) << "the first step ended at 100 ms";
    Run(150);
    EXPECT_TRUE(Highlighted(12));
    Run(160);
    EXPECT_FALSE(Highlighted(12)) << "the last step's end clears the highlight";
    EXPECT_FALSE(text.IsHighlightArmed());
}

TEST_F(TextHighlightTest, StopEndsTheHighlightAndTellsTheSound) {
    QRVText& text = ShowSteps();
    SendCode(1, 200);
    Run(10);
    ASSERT_TRUE(Highlighted(10));
    // Only some 20 ms have passed by the check below and the first step would last until 100, so
    // it is the stop and not the clock that clears the highlight.
    SendCode(1, 201);
    Run(10);
    EXPECT_FALSE(Highlighted(10));
    EXPECT_FALSE(text.IsHighlightArmed());
    EXPECT_EQ(Log().back(), "sound stops");
}

TEST_F(TextHighlightTest, AStepWhoseEndHasPassedIsPostedAtOnce) {
    QRVText& text = ShowSteps();
    SendCode(1, 200);
    Run(10);
    ASSERT_TRUE(Highlighted(10));
    // The clock jumps past every step's end: each step still comes, promptly, not after 49 days.
    m_harness.Advance(1000);
    // About 1010 ms have passed and the first step ended at 100, so the wait left is -910. Taken
    // as an unsigned 32-bit number, that would be over 49 days; it has to count as no wait. All
    // three steps must then come within these 20 ms, the last one clearing the highlight.
    Run(20);
    EXPECT_FALSE(text.IsHighlightArmed());
    EXPECT_FALSE(Highlighted(12));
}

} // namespace
} // namespace objecttest
