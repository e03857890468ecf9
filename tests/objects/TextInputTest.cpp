// Texts as input fields: the typed-character filters and maximum length, case flags, Enter and Tab with
// the focus walk and the key-13 trigger, deleting at the ends, the clipboard (filtered paste, a clipboard
// that cannot open), storing into the bound variable, the 803 reload, the platform caret, and a printed copy.
#include "ObjectTestSupport.h"

#include "events/QRVNoticeActions.h"
#include "model/QRVVariableList.h"
#include "objects/QRVText.h"
#include "platform/WinMemory.h"
#include "platform/WinUser.h"
#include "player/QRVPrinterView.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVScreenBuffer.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/EventRecords.h"
#include "support/builder/TextObjectWriters.h"

#include <cstdlib>
#include <cstring>

namespace objecttest {
namespace {

// Drives input fields by sending key and pointer actions straight to an object, then reads the
// result from three places: the text runs, the bound variable and the clipboard. In the key
// actions code 9 carries virtual keys, and code 11 carries characters, control characters
// included.
class TextInputTest : public ObjectTest {
protected:
    static qrvbuild::TextObjectFields Field(uint32_t inputFlags, int32_t left, int32_t top, int32_t right,
                                            int32_t bottom, const std::string& variable = "NAME") {
        qrvbuild::TextObjectFields fields;
        fields.hotSpot.graphical.left = left, fields.hotSpot.graphical.top = top;
        fields.hotSpot.graphical.right = right, fields.hotSpot.graphical.bottom = bottom;
        fields.hotSpot.graphical.verticalMode = 1;
        // Bit 1 makes the text an input field, so callers pass just the other flags. A test that
        // wants plain text has to clear the flags afterwards.
        fields.inputFlags = inputFlags | 0x1;
        fields.variable = variable;
        return fields;
    }
    // Puts a single field, 100 wide and 30 high, on page 1 as object 1 and shows it. A maximum
    // length of 0 means no limit. The focus is left to the test.
    QRVText& ShowField(uint32_t inputFlags, int32_t maxLength = 0) {
        qrvbuild::TextObjectFields fields = Field(inputFlags, 10, 10, 110, 40);
        fields.maxLength = maxLength;
        qrvbuild::AddTextObject(AddPage(1), 1, fields);
        Show();
        return Field1();
    }
    QRVText& Field1() { return Object<QRVText>(1); }
    // The action goes to the object with the given number whether or not it has the focus, so
    // tests call TakeFocus() themselves before they type.
    bool Key(int32_t number, uint32_t code, uint32_t key) {
        QRVKeyboardObjectAction action(Object<QRVObject>(number).GetCode(), code, QRVObjectCode(),
                                       QRVObjectCode(), key, 0);
        return Send(action);
    }
    void Type(int32_t number, const std::string& text) {
        // The cast matters for characters above 127: where char is signed, \xE9 would otherwise
        // widen to 0xFFFFFFE9 instead of 0xE9.
        for (char c : text)
            Key(number, QRVKeyboardObjectAction::kCharacter, static_cast<unsigned char>(c));
    }
    // A field's text is spread over a linked list of runs and closes with a line end that nobody
    // typed. The runs are joined and that last character is dropped, so "ab\n" reads as "ab".
    static std::string Contents(QRVText& text) {
        std::string all;
        for (const auto* run = text.GetFirstRun(); run; run = run->m_Next)
            all += run->m_Text;
        return all.empty() ? all : all.substr(0, all.size() - 1); // less the final line end
    }
    std::string Variable(const char* name) {
        QRVVariable* variable = m_app->GetVariableList()->Find(name);
        return variable ? variable->GetValue() : "<none>";
    }
    static void PutOnClipboard(const std::string& text) {
        // A failed assertion leaves just this helper, not the calling test, which goes on with
        // whatever the clipboard held.
        ASSERT_TRUE(OpenClipboard(HWND()));
        EmptyClipboard();
        // SetClipboardData wants movable memory, and CF_TEXT ends at a zero byte, hence the extra
        // byte. Once handed over, the block belongs to the system and must not be freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    }
    static std::string OnClipboard() {
        std::string text = "<none>";
        if (OpenClipboard(HWND())) {
            if (const auto* bytes = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)))) {
                text = bytes;
            }
            CloseClipboard();
        }
        return text;
    }
};

TEST_F(TextInputTest, TypedCharactersPassTheFiltersCaseFlagsAndMaximumLength) {
    // Bits 2, 4 and 8 each admit a class of characters and 0xE admits all three. In the first case
    // "ab1 c-d" loses the digit and the hyphen and keeps its blank. The blank also passes the
    // digit filter, as "12 3" shows.
    const struct {
        uint32_t flags;
        int32_t maxLength;
        std::string typed, shown;
    } cases[] = {
        {0x2, 0, "ab1 c-d", "ab cd"},       // letters and blanks
        {0x4, 0, "a1b2 3", "12 3"},         // digits
        {0x8, 0, "a1-\xE9!", "-\xE9!"},     // other characters, letters outside A-Z too
        {0xE, 5, "abcdefg", "abcde"},       // five at most
        {0xE | 0x100, 0, "Mixed", "MIXED"}, // upper case
        {0xE | 0x200, 0, "Mixed", "mixed"}, // lower case
        {0xE | 0x300, 0, "Mixed", "mixed"}, // both: lower wins
        {0xE, 0, "a\rb", "ab"},             // Enter is no character without 0x40
        {0xE | 0x40, 0, "a\rb", "a\nb"},    // ... and a line end with it
    };
    int32_t page = 1;
    for (const auto& c : cases) {
        // Every case has its own page and its own variable, V1 to V9, so text stored by one field
        // on leaving cannot turn up in the next.
        qrvbuild::TextObjectFields fields = Field(c.flags, 10, 10, 190, 40, "V" + std::to_string(page));
        fields.maxLength = c.maxLength;
        qrvbuild::AddTextObject(AddPage(page++), 1, fields);
    }
    Play();
    page = 1;
    for (const auto& c : cases) {
        // Walks the pages in the order they were built. The object number is 1 on each of them, so
        // Field1() finds the field of the page just reached.
        ASSERT_EQ(m_app->Goto(page++), 1);
        QRVText& field = Field1();
        field.TakeFocus();
        Type(1, c.typed);
        EXPECT_EQ(Contents(field), c.shown) << std::hex << c.flags;
    }
}

TEST_F(TextInputTest, BackspaceAndDeleteAtTheEndsAndStoringOnEachChange) {
    // Bit 0x80 stores on each change, so the variable can be checked while the field still has the
    // focus.
    QRVText& field = ShowField(0xE | 0x80);
    field.TakeFocus();
    Key(1, 9, VK_BACK);
    EXPECT_EQ(Contents(field), "") << "nothing before the caret";
    Type(1, "abc");
    EXPECT_EQ(Variable("NAME"), "abc") << "flag 0x80 stores every change";
    Key(1, 9, VK_DELETE);
    EXPECT_EQ(Contents(field), "abc") << "nothing after the caret";
    Key(1, 9, VK_BACK);
    EXPECT_EQ(Contents(field), "ab");
    // With "ab" left, Home puts the caret in front of the a, and Delete then has a character to
    // take: "b" remains in the field and in the variable.
    Key(1, 9, VK_HOME);
    Key(1, 9, VK_DELETE);
    EXPECT_EQ(Contents(field), "b");
    EXPECT_EQ(Variable("NAME"), "b");
}

TEST_F(TextInputTest, ShiftWithTheArrowsHomeAndEndGrowsTheSelectionFromItsAnchor) {
    QRVText& field = ShowField(0xE);
    field.TakeFocus();
    Type(1, "abcdef");
    auto selected = [&] {
        KXString text;
        field.GetSelectedText(text);
        return std::string(text.GetBuffer() ? text.GetBuffer() : "");
    };
    // Shift is not part of the key action; the field learns of it from the keyboard state, where
    // 0x80 marks a key as held. The state is cleared again afterwards, or the next key would count
    // as shifted too.
    auto press = [&](uint32_t key, bool shift) {
        BYTE keys[256] = {};
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        Key(1, 9, key);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
    // Caret positions count two per character, so 6 lies between c and d. This is the anchor for
    // the rest of the test: Shift with End later selects "def" from here, even after Shift with
    // Home selected "abc" on the other side.
    field.SetCaret(2 * 3); // after "abc"
    press(VK_RIGHT, true);
    press(VK_RIGHT, true);
    EXPECT_EQ(selected(), "de");
    press(VK_LEFT, true);
    EXPECT_EQ(selected(), "d") << "the moving end comes back toward the anchor";
    press(VK_LEFT, false);
    int32_t start = 0, end = 0, caret = 0;
    EXPECT_FALSE(field.GetSelection(start, end)) << "without Shift the selection is dropped";
    ASSERT_TRUE(field.GetCaret(caret));
    EXPECT_EQ(caret, 2 * 3) << "Left goes to the selection's start";
    press(VK_HOME, true);
    EXPECT_EQ(selected(), "abc");
    press(VK_END, true);
    EXPECT_EQ(selected(), "def") << "the anchor stays where the selection began";
}

TEST_F(TextInputTest, EnterStoresTheValueAndMovesOrGivesUpTheFocusAndTabFiresKey13WithFlag800) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::TextObjectFields first = Field(0xE | 0x800, 10, 10, 90, 30, "FIRST");
    qrvbuild::ObjectEvent onEnter;
    onEnter.triggerKind = qrvbuild::eventkind::kKeyboard;
    // The beep makes the trigger visible: the harness logs it, and counting log lines tells
    // whether key 13 fired.
    onEnter.trigger = qrvbuild::KeyboardTriggerRecord(13);
    onEnter.actions.push_back(qrvbuild::BeepAction(m_builder.Version()));
    first.hotSpot.graphical.events.push_back(onEnter);
    qrvbuild::AddTextObject(page, 1, first);
    // The second field differs in its flags: with 0x10 Tab moves on, and with 0x20 Enter does. It
    // lacks 0x800, so leaving it does not fire key 13.
    qrvbuild::AddTextObject(page, 2, Field(0xE | 0x10 | 0x20, 10, 40, 90, 60, "SECOND"));
    Show();
    QRVText& one = Object<QRVText>(1);
    QRVText& two = Object<QRVText>(2);
    const size_t beepsBefore = m_harness.LogLinesOf("beep").size();

    one.TakeFocus();
    Type(1, "x");
    Key(1, 9, VK_RETURN); // without 0x20 Enter gives the focus up, without firing key 13
    EXPECT_FALSE(one.HasFocus());
    EXPECT_EQ(m_app->View()->GetFocusObject(), nullptr);
    EXPECT_EQ(Variable("FIRST"), "x");
    // Gives the clock a moment before counting, so that a beep arriving slightly late would still
    // be noticed.
    Run(20);
    EXPECT_EQ(m_harness.LogLinesOf("beep").size(), beepsBefore);

    two.TakeFocus();
    Type(2, "y");
    Key(2, 9, VK_RETURN); // with 0x20 Enter walks on, past the end to the first field
    EXPECT_TRUE(one.HasFocus());
    EXPECT_EQ(Variable("SECOND"), "y");
    Key(1, 11, '\t'); // the first field has no 0x10: a Tab is an other character
    // The Tab stands before the x, so the caret was at the start of the text after the walk
    // brought the focus back.
    EXPECT_EQ(Contents(one), "\tx");
    two.TakeFocus(); // the first field loses the focus with 0x800: key 13 fires
    Run(20);
    EXPECT_EQ(m_harness.LogLinesOf("beep").size(), beepsBefore + 1);
    Key(2, 11, '\t'); // 0x10: Tab stores and moves on
    EXPECT_TRUE(one.HasFocus());
}

TEST_F(TextInputTest, CopyCutAndPasteGoThroughTheClipboardAndPasteIsFiltered) {
    QRVText& field = ShowField(0x2 | 0x100, 6);
    field.TakeFocus();
    Type(1, "abcd");
    // Select "bc" with the pointer: points are in page coordinates.
    RECT b, c;
    // Position 2 is in front of the b and position 6 in front of the d, so dragging from one to
    // the other covers exactly "bc".
    field.GetCaretRect(b, 2);
    field.GetCaretRect(c, 6);
    // Caret rectangles count from the inside of the margins, so the field's corner at 10 and the
    // margin are added to get page coordinates. The extra pixels keep the points inside the line
    // and just right of each position.
    const int32_t x0 = 10 + field.GetMarginX(), y = 10 + field.GetMarginY() + 2;
    Pointer(1, 2, x0 + b.left + 1, y);
    Pointer(1, 8, x0 + c.left + 1, y);
    Pointer(1, 3, x0 + c.left + 1, y);
    Key(1, 11, 3); // Ctrl+C
    EXPECT_EQ(OnClipboard(), "BC");
    Key(1, 11, 24); // Ctrl+X
    EXPECT_EQ(Contents(field), "AD");
    // After the cut the caret stands between A and D. Of the pasted text the letters x, y, z and w
    // remain, and 2 + 4 makes exactly the six allowed.
    PutOnClipboard("x1\r\ny-zw");
    Key(1, 11, 22); // Ctrl+V: digits, CR, line end and '-' dropped, upper case, six at most
    EXPECT_EQ(Contents(field), "AXYZWD");

    PutOnClipboard("q");
    // Switched on after the text is placed, since PutOnClipboard has to open the clipboard itself.
    // It must be switched off again, or later use of the clipboard in the same process would fail
    // as well.
    SetClipboardOpenFailsForTesting(true);
    Key(1, 9, VK_INSERT); // Shift is not held: Insert alone does nothing either
    Key(1, 11, 22);
    SetClipboardOpenFailsForTesting(false);
    EXPECT_EQ(Contents(field), "AXYZWD") << "a clipboard that cannot open leaves the text";
}

TEST_F(TextInputTest, ASingleLineFieldNeverWrapsAndKeepsItsCaretTwoPixelsInside) {
    QRVText& field = ShowField(0xE);
    field.TakeFocus();
    Type(1, "a long line that runs well past the right edge");
    EXPECT_EQ(field.GetLineCount(), 1);
    int32_t caret = 0;
    ASSERT_TRUE(field.GetCaret(caret));
    RECT rect;
    field.GetCaretRect(rect, caret);
    // The field spans 10 to 110, so 100 less a margin on either side is visible. The text is
    // longer than that, so the field must scroll until the caret at its end stands two pixels
    // inside the right edge.
    const int32_t visibleWidth = 100 - 2 * field.GetMarginX();
    EXPECT_EQ(rect.left, visibleWidth - 2);
    // The system caret sits there in window coordinates, as high as the line.
    POINT at{0, 0};
    ASSERT_TRUE(GetCaretPos(&at));
    const POINT window = m_app->View()->PageToWindowPoint(POINT{10 + field.GetMarginX() + rect.left, 10});
    EXPECT_EQ(at.x, window.x);
    EXPECT_EQ(at.y, window.y);
}

TEST_F(TextInputTest, LeavingStoresTheValueAndAChangedVariableReloadsTheFieldKeepingTheCaret) {
    qrvbuild::AddTextObject(AddPage(1), 1, Field(0xE, 10, 10, 110, 40));
    // Gives the test a page to go to, because leaving page 1 is what stores the field at the end.
    AddPage(2);
    Show();
    QRVText& field = Field1();
    field.TakeFocus();
    Type(1, "abc");
    EXPECT_EQ(Variable("NAME"), "") << "stored only on leaving without 0x80";
    // Moves the caret from 6 to 4, between b and c. The reload replaces the text but keeps
    // position 4, so the "!" typed next lands between x and y.
    Key(1, 9, VK_LEFT);
    m_app->GetVariableList()->Find("name")->SetText("wxyz");
    EXPECT_EQ(Contents(field), "wxyz") << "the names compare regardless of case";
    int32_t caret = 0;
    ASSERT_TRUE(field.GetCaret(caret));
    EXPECT_EQ(caret, 4) << "the caret stays where it was";
    Type(1, "!");
    EXPECT_EQ(Contents(field), "wx!yz");
    EXPECT_EQ(m_app->Goto(2), 1); // leaving the page stores
    EXPECT_EQ(Variable("NAME"), "wx!yz");
}

// Printing renders a copy of the page in a view that is no screen view: the copy shows what the screen
// shows (the border's margins, the typed value, the reference to it) and leaves the focus and the caret on
// the screen.
TEST_F(TextInputTest, APrintedCopyShowsTheSameTextAndLeavesFocusAndCaretOnTheScreen) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    // Bit 0x400 gives the field the focus on showing, and bit 0x80 stores each typed character, so
    // the reference in the greeting follows the value before the page is printed.
    qrvbuild::TextObjectFields fields = Field(0xE | 0x80 | 0x400, 10, 10, 190, 40); // focus when shown
    qrvbuild::FolderBuilder& field = qrvbuild::AddTextObject(page, 1, fields);
    qrvbuild::BorderFields border;
    border.graphical.left = 10, border.graphical.top = 10, border.graphical.right = 190,
    border.graphical.bottom = 40;
    border.kind = 1, border.width = 3, border.colour1 = 0;
    qrvbuild::AddBorder(field, 2, border);
    qrvbuild::TextObjectFields greeting = Field(0, 10, 50, 190, 90);
    // Clears the bit that Field() always sets, which leaves the greeting a plain text instead of a
    // second input field.
    greeting.inputFlags = 0;
    qrvbuild::RtfParagraph line;
    qrvbuild::RtfRun reference("[NAME]");
    reference.tagIds = {0xFFFFFFFFu};
    line.runs = {qrvbuild::RtfRun("Hello, "), reference};
    greeting.rtf = qrvbuild::RtfDocument({line});
    qrvbuild::AddTextObject(page, 3, greeting);
    Show();
    ASSERT_EQ(m_app->View()->GetFocusObject(), &Field1());
    Type(1, "Ada");
    Repaint();
    // The caret's place is read before the printer view exists; the same reading after rendering
    // shows whether the copy moved it.
    POINT caret{0, 0};
    ASSERT_TRUE(GetCaretPos(&caret));

    QRVPrinterView printer;
    ASSERT_TRUE(printer.CreateViewWindow(HINSTANCE(), QRVRect(0, 0, 200, 100)));
    QRVPage* shown = m_app->GetPublication()->FindPage(m_app->View()->GetCurrentPageCode());
    // Shows the same page a second time, in the printer's view, while the screen keeps its own.
    // The view is 200 by 100, the area compared below.
    ASSERT_TRUE(shown->ShowInView(printer, true));
    printer.Render();
    EXPECT_EQ(m_app->View()->GetFocusObject(), &Field1()) << "the screen keeps the focus";
    POINT after{0, 0};
    ASSERT_TRUE(GetCaretPos(&after)) << "and its caret";
    EXPECT_EQ(after.x, caret.x);
    EXPECT_EQ(after.y, caret.y);

    Repaint();
    HDC printed = printer.GetScreenBuffer()->GetContext()->GetMainDC();
    // GetCaretPos answers in window coordinates, while the loops run over page coordinates, so the
    // view's offset is taken off before comparing.
    const POINT offset = m_app->View()->GetOffset();
    int32_t inked = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            // Skips the five columns around the caret, from a row above its top down to the
            // field's bottom at 40. The caret is drawn on the screen alone, so those pixels may
            // differ.
            if (y >= caret.y - offset.y - 1 && std::abs(x - (caret.x - offset.x)) <= 2 && y < 40)
                continue; // the screen's caret
            const COLORREF screen = PagePixel(x, y);
            ASSERT_EQ(GetPixel(printed, x, y), screen) << x << "," << y;
            // Counts the pixels that are not white. Without this count two blank pictures would
            // match as well and the comparison would prove nothing.
            inked += screen != RGB(255, 255, 255);
        }
    EXPECT_GT(inked, 100) << "border, field and greeting show";
    // Takes the copy out of the view while the printer object still exists. The last check then
    // makes sure that removing the copy leaves the focus with the screen's field too.
    shown->ReleaseFromView(printer);
    EXPECT_EQ(m_app->View()->GetFocusObject(), &Field1());
}

} // namespace
} // namespace objecttest
