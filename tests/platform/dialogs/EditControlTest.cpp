/*
 * Checks the one-line edit field on two levels: the text buffer alone, with its caret, selection,
 * limit and scrolling, and then the window class driven by messages as a program would drive it.
 * The window tests register the dialog classes before they create a field. Edit also creates the
 * parent window, which records the notifications that ChangeNotices counts, so it has to run
 * before anything uses the parent.
 */
#include "DialogsFixture.h"
#include "platform/dialogs/DialogInternal.h"
#include "platform/dialogs/EditBuffer.h"

namespace {

TEST(EditBufferTest, EditingKeepsCaretAndSelectionInStep) {
    KEditBuffer b;
    b.SetLimit(8);
    b.ReplaceSelection("hello");
    EXPECT_EQ(b.Caret(), 5u);
    b.MoveCaretTo(1, false);
    b.MoveCaretTo(4, true); // "ell" selected
    EXPECT_EQ(b.SelectedText(), "ell");
    b.MoveLeft(false);
    EXPECT_EQ(b.Caret(), 1u) << "Left collapses a selection to its start";
    EXPECT_FALSE(b.HasSelection());
    b.Select(1, 4);
    // With a selection, only the selected "ell" goes; the "h" before it stays.
    EXPECT_TRUE(b.DeleteBackward());
    EXPECT_EQ(b.Text(), "ho");
    // "ho" leaves room for six characters under the limit of 8, so "123456" goes in at the caret,
    // the 7 is dropped and the result is false.
    EXPECT_FALSE(b.ReplaceSelection("1234567")) << "past the limit";
    EXPECT_EQ(b.Text(), "h123456o");
    EXPECT_TRUE(b.DeleteForward());
    EXPECT_EQ(b.Text(), "h123456");
    EXPECT_FALSE(b.DeleteForward()) << "nothing after the caret";
}

TEST(EditBufferTest, SelectionMessagesFollowTheirSpecialValues) {
    const struct {
        long start, end;
        size_t selStart, selEnd;
    } cases[] = {{0, -1, 0, 5}, {2, 99, 2, 5}, {4, 1, 1, 4}, {9, 9, 5, 5}};
    for (const auto& c : cases) {
        KEditBuffer b;
        b.ReplaceSelection("abcde");
        b.Select(c.start, c.end);
        EXPECT_EQ(b.SelectionStart(), c.selStart) << c.start << "," << c.end;
        EXPECT_EQ(b.SelectionEnd(), c.selEnd) << c.start << "," << c.end;
    }
    KEditBuffer b;
    b.ReplaceSelection("abcde");
    b.Select(1, 3);
    b.Select(-1, 0);
    EXPECT_FALSE(b.HasSelection());
    EXPECT_EQ(b.Caret(), 3u) << "a negative start removes the selection where the caret is";
}

TEST(EditBufferTest, ScrollKeepsTheCaretInsideTheField) {
    // Every character is 10 pixels wide, so a field of 50 shows five. With the caret at 10 the
    // first visible one is 5.
    auto tenEach = [](size_t from, size_t to) { return static_cast<int>(to - from) * 10; };
    KEditBuffer b;
    b.ReplaceSelection("0123456789");
    b.ScrollToCaret(50, tenEach);
    EXPECT_EQ(b.FirstVisible(), 5u);
    b.MoveCaretTo(2, false);
    b.ScrollToCaret(50, tenEach);
    EXPECT_EQ(b.FirstVisible(), 2u);
    b.MoveCaretTo(10, false);
    b.ScrollToCaret(50, tenEach);
    b.DeleteBackward();
    b.DeleteBackward();
    b.DeleteBackward();
    b.ScrollToCaret(50, tenEach);
    // Seven characters remain and five fit, so the first visible one drops from 5 to 2 instead of
    // leaving empty space at the right.
    EXPECT_EQ(b.FirstVisible(), 2u) << "deleting brings hidden text back into the field";
}

class EditControlTest : public DialogsTest {
protected:
    HWND Edit(DWORD style) {
        parent = TopLevel(0, 0, 300, 100);
        return CreateWindowExA(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | style, 5, 5, 60, 20, parent, HMENU(7u),
                               HINSTANCE(), nullptr);
    }
    static void Type(HWND edit, const std::string& text) {
        for (char ch : text) {
            // The cast to BYTE keeps characters above 127 from being sign-extended into a negative
            // value.
            SendMessageA(edit, WM_CHAR, static_cast<BYTE>(ch), 0);
        }
    }
    static std::string Text(HWND edit) {
        char text[256] = {};
        // Sends the message itself, because GetWindowTextLengthA reports 0 for a password field
        // while WM_GETTEXT still gives the text.
        SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    size_t ChangeNotices() const {
        size_t n = 0;
        for (const KSeenMessage& m : seen) {
            n += m.hwnd == parent && m.message == WM_COMMAND && HIWORD(m.wParam) == EN_CHANGE &&
                 LOWORD(m.wParam) == 7;
        }
        return n;
    }
    HWND parent;
};

TEST_F(EditControlTest, TypingChangesTheTextAndTellsTheParent) {
    EnsureDialogClassesRegistered();
    HWND edit = Edit(ES_AUTOHSCROLL);
    ASSERT_TRUE(edit);
    Type(edit, "abcd\b");
    SendMessageA(edit, WM_KEYDOWN, VK_HOME, 0);
    Type(edit, "X");
    EXPECT_EQ(Text(edit), "Xabc");
    // Four letters, the backspace and the X make six; Home moves the caret and changes no text.
    EXPECT_EQ(ChangeNotices(), 6u);
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u);
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    // The text has four characters and the limit is 5, so only the 1 fits, at the caret behind the
    // X.
    Type(edit, "123");
    EXPECT_EQ(Text(edit), "X1abc");
    // Typing past the field's width scrolls the text.
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    // The limit of 0 set just above lifts the old one, so the long run of letters fits. For a
    // one-line field the message below gives the index of the first visible character, not a line.
    SendMessageA(edit, EM_SETSEL, 5, 5);
    Type(edit, "wwwwwwwwwwwwwwwwwwww");
    EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditControlTest, PasswordFieldHidesItsTextAndNeverCopiesIt) {
    EnsureDialogClassesRegistered();
    HWND password = Edit(ES_PASSWORD | ES_AUTOHSCROLL);
    HWND plain = CreateWindowExA(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 5, 40, 60, 20, parent, HMENU(8u),
                                 HINSTANCE(), nullptr);
    EXPECT_EQ(SendMessageA(password, EM_GETPASSWORDCHAR, 0, 0), '*');
    Type(password, "secret");
    EXPECT_EQ(Text(password), "secret") << "the program reads what was typed";
    EXPECT_EQ(GetWindowTextLengthA(password), 0) << "window texts are logged";
    Type(plain, "clip");
    SendMessageA(plain, EM_SETSEL, 0, -1);
    SendMessageA(plain, WM_COPY, 0, 0);
    SendMessageA(password, EM_SETSEL, 0, -1);
    // The clipboard already holds "clip" from the plain field, so the paste further down would
    // reveal any text that the password field had put there.
    SendMessageA(password, WM_COPY, 0, 0);
    SendMessageA(password, WM_CUT, 0, 0);
    EXPECT_EQ(Text(password), "secret");
    SendMessageA(plain, EM_SETSEL, 4, 4);
    SendMessageA(plain, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(plain), "clipclip") << "the password's text never reached the clipboard";
    // The whole password is still selected from the refused copy and cut, so the paste replaces it
    // rather than adding to it.
    SendMessageA(password, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(password), "clip") << "pasting replaces the selection";
}

TEST_F(EditControlTest, PasteTakesOneLineAndCutRemovesTheSelection) {
    EnsureDialogClassesRegistered();
    HWND edit = Edit(ES_AUTOHSCROLL);
    SetWindowTextA(edit, "");
    // Both lines are cut as one selection, but pasting into a one-line field stops at the line
    // break, so only "first" comes back.
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("first\r\nsecond"));
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Text(edit), "");
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), "first");
}

} // namespace
