// Automatic radio buttons in a dialog (Tab lands on the checked one, the arrows move and check, a click
// unchecks the rest of the group) and the "Print" dialog built on them.
#include "DialogsFixture.h"
#include "platform/WinPrint.h"

#include <filesystem>

namespace {

// The ids are consecutive because CheckRadioButton and the loop in RadioProc both walk the range
// from first to last.
constexpr int kFirst = 201, kSecond = 202, kThird = 203;

// The order of the items sets the keyboard behaviour. The edit comes first and takes the initial
// focus, WS_GROUP on "One" opens the radio group, and WS_GROUP on "OK" closes it. Without that
// second flag the arrows could run on to the OK button.
KDialogTemplate RadioDialog() {
    KDialogTemplate dialog;
    dialog.caption = "Choose";
    dialog.style |= DS_CENTER;
    dialog.cx = 160;
    dialog.cy = 80;
    constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
    dialog.items = {
        {WC_EDIT, "", 100, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 8, 8, 100, 12},
        {WC_BUTTON, "One", kFirst, kRadio | WS_GROUP | WS_TABSTOP, 0, 8, 24, 60, 10},
        {WC_BUTTON, "Two", kSecond, kRadio, 0, 8, 36, 60, 10},
        {WC_BUTTON, "Three", kThird, kRadio, 0, 8, 48, 60, 10},
        {WC_BUTTON, "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 60, 50,
         14},
    };
    return dialog;
}

// The radio button checked when OK was pressed, 0 for none or more than one.
int g_checked = 0;

// Checks "Two" at the start and, on OK, counts the checked buttons before ending the dialog. Two
// buttons checked at once therefore give 0, which matches no expected id, instead of passing as
// the last one found.
INT_PTR CALLBACK RadioProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        CheckRadioButton(dialog, kFirst, kThird, kSecond);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        int checked = 0, count = 0;
        for (int id = kFirst; id <= kThird; ++id)
            if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
                checked = id, ++count;
        g_checked = count == 1 ? checked : 0;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogsTest, RadioButtonsFollowTabArrowsAndClicks) {
    // Each case starts from "Two". Down twice goes to "Three" and wraps to "One"; Left twice goes
    // to "One" and wraps to "Three", and Right then wraps forward to "One".
    const struct {
        const char* script;
        int checked;
    } cases[] = {
        {"10 key RETURN\n", kSecond},
        // Tab from the edit lands on the checked button of the group; Down checks the next one.
        {"10 key TAB\n20 key DOWN\n30 key RETURN\n", kThird},
        {"10 key TAB\n20 key UP\n30 key RETURN\n", kFirst},
        // The arrows wrap round within the group and never leave it for OK.
        {"10 key TAB\n20 key DOWN\n30 key DOWN\n40 key RETURN\n", kFirst},
        {"10 key TAB\n20 key LEFT\n30 key LEFT\n40 key RIGHT\n50 key RETURN\n", kFirst},
        // Space on the focused radio button checks it.
        {"10 key TAB\n20 key SPACE\n30 key RETURN\n", kSecond},
    };
    for (const auto& c : cases) {
        StartWithScript(std::string(c.script) + "5000 end\n");
        // RadioProc never stores -1, so a dialog that closes without handling OK can't pass on the
        // result of the case before it.
        g_checked = -1;
        const KDialogTemplate dialog = RadioDialog();
        EXPECT_EQ(DialogBoxIndirectParamA(HINSTANCE(), &dialog, HWND(), &RadioProc, 0), IDOK) << c.script;
        EXPECT_EQ(g_checked, c.checked) << c.script;
    }
}

TEST_F(DialogsTest, AClickOnARadioButtonUnchecksTheOthersOfItsGroup) {
    StartWithScript("5000 end\n");
    const KDialogTemplate radios = RadioDialog();
    // A modeless dialog returns at once with WM_INITDIALOG already handled, so "Two" is checked
    // before the click and the click has something to uncheck.
    HWND dialog = CreateDialogIndirectParamA(HINSTANCE(), &radios, HWND(), &RadioProc, 0);
    ASSERT_TRUE(dialog);
    SendMessageA(GetDlgItem(dialog, kFirst), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kFirst), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kSecond), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kThird), BST_UNCHECKED);
    // Going forward from the last button wraps to the first of the group. OK has a group to
    // itself, so its next item is OK again.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, kThird), FALSE), GetDlgItem(dialog, kFirst));
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, IDOK), FALSE), GetDlgItem(dialog, IDOK))
        << "alone in its group";
    // EndDialog is for modal dialogs; a modeless one is taken down with DestroyWindow.
    DestroyWindow(dialog);
}

// Runs PrintDlgA against a known default printer that writes PNG files into a temporary folder.
// The printer is set in the constructor and withdrawn in the destructor, so it is in place for the
// whole of SetUp, the test and TearDown, and does not leak into other tests.
class PrintDialogTest : public DialogsTest {
protected:
    PrintDialogTest() {
        m_folder = std::filesystem::path(::testing::TempDir()) / "qrv_print_dialog";
        KPrinterSpec spec;
        spec.kind = KPrinterSpec::Kind::Png;
        spec.target = m_folder.string();
        spec.dpiX = spec.dpiY = 150; // tells this printer's DCs apart
        SetDefaultPrinterForTesting(spec);
    }
    ~PrintDialogTest() override { SetDefaultPrinterForTesting(std::nullopt); }

    // PrintDlgA's answer and the flags it leaves.
    std::pair<BOOL, DWORD> Ask(DWORD flags) {
        PRINTDLGA record;
        record.Flags = flags;
        const BOOL answer = PrintDlgA(&record);
        // Only a positive answer is expected to carry a device context. It belongs to the caller,
        // so it is checked and deleted here.
        if (answer) {
            EXPECT_TRUE(record.hDC);
            EXPECT_EQ(GetDeviceCaps(record.hDC, TECHNOLOGY), DT_RASPRINTER);
            EXPECT_EQ(GetDeviceCaps(record.hDC, LOGPIXELSX), 150) << "the default printer, listed first";
            DeleteDC(record.hDC);
        }
        // The flags are read from the record after the call, because that is where the user's
        // choice between selection and everything comes back.
        return {answer, record.Flags};
    }
    std::filesystem::path m_folder;
};

TEST_F(PrintDialogTest, PrintKeepsTheSelectionOrTakesAllAndCancelPrintsNothing) {
    // Where PD_SELECTION is passed, that choice is preset: pressing Print at once keeps it, and
    // moving Down within the group first clears it. PD_NOSELECTION cases never come back with it.
    const struct {
        DWORD flags;
        const char* script;
        BOOL answer;
        bool selectionKept;
    } cases[] = {
        // Without a script line left, the default button (Print) is taken.
        {PD_SELECTION | PD_RETURNDC, "", TRUE, true},
        {PD_SELECTION | PD_RETURNDC, "10 key TAB\n20 key DOWN\n30 key RETURN\n", TRUE, false},
        {PD_SELECTION | PD_RETURNDC, "10 key ESCAPE\n", FALSE, true},
        {PD_NOSELECTION | PD_RETURNDC, "10 answer OK\n", TRUE, false},
        {PD_NOSELECTION | PD_RETURNDC, "10 answer CANCEL\n", FALSE, false},
    };
    for (const auto& c : cases) {
        StartWithScript(c.script);
        const auto [answer, flags] = Ask(c.flags);
        EXPECT_EQ(answer, c.answer) << c.script;
        // After a cancel the flags are not compared, so selectionKept has no effect in those rows.
        if (answer) {
            EXPECT_EQ((flags & PD_SELECTION) != 0, c.selectionKept) << c.script;
        }
        const std::vector<std::string> opened = harness->LogLinesOf("dialog_open");
        // This has to be an assertion that stops the test, since the next line reads the first
        // entry.
        ASSERT_EQ(opened.size(), 1u) << c.script;
        EXPECT_NE(opened[0].find("\"Print\""), std::string::npos) << opened[0];
        bool selectionOffered = false;
        // The logged controls show whether a "Selection" button was put in the dialog at all,
        // which is separate from whether it was chosen.
        for (const std::string& control : harness->LogLinesOf("dialog_control"))
            selectionOffered |= control.find("\"Selection\"") != std::string::npos;
        EXPECT_EQ(selectionOffered, (c.flags & PD_SELECTION) != 0) << c.script;
    }
}

TEST_F(PrintDialogTest, TheDefaultPrinterWithoutADialog) {
    StartWithScript("");
    // Ask still expects a 150 dpi device context here, although PD_RETURNDC is not passed.
    const auto [answer, flags] = Ask(PD_RETURNDEFAULT);
    EXPECT_TRUE(answer);
    EXPECT_TRUE(harness->LogLinesOf("dialog_open").empty());
}

} // namespace
