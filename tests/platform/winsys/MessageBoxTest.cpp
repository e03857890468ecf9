/*
 * Opens modal message boxes in the harness and checks their answer and the state they leave
 * behind. MessageBoxA runs its own message loop and returns only at the end, so a test prepares
 * timers, posted messages, a quit or the hook beforehand and observes the inside through the hook
 * and the log. Whether the box ends by an answer, a quit or an exception, its owner has to be
 * enabled again.
 */
#include "WinsysFixture.h"

#include <stdexcept>

namespace {

class MessageBoxTest : public WinsysTest {
protected:
    void StartWithScript(const std::string& script) {
        KHarnessOptions options;
        options.script = script;
        Start(options);
    }
};

TEST_F(MessageBoxTest, AnsweredFromTheScriptWhileTimersGoOn) {
    StartWithScript("500 answer NO\n");
    HWND owner = TopLevel(0, 0, 100, 100);
    SetTimer(owner, 1, 100, nullptr);
    bool ownerDisabledInside = false;
    // Runs for messages dispatched by the box's own loop; returning false leaves them to their
    // usual handling.
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_TIMER) {
            ownerDisabledInside = !IsWindowEnabled(hwnd);
        }
        return false;
    };
    EXPECT_EQ(MessageBoxA(owner, "Save?", "QRV", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_TRUE(ownerDisabledInside);
    // Ticks fall due at 100, 200, 300 and 400 ms before the answer at 500, so four is the least to
    // expect.
    EXPECT_GE(Count(WM_TIMER), 4u);
    EXPECT_TRUE(IsWindowEnabled(owner));
    auto lines = harness->LogLinesOf("message_box");
    ASSERT_EQ(lines.size(), 1u);
    // The answer is logged as a number: 7 is IDNO.
    EXPECT_NE(lines[0].find("\"text\":\"Save?\",\"caption\":\"QRV\",\"icon\":\"question\",\"answer\":7"),
              std::string::npos)
        << lines[0];
}

TEST_F(MessageBoxTest, WithoutAnAnswerComingTheDefaultButtonIsTaken) {
    EXPECT_EQ(MessageBoxA(HWND(), "x", nullptr, MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(HWND(), "x", nullptr, MB_OK), IDOK);
    StartWithScript("0 answer YES\n");
    EXPECT_EQ(MessageBoxA(HWND(), "x", nullptr, MB_OKCANCEL), IDOK)
        << "a button the box lacks takes the default";
}

TEST_F(MessageBoxTest, QuitTakenInsideIsPostedAgain) {
    StartWithScript("1000 answer OK\n");
    HWND owner = TopLevel(0, 0, 100, 100);
    PostQuitMessage(9);
    // The pending quit ends the box with 0 long before the scripted answer at 1000 ms. Putting it
    // back lets the outer loop receive it with its code 9.
    EXPECT_EQ(MessageBoxA(owner, "bye", "QRV", MB_OK), 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, HWND(), 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(MessageBoxTest, ExceptionFromAProcedureInsideLeavesTheOwnerEnabled) {
    StartWithScript("1000 answer OK\n");
    HWND owner = TopLevel(0, 0, 100, 100);
    HWND thrower = TopLevel(0, 0, 10, 10, "Test", WS_POPUP);
    // Posted before the box opens, so it is the box's loop that dispatches it and the exception
    // has to unwind through MessageBoxA.
    PostMessageA(thrower, WM_APP, 0, 0);
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (hwnd == thrower && message == WM_APP) {
            throw std::runtime_error("from the procedure");
        }
        return false;
    };
    EXPECT_THROW(MessageBoxA(owner, "text", "caption", MB_OK), std::runtime_error);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(harness->LogLinesOf("message_box").size(), 1u);
    hook = nullptr;
    // The queue still works after the exception went through it.
    PostMessageA(owner, WM_USER, 0, 0);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, HWND(), WM_USER, WM_USER), TRUE);
}

} // namespace
