/*
 * Plays scripted mouse, wheel and key input into the window system and checks which window the
 * resulting messages reach and what their wParam and lParam carry. A test with input starts the
 * harness with a script of timed commands, then creates its windows, then steps the clock with
 * RunUntil, which returns the messages dispatched on the way. Mouse commands give screen points,
 * so the window layout decides their targets. Times passed to RunUntil within one test have to
 * rise, because a call plays only what the earlier ones left.
 */
#include "WinsysFixture.h"

namespace {

class InputTest : public WinsysTest {
protected:
    // Tests call this before they create windows, so that the windows live in the harness that
    // plays the script.
    void StartWithScript(const std::string& script) {
        KHarnessOptions options;
        options.script = script;
        Start(options);
    }
    // Runs the script's commands due by `ms` and dispatches what they give.
    std::vector<MSG> RunUntil(uint64_t ms) {
        // Both times are unsigned, so without this check a moment already passed would wrap into a
        // huge step. With 100 ms elapsed, RunUntil(200) advances by 100, and a second
        // RunUntil(200) only drains.
        if (harness->Backend().ElapsedMs() < ms) {
            harness->Advance(static_cast<DWORD>(ms - harness->Backend().ElapsedMs()));
        }
        return Drain();
    }
    // Keeps messages in the inclusive range first..last, in order. It relies on related messages
    // having neighbouring numbers, as WM_LBUTTONDOWN, WM_LBUTTONUP and WM_LBUTTONDBLCLK do. Mouse
    // moves are dropped even when the range covers them.
    static std::vector<MSG> Only(const std::vector<MSG>& all, UINT first, UINT last) {
        std::vector<MSG> out;
        for (const MSG& m : all) {
            if (m.message >= first && m.message <= last && m.message != WM_MOUSEMOVE) {
                out.push_back(m);
            }
        }
        return out;
    }
};

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
    // Point (20, 20) lies in the window at x 0..100 and (220, 20) in the one at x 200..300, so the
    // same command is tried on both classes.
    StartWithScript("100 dblclick 20 20\n"
                    "200 dblclick 220 20\n"
                    "1000 click 20 20\n"
                    "1700 click 20 20\n"
                    "1800 click 23 20\n");
    HWND plain = TopLevel(200, 0, 100, 100);
    HWND wants = TopLevel(0, 0, 100, 100, "TestDbl");
    auto kinds = [](const std::vector<MSG>& all) {
        std::vector<UINT> out;
        for (const MSG& m : Only(all, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK)) {
            out.push_back(m.message);
        }
        return out;
    };
    auto first = RunUntil(100);
    // For the class that asks for it, the second press is replaced by WM_LBUTTONDBLCLK, while its
    // release stays an ordinary WM_LBUTTONUP.
    EXPECT_EQ(kinds(first),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    EXPECT_EQ(Only(first, WM_LBUTTONDOWN, WM_LBUTTONDOWN).front().hwnd, wants);
    EXPECT_EQ(kinds(RunUntil(200)),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    (void)plain;
    // Clicks 700 ms apart, then one 100 ms later but 3 pixels away: neither pair is a double-click.
    const std::vector<UINT> single{WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(kinds(RunUntil(1000)), single);
    EXPECT_EQ(kinds(RunUntil(1700)), single);
    EXPECT_EQ(kinds(RunUntil(1800)), single);
}

TEST_F(InputTest, MouseGoesToCaptureElseToTheEnabledWindowUnderIt) {
    StartWithScript("10 click 15 15\n"
                    "20 click 150 150\n"
                    "30 click 15 15\n"
                    "40 click 60 60\n");
    HWND top = TopLevel(0, 0, 100, 100);
    HWND child = Child(top, 10, 10, 20, 20);
    // This window covers 120..220 both ways, so the click at (150, 150) lands on it while it is
    // disabled.
    HWND other = TopLevel(120, 120, 100, 100, "Test", WS_POPUP | WS_VISIBLE | WS_DISABLED);

    auto downs = RunUntil(10);
    auto clicks = Only(downs, WM_LBUTTONDOWN, WM_LBUTTONDOWN);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].hwnd, child);
    // The child starts at x = 10, so screen x 15 becomes client x 5.
    EXPECT_EQ(GET_X_LPARAM(clicks[0].lParam), 5);
    EXPECT_EQ(clicks[0].wParam, MK_LBUTTON);

    EXPECT_TRUE(Only(RunUntil(20), WM_LBUTTONDOWN, WM_LBUTTONUP).empty()) << "a disabled window gets nothing";

    EnableWindow(child, FALSE);
    clicks = Only(RunUntil(30), WM_LBUTTONDOWN, WM_LBUTTONDOWN);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].hwnd, top) << "a disabled child passes the click to its parent";

    SetCapture(other);
    // The point (60, 60) lies over top, yet capture wins over both the position and the disabled
    // state of the capturing window.
    clicks = Only(RunUntil(40), WM_LBUTTONDOWN, WM_LBUTTONDOWN);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].hwnd, other);
    // GET_X_LPARAM sign-extends the low word and gives -60; LOWORD would read the same bits as
    // 65476.
    EXPECT_EQ(GET_X_LPARAM(clicks[0].lParam), 60 - 120) << "captured coordinates may lie outside";
    // Emptied so that only the message caused by releasing the capture is compared.
    seen.clear();
    ReleaseCapture();
    EXPECT_EQ(MessagesTo(other), (std::vector<UINT>{WM_CAPTURECHANGED}));
    EXPECT_FALSE(GetCapture());
}

TEST_F(InputTest, KeysGoToTheFocusWindowWithTheirBitsAndCharacters) {
    // Commands with the same time run in the order written, so SHIFT is held while A is struck and
    // the character comes out as a capital.
    StartWithScript("10 keydown SHIFT\n"
                    "10 key A\n"
                    "10 keyup SHIFT\n"
                    "20 key LEFT\n"
                    "30 type h\xe9\n"
                    "40 keydown B\n"
                    "40 keydown B\n");
    HWND top = TopLevel(0, 0, 100, 100);
    HWND edit = Child(top, 0, 0, 10, 10);
    SetFocus(edit);
    auto first = RunUntil(10);
    // The range also takes in WM_KEYUP, which lies between WM_KEYDOWN and WM_CHAR.
    std::vector<MSG> keys = Only(first, WM_KEYDOWN, WM_CHAR);
    ASSERT_EQ(keys.size(), 5u); // shift down, A down, 'A', A up, shift up
    EXPECT_EQ(keys[1].hwnd, edit);
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ((keys[1].lParam >> 16) & 0xFF, 0x1E) << "scan code";
    EXPECT_EQ(keys[2].message, WM_CHAR);
    EXPECT_EQ(keys[2].wParam, static_cast<WPARAM>('A'));
    // Bit 30 tells that the key was down before and bit 31 that it is being released. The cast to
    // DWORD keeps sign extension in a 64-bit LPARAM out of the comparison.
    EXPECT_EQ(static_cast<DWORD>(keys[3].lParam) & 0xC0000000u, 0xC0000000u)
        << "up: previous state and transition";

    std::vector<MSG> arrows = Only(RunUntil(20), WM_KEYDOWN, WM_KEYUP);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_TRUE(static_cast<DWORD>(arrows[0].lParam) & (1u << 24)) << "extended key";

    std::vector<MSG> typed = Only(RunUntil(30), WM_CHAR, WM_CHAR);
    ASSERT_EQ(typed.size(), 2u);
    // A character above 0x7F must not be sign-extended on its way into wParam, or it would arrive
    // with its upper bits set.
    EXPECT_EQ(typed[1].wParam, 0xE9u) << "code page 1252";

    std::vector<MSG> repeat = Only(RunUntil(40), WM_KEYDOWN, WM_KEYDOWN);
    ASSERT_EQ(repeat.size(), 2u);
    EXPECT_FALSE(static_cast<DWORD>(repeat[0].lParam) & (1u << 30));
    EXPECT_TRUE(static_cast<DWORD>(repeat[1].lParam) & (1u << 30)) << "a repeat had the key down";
    // The script never releases B, so its high bit is still set, while SHIFT went up at 10 ms.
    EXPECT_TRUE(GetAsyncKeyState('B') & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(InputTest, FocusMovesWithKillAndSetFocusAndLeavesDisabledWindows) {
    HWND top = TopLevel(0, 0, 100, 100);
    HWND a = Child(top, 0, 0, 10, 10);
    HWND b = Child(top, 20, 0, 10, 10);
    EXPECT_EQ(GetFocus(), top) << "a shown window is activated and takes the focus";
    SetFocus(a);
    // Drops the messages of activation and of the first SetFocus, so exactly the kill and set pair
    // remains.
    seen.clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, a);
    EXPECT_EQ(seen[0].message, WM_KILLFOCUS);
    EXPECT_EQ(seen[1].hwnd, b);
    EXPECT_EQ(seen[1].message, WM_SETFOCUS);
    // The focus is on b, which is not disabled itself; a disabled ancestor is enough to take the
    // focus away and to refuse it afterwards.
    EnableWindow(top, FALSE);
    EXPECT_FALSE(GetFocus()) << "disabling takes the focus from inside";
    EXPECT_FALSE(SetFocus(b));
}

TEST_F(InputTest, WheelGoesToTheFocusWindowInNotches) {
    // A notch is WHEEL_DELTA, 120, so -240 is two notches towards the user, delivered in one
    // message with a signed high word.
    StartWithScript("10 wheel 50 60 -240\n");
    HWND top = TopLevel(0, 0, 100, 100);
    auto wheel = Only(RunUntil(10), WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(wheel[0].hwnd, top);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -240);
    EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), 50) << "screen coordinates";
}

TEST_F(InputTest, MouseMovesAreCoalesced) {
    // All three moves are due before a message is fetched, so only the last position, x = 3, is
    // reported.
    StartWithScript("10 move 1 1\n10 move 2 2\n10 move 3 3\n");
    HWND top = TopLevel(0, 0, 100, 100);
    std::vector<MSG> moves;
    // Filtered by hand because Only() throws mouse moves away.
    for (const MSG& m : RunUntil(10)) {
        if (m.message == WM_MOUSEMOVE) {
            moves.push_back(m);
        }
    }
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, top);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 3);
}

} // namespace
