/*
 * Drives a real list box with synchronous messages and checks its answers, its selection and what
 * its parent hears. The fixture creates the parent window, and each test makes its own list as a
 * child of it. Input goes straight to the list, and the WM_COMMAND notices it causes are read back
 * from the fixture's record of seen messages. Because every message is sent and not posted, its
 * effects can be checked on the next line.
 */
#include "DialogsFixture.h"
#include "platform/dialogs/DialogInternal.h"

namespace {

class ListBoxTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // WC_LISTBOX has to be a registered class before a test calls List.
        EnsureDialogClassesRegistered();
        parent = TopLevel(0, 0, 300, 300);
    }
    // The default style has no LBS_SORT, so items keep the order they were added in. Passing 0
    // drops LBS_NOTIFY as well.
    HWND List(DWORD style = LBS_NOTIFY) {
        return CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 10, 10, 120, 64,
                               parent, HMENU(9u), HINSTANCE(), nullptr);
    }
    static LRESULT Add(HWND list, const char* text) {
        return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    static std::string TextAt(HWND list, int index) {
        char text[64] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Keeps the parent's WM_COMMAND messages that carry control id 9, the id List gives, and
    // returns their notification codes in order of arrival.
    std::vector<WORD> Notices() const {
        std::vector<WORD> codes;
        for (const KSeenMessage& m : seen) {
            if (m.hwnd == parent && m.message == WM_COMMAND && LOWORD(m.wParam) == 9) {
                codes.push_back(HIWORD(m.wParam));
            }
        }
        return codes;
    }
    // Aims at the middle of a row, 2 pixels below the top edge: with rows 16 high, row 1 gives 2 +
    // 16 + 8 = 26. Rows count from the top visible one, so a row equals an item index only while
    // the list is unscrolled.
    static LPARAM RowPoint(HWND list, int row) {
        const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        return MAKELPARAM(10, static_cast<WORD>(2 + row * height + height / 2));
    }
    HWND parent;
};

TEST_F(ListBoxTest, MessagesAnswerAsTheListStands) {
    HWND list = List();
    for (const char* item : {"alpha", "beta", "gamma", "delta"}) {
        Add(list, item);
    }
    const WPARAM kMinusOne = static_cast<WPARAM>(-1);
    // The steps share one list, so their order matters. With item 2 chosen, deleting item 0 leaves
    // three items and shifts the choice to 1; deleting item 1 then removes the chosen item and
    // leaves no choice. A refused LB_SETCURSEL keeps the old choice, but -1 clears it and still
    // answers LB_ERR.
    const struct {
        UINT message;
        WPARAM wParam;
        LRESULT answer;
    } cases[] = {
        {LB_GETCOUNT, 0, 4},          {LB_GETCURSEL, 0, LB_ERR},     {LB_GETSEL, 0, 0},
        {LB_GETSEL, 4, LB_ERR},       {LB_SETCURSEL, 2, 2},          {LB_GETSEL, 2, 1},
        {LB_GETCURSEL, 0, 2},         {LB_GETTEXTLEN, 2, 5},         {LB_GETTEXTLEN, 9, LB_ERR},
        {LB_SETCURSEL, 7, LB_ERR},    {LB_GETCURSEL, 0, 2},          {LB_DELETESTRING, 0, 3},
        {LB_GETCURSEL, 0, 1},         {LB_DELETESTRING, 3, LB_ERR},  {LB_DELETESTRING, 1, 2},
        {LB_GETCURSEL, 0, LB_ERR},    {LB_SETCURSEL, 1, 1},          {LB_SETCURSEL, kMinusOne, LB_ERR},
        {LB_GETCURSEL, 0, LB_ERR},    {LB_RESETCONTENT, 0, LB_OKAY}, {LB_GETCOUNT, 0, 0},
        {LB_DELETESTRING, 0, LB_ERR},
    };
    int step = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageA(list, c.message, c.wParam, 0), c.answer) << "step " << step;
        ++step;
    }
    EXPECT_TRUE(Notices().empty()) << "messages from the program notify nothing";
}

TEST_F(ListBoxTest, SortedListPlacesItemsWithoutRegardToCase) {
    HWND list = List(LBS_NOTIFY | LBS_SORT);
    Add(list, "pear");
    // LB_ADDSTRING answers with the index where the item landed: 0 goes ahead of "pear", then 1
    // goes between the two, which pushes "pear" to 2.
    EXPECT_EQ(Add(list, "Apple"), 0);
    EXPECT_EQ(Add(list, "banana"), 1);
    EXPECT_EQ(TextAt(list, 2), "pear");
}

TEST_F(ListBoxTest, ClicksAndKeysChooseAndNotify) {
    HWND list = List();
    for (const char* item : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        Add(list, item);
    }
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(list, 1));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(list, 1)); // the same item: no change
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(list, 2));
    SendMessageA(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 7);
    EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0) << "the chosen item is scrolled into view";
    SendMessageA(list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 6);
    // The first click gives focus and a change, the repeated click nothing, the double click on
    // another row a change and then LBN_DBLCLK, and End and Up one change each.
    EXPECT_EQ(Notices(), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK,
                                            LBN_SELCHANGE, LBN_SELCHANGE}));
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    // A positive delta scrolls towards the start, so the list must already be at least three rows
    // down.
    SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), top - 3) << "a notch scrolls three rows";
}

TEST_F(ListBoxTest, WithoutNotifyStyleTheParentHearsOnlyFocus) {
    HWND list = List(0);
    Add(list, "a");
    Add(list, "b");
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(list, 1));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    // The double click still moves the choice; only the notices are missing.
    EXPECT_TRUE(Notices().empty());
}

} // namespace
