// The dialog and list-box wrappers on the headless backend.
#include "foundation/KXDialog.h"
#include "foundation/KXListCtrl.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// RegisterTemplate and TestDialog share this id; that is how the dialog finds its template.
constexpr int kTemplateId = 900;
constexpr int kListId = 901;

// Has to run before the dialog is created. Width and height are dialog units, not pixels, so tests
// that need the real size measure the window.
void RegisterTemplate(short width, short height) {
    KDialogTemplate dialog;
    dialog.caption = "Test";
    dialog.cx = width;
    dialog.cy = height;
    dialog.items = {
        {WC_LISTBOX, "", kListId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, 0, 4, 4, 80, 40},
        {WC_BUTTON, "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 4, 48, 40, 14},
        {WC_BUTTON, "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 48, 48, 40, 14},
    };
    RegisterDialogTemplate(MAKEINTRESOURCEA(kTemplateId), dialog);
}

// Writes down which handler each notification reached, in order. Every handler answers true, which
// OnNotify's caller gets to see as the command's result.
class RecordingList : public KXListCtrl {
public:
    bool OnSelChange() override { return Note("selchange"); }
    bool OnDoubleClick() override { return Note("dblclk"); }
    bool OnSelCancel() override { return Note("selcancel"); }
    bool OnSetFocus() override { return Note("setfocus"); }
    bool OnKillFocus() override { return Note("killfocus"); }
    std::vector<std::string> heard;

private:
    bool Note(const char* what) {
        heard.push_back(what);
        return true;
    }
};

class TestDialog : public KXDialog {
public:
    TestDialog() : KXDialog(HINSTANCE(), kTemplateId, HWND()) {}
    // The list box exists only once the dialog's window does, so the wrapper is attached here and
    // not in the constructor. Two strings are added and none is selected, which the tests below
    // count on.
    bool OnInitDialog() override {
        list.SetWindow(GetDlgItem(m_hWnd, kListId));
        list.AddString("one");
        list.AddString("two");
        return true;
    }
    bool OnOK() override {
        // Counted before the throw, so a test can tell that the handler ran even when it did not
        // return.
        ++okCalls;
        if (throwOnOK)
            throw std::runtime_error("from OnOK");
        // Read while the window still exists; after the dialog has ended there is no list box left
        // to ask.
        firstSelected = list.GetFirstSelected();
        return acceptOK;
    }
    // Hands the list's notifications to the wrapper, which picks the handler by the code in
    // wParam.
    bool OnCommand(WPARAM wParam, LPARAM lParam) override { return list.OnNotify(wParam, lParam); }

    RecordingList list;
    bool acceptOK = true;
    bool throwOnOK = false;
    int okCalls = 0;
    // Neither an index nor the -1 for no selection, so it shows that OnOK never got this far.
    int firstSelected = -2;
};

// Builds options that differ from the defaults only in the script of timed answers.
KHarnessOptions Script(const std::string& script) {
    KHarnessOptions options;
    options.script = script;
    return options;
}

TEST(KXDialogTest, OkAndCancelEndTheDialogOnlyWhenTheObjectAgrees) {
    // The refused OK comes first and the cancel later. A result of kEndCancel thus proves both
    // that the dialog outlived the OK and that the cancel closed it.
    KHeadlessHarness harness(Script("100 answer OK\n200 answer CANCEL\n"));
    RegisterTemplate(120, 70);
    TestDialog dialog;
    dialog.acceptOK = false;
    EXPECT_EQ(dialog.DoModal(), KXDialog::kEndCancel);
    EXPECT_EQ(dialog.okCalls, 1);
    EXPECT_EQ(dialog.firstSelected, -1) << "nothing selected";
    // The object must not keep the handle of a window that is gone.
    EXPECT_FALSE(dialog.GetWindow());
}

TEST(KXDialogTest, AnExceptionOfAHandlerIsSwallowedAndTheDialogStaysOpen) {
    KHeadlessHarness harness(Script("100 answer OK\n200 answer CANCEL\n"));
    RegisterTemplate(120, 70);
    TestDialog dialog;
    dialog.throwOnOK = true;
    // An exception that got out would leave DoModal here and fail the test, and a dialog closed by
    // it would not live to see the cancel.
    EXPECT_EQ(dialog.DoModal(), KXDialog::kEndCancel);
    EXPECT_EQ(dialog.okCalls, 1);
}

TEST(KXDialogTest, DialogIsCentredOnTheScreenAndTopmostEvenWhenLargerThanIt) {
    KHeadlessHarness harness;
    // The first size fits the screen, the second exceeds it both ways. Width and height are the
    // same number, but in pixels they may differ, so both are measured.
    for (short size : {120, 2000}) {
        RegisterTemplate(size, size);
        auto dialog = std::make_unique<TestDialog>();
        HWND window = dialog->Create();
        ASSERT_TRUE(window);
        RECT r;
        GetWindowRect(window, &r);
        // Both halves are rounded down before the subtraction, which can differ by one from
        // halving the difference: a screen of 800 and a window of 301 give 400 - 150 = 250, not
        // 249.
        EXPECT_EQ(r.left, GetSystemMetrics(SM_CXSCREEN) / 2 - (r.right - r.left) / 2);
        EXPECT_EQ(r.top, GetSystemMetrics(SM_CYSCREEN) / 2 - (r.bottom - r.top) / 2);
        EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // A window larger than the screen stays centred and is not pushed back to the corner, so
        // its origin is negative.
        if (size == 2000) {
            EXPECT_LT(r.left, 0);
            EXPECT_LT(r.top, 0);
        }
        dialog.reset();
        EXPECT_FALSE(IsWindow(window)) << "the destructor takes a modeless dialog's window down";
    }
}

TEST(KXListCtrlTest, FirstSelectedAndNotificationsGoThroughTheListBox) {
    KHeadlessHarness harness;
    RegisterTemplate(120, 70);
    TestDialog dialog;
    HWND window = dialog.Create();
    ASSERT_TRUE(window);
    HWND list = GetDlgItem(window, kListId);
    EXPECT_EQ(dialog.list.GetCount(), 2);
    // Sent straight to the window, past the wrapper, to show that the wrapper asks the list box
    // and keeps no selection of its own.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(dialog.list.GetFirstSelected(), 1);
    // Removing "one" moves the selected "two" from index 1 to index 0, where it is found two lines
    // down. Index 5 does not exist, so that deletion reports failure.
    EXPECT_TRUE(dialog.list.DeleteString(0));
    EXPECT_FALSE(dialog.list.DeleteString(5));
    EXPECT_EQ(dialog.list.GetFirstSelected(), 0);
    EXPECT_TRUE(dialog.list.ResetContent());
    EXPECT_EQ(dialog.list.GetFirstSelected(), -1);

    // Drops whatever the steps above may have caused, so that only the messages sent below are
    // compared.
    dialog.list.heard.clear();
    // The last code, 9, has no handler. The expected list holds five entries, so it must pass
    // without calling one.
    for (int code : {LBN_SELCHANGE, LBN_DBLCLK, LBN_SELCANCEL, LBN_SETFOCUS, LBN_KILLFOCUS, 9}) {
        // Laid out as a list box notifies its parent: control id in the low word, code in the high
        // word, the control's handle in lParam.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(kListId, static_cast<WORD>(code)),
                     static_cast<LPARAM>(list.id));
    }
    EXPECT_EQ(dialog.list.heard,
              (std::vector<std::string>{"selchange", "dblclk", "selcancel", "setfocus", "killfocus"}));
}

} // namespace
