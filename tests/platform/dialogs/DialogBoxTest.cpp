/*
 * Runs modal dialogs and message boxes on the headless clock and checks how they end: the result,
 * the typed text, the owner's state and the log lines. A script, where there is one, has to be
 * started before the dialog, since Run and MessageBoxA return only when an answer, a key, a click
 * or the default has ended it. Meanwhile the hook sees the messages that reach the test's windows,
 * which is how a test looks inside a dialog that is still open. The layout tests create the same
 * template without a modal loop, measure it and destroy it themselves.
 */
#include "DialogsFixture.h"
#include "platform/WinGdi.h"

#include <stdexcept>

namespace {

TEST_F(DialogsTest, AnswerTypesIntoTheEditAndPressesTheButtonWhileTimersGoOn) {
    StartWithScript("500 answer OK hello there\n");
    HWND owner = TopLevel(0, 0, 100, 100);
    SetTimer(owner, 1, 100, nullptr);
    bool ownerDisabledInside = false;
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        // The timer belongs to the owner, so a tick arriving here shows that the dialog's own loop
        // still serves other windows, while the owner is disabled for input.
        if (message == WM_TIMER) {
            ownerDisabledInside = !IsWindowEnabled(hwnd) && OpenDialogs().size() == 1;
        }
        return false;
    };
    EXPECT_EQ(Run(EditDialog(), owner), IDOK);
    EXPECT_EQ(typed, "hello there");
    EXPECT_TRUE(ownerDisabledInside);
    // Ticks at 100, 200, 300 and 400 ms come before the answer at 500; the one due at 500 itself
    // is not relied on.
    EXPECT_GE(Count(WM_TIMER), 4u);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(OpenDialogs().empty());
}

TEST_F(DialogsTest, QuitEndsTheDialogAsCancelledAndIsPostedAgain) {
    StartWithScript("1000 answer OK\n");
    HWND owner = TopLevel(0, 0, 100, 100);
    // Posted before the dialog opens, so the dialog's loop meets it long before the answer at 1000
    // ms. It must end the dialog and then post the quit again with its code 7, or the program's
    // outer loop would never see it.
    PostQuitMessage(7);
    EXPECT_EQ(Run(EditDialog(), owner), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(OpenDialogs().empty());
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, HWND(), 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(DialogsTest, ExceptionFromAProcedureInsideLeavesTheOwnerEnabledAndTheDialogGone) {
    StartWithScript("1000 answer OK\n");
    HWND owner = TopLevel(0, 0, 100, 100);
    HWND thrower = TopLevel(0, 0, 10, 10, "Test", WS_POPUP);
    // Waits in the queue until the dialog's loop dispatches it, so the exception passes through
    // the running dialog on its way out to the test.
    PostMessageA(thrower, WM_APP, 0, 0);
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (hwnd == thrower && message == WM_APP) {
            throw std::runtime_error("from the procedure");
        }
        return false;
    };
    EXPECT_THROW(Run(EditDialog(), owner), std::runtime_error);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(OpenDialogs().empty());
    // The end is logged once even when the dialog is left by an exception.
    EXPECT_EQ(harness->LogLinesOf("dialog_end").size(), 1u);
}

TEST_F(DialogsTest, KeyboardTypesMovesTheFocusAndPresses) {
    const struct {
        const char* script;
        INT_PTR result;
        const char* typed;
    } cases[] = {
        {"10 type abc\n20 key RETURN\n", IDOK, "abc"},
        {"10 type abc\n20 key ESCAPE\n", IDCANCEL, ""},
        // Tab from the edit to OK, then to Cancel: Enter presses the focused button.
        {"10 key TAB\n20 key TAB\n30 key RETURN\n", IDCANCEL, ""},
        {"10 key TAB\n20 key RETURN\n", IDOK, ""},
        // Shift+Tab from the edit wraps round to Cancel.
        {"10 keydown SHIFT\n20 key TAB\n30 keyup SHIFT\n40 key RETURN\n", IDCANCEL, ""},
        // Space presses the focused button too.
        {"10 type x\n20 key TAB\n30 key SPACE\n", IDOK, "x"},
    };
    for (const auto& c : cases) {
        // The late end line keeps the script running after the last key. Once a script is over, a
        // dialog takes its default button, which could hide a key that did nothing. Cancelled
        // cases expect no text even after typing, because only OK reads the edit field.
        StartWithScript(std::string(c.script) + "5000 end\n");
        EXPECT_EQ(Run(EditDialog()), c.result) << c.script;
        EXPECT_EQ(typed, c.typed) << c.script;
    }
}

TEST_F(DialogsTest, ClickOnAButtonPressesIt) {
    StartWithScript("5000 end\n");
    const KDialogTemplate edit = EditDialog();
    HWND dialog = CreateDialogIndirectParamA(HINSTANCE(), &edit, HWND(), &EndingProc, 0);
    ASSERT_TRUE(dialog);
    ShowWindow(dialog, SW_SHOW);
    RECT cancel;
    // A first, modeless copy of the dialog shows where Cancel lies on the screen. The template is
    // centred, so the dialog opened under the second script lies in the same place and the click
    // on the button's middle hits it.
    GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
    DestroyWindow(dialog);
    StartWithScript("100 click " + std::to_string((cancel.left + cancel.right) / 2) + " " +
                    std::to_string((cancel.top + cancel.bottom) / 2) + "\n5000 end\n");
    EXPECT_EQ(Run(EditDialog()), IDCANCEL);
}

TEST_F(DialogsTest, WithoutAScriptTheDefaultButtonIsTaken) {
    EXPECT_EQ(Run(EditDialog()), IDOK);
    // The dialog has only OK and Cancel, so the answer cannot be given: the default is taken and
    // exactly one error is logged.
    StartWithScript("0 answer YES\n");
    EXPECT_EQ(Run(EditDialog()), IDOK) << "a button the dialog lacks takes the default";
    auto errors = harness->LogLinesOf("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("does not have"), std::string::npos);
}

TEST_F(DialogsTest, DialogWaitsWhileTheScriptGoesOnAndTakesTheDefaultWhenItIsOver) {
    StartWithScript("3000 move 1 1\n");
    HWND owner = TopLevel(0, 0, 100, 100);
    SetTimer(owner, 1, 100, nullptr);
    EXPECT_EQ(Run(EditDialog(), owner), IDOK);
    // Opening the dialog is not enough to get the default: it has to wait for the script's last
    // line, at 3000 ms.
    EXPECT_GE(harness->Now(), 3000u);
}

TEST_F(DialogsTest, LogShowsTheControlsWithPasswordsMasked) {
    StartWithScript("0 answer OK topsecret\n");
    EXPECT_EQ(Run(EditDialog(ES_PASSWORD | ES_AUTOHSCROLL)), IDOK);
    EXPECT_EQ(typed, "topsecret");
    // The program gets the real text, but no log line of any kind may contain it, not just the
    // lines about the dialog.
    for (const std::string& line : harness->LogLines()) {
        EXPECT_EQ(line.find("topsecret"), std::string::npos) << line;
    }
    auto open = harness->LogLinesOf("dialog_open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(open[0].find("\"caption\":\"Ask\""), std::string::npos);
    auto controls = harness->LogLinesOf("dialog_control");
    // The controls are logged in template order: label, edit field, OK, Cancel. Index 1 below is
    // therefore the password field.
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_NE(controls[0].find("\"text\":\"Enter text\""), std::string::npos) << controls[0];
    EXPECT_NE(controls[1].find("\"text\":{\"masked\":true}"), std::string::npos) << controls[1];
    auto end = harness->LogLinesOf("dialog_end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NE(end[0].find("\"result\":1,\"edit\":{\"masked\":true}"), std::string::npos) << end[0];
}

TEST_F(DialogsTest, CentredDialogIsSizedInDialogUnitsOfItsFont) {
    const KDialogTemplate edit = EditDialog();
    HWND dialog = CreateDialogIndirectParamA(HINSTANCE(), &edit, HWND(), &EndingProc, 0);
    ASSERT_TRUE(dialog);
    // The same 160 x 60 as the template's size. The mapped rectangle has to equal the client area,
    // not the window, since a template's size leaves out the frame and caption.
    RECT units{0, 0, 160, 60};
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    RECT client, frame;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &frame);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    // The 8-point dialog font is 6 to 8 pixels wide on average and 13 to 16 high.
    EXPECT_GE(units.right, 160 * 5 / 4);
    EXPECT_LE(units.right, 160 * 8 / 4);
    // Both halves are rounded down separately, as in the expected position; halving the difference
    // instead can be one pixel off when a size is odd.
    EXPECT_EQ(frame.left, GetSystemMetrics(SM_CXSCREEN) / 2 - (frame.right - frame.left) / 2);
    EXPECT_EQ(frame.top, GetSystemMetrics(SM_CYSCREEN) / 2 - (frame.bottom - frame.top) / 2);
    DestroyWindow(dialog);
}

// MS Sans Serif 8 points at 96 dpi: a 13-pixel cell, dialog base units 6 x 13, so a standard 50 x 14
// push button is 75 x 23 pixels.
TEST_F(DialogsTest, TheDialogFontGivesTheWindowsBaseUnits) {
    const KDialogTemplate edit = EditDialog();
    HWND dialog = CreateDialogIndirectParamA(HINSTANCE(), &edit, HWND(), &EndingProc, 0);
    ASSERT_TRUE(dialog);
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height, so 4 x 8 maps to exactly one base unit.
    RECT units{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    EXPECT_EQ(units.right, 6);
    EXPECT_EQ(units.bottom, 13);
    RECT ok;
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    // 50 * 6 / 4 = 75. The height is 14 * 13 / 8 = 22.75, which must be rounded to 23 and not cut
    // to 22.
    EXPECT_EQ(ok.right - ok.left, 75);
    EXPECT_EQ(ok.bottom - ok.top, 23);
    const HFONT font(static_cast<uint32_t>(SendMessageA(GetDlgItem(dialog, IDOK), WM_GETFONT, 0, 0)));
    ASSERT_TRUE(font);
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    // The old font goes back before the DC is released, so the dialog's font is no longer selected
    // in it.
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmDescent, 2);
    DestroyWindow(dialog);
}

TEST_F(DialogsTest, MessageBoxIsADialogWindowWithItsTextAndButtons) {
    StartWithScript("500 answer NO\n");
    std::vector<std::string> texts;
    HWND owner = TopLevel(0, 0, 100, 100);
    SetTimer(owner, 1, 100, nullptr);
    hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        // Collects once, on the first tick that finds the box open; later ticks see that texts is
        // filled and leave it alone.
        if (message == WM_TIMER && texts.empty() && OpenDialogs().size() == 1) {
            HWND box = OpenDialogs()[0];
            char text[64] = {};
            GetWindowTextA(box, text, sizeof text);
            texts.push_back(text);
            // Walks the children from the first through their siblings, so the expected list also
            // fixes the order of the controls.
            for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                GetWindowTextA(c, text, sizeof text);
                texts.push_back(text);
            }
            // MB_DEFBUTTON2 makes the second button, No, the default, and it must hold the focus
            // from the start.
            texts.push_back(GetFocus() == GetDlgItem(box, IDNO) ? "focus on No" : "focus elsewhere");
        }
        return false;
    };
    EXPECT_EQ(MessageBoxA(owner, "Save?", "QRV", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(texts, (std::vector<std::string>{"QRV", "", "Save?", "Yes", "No", "focus on No"}));
    EXPECT_TRUE(harness->LogLinesOf("dialog_open").empty()) << "a message box logs its own line";
}

TEST_F(DialogsTest, MessageBoxEscapeGivesCancelOrTheLoneOk) {
    const struct {
        UINT type;
        // Escape is not the default button: with three buttons and No as the default it still
        // gives Cancel. A box with OK alone has no Cancel, so it gives OK.
        int answer;
    } cases[] = {{MB_OKCANCEL, IDCANCEL}, {MB_OK, IDOK}, {MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL}};
    for (const auto& c : cases) {
        StartWithScript("100 key ESCAPE\n5000 end\n");
        EXPECT_EQ(MessageBoxA(HWND(), "x", "y", c.type), c.answer) << c.type;
    }
}

} // namespace
