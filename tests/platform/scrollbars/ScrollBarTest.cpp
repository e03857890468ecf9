// Standard scroll bars: the client area they take, their numbers, showing and hiding with the range, and
// presses on them turned into WM_HSCROLL and WM_VSCROLL.
#include "platform/WinGdi.h"
#include "platform/winsys/WinsysFixture.h"

namespace {

// One scroll message with wParam split up: the SB_ code from the low word, the position from the
// high word. The position means something only with the thumb codes, and it has 16 bits.
struct KScrollSeen {
    UINT message;
    WORD code;
    WORD position;
};

class ScrollBarTest : public WinsysTest {
protected:
    void StartWithScript(const std::string& script) {
        KHarnessOptions options;
        options.script = script;
        Start(options);
    }
    // The time is counted from the start of the harness, not from the last call, and a time
    // already past only drains. Reaching the moment of a press is enough: the tests below see the
    // whole press, up to a release scripted for later, played out by the time Drain returns.
    void RunUntil(uint64_t ms) {
        if (harness->Backend().ElapsedMs() < ms) {
            harness->Advance(static_cast<DWORD>(ms - harness->Backend().ElapsedMs()));
        }
        Drain();
    }
    // The scroll messages seen, and which ones moved: the hook moves the bar as programs do.
    static std::vector<KScrollSeen> Scrolls() {
        std::vector<KScrollSeen> out;
        for (const KSeenMessage& m : seen) {
            if (m.message == WM_VSCROLL || m.message == WM_HSCROLL) {
                out.push_back(KScrollSeen{m.message, LOWORD(m.wParam), HIWORD(m.wParam)});
            }
        }
        return out;
    }
    static std::vector<WORD> Codes() {
        std::vector<WORD> out;
        for (const KScrollSeen& s : Scrolls()) {
            out.push_back(s.code);
        }
        return out;
    }
    // A program's handling: lines by 1, pages by the page, the thumb where it is dragged.
    static void MoveBarsAsProgramsDo() {
        // The lambda captures nothing and works out window and bar from each message, so one hook
        // serves both bars.
        hook = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
            if (message != WM_VSCROLL && message != WM_HSCROLL) {
                return false;
            }
            const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
            SCROLLINFO info;
            info.fMask = SIF_ALL;
            // The bar is asked for everything, the drag position included: nTrackPos is a full
            // int, while the message has room for 16 bits only.
            GetScrollInfo(hwnd, bar, &info);
            int pos = info.nPos;
            switch (LOWORD(wParam)) {
            case SB_LINEDOWN:
                ++pos;
                break;
            case SB_LINEUP:
                --pos;
                break;
            case SB_PAGEDOWN:
                pos += static_cast<int>(info.nPage);
                break;
            case SB_PAGEUP:
                pos -= static_cast<int>(info.nPage);
                break;
            case SB_THUMBTRACK:
                pos = info.nTrackPos;
                break;
            // SB_THUMBPOSITION and SB_ENDSCROLL land here and move nothing. After a drag the last
            // SB_THUMBTRACK has already put the bar where the button was let go.
            default:
                return true;
            }
            // The position may lie outside the range here, as when a line up is taken at the
            // minimum. SetScrollPos holds it to what the page can show.
            SetScrollPos(hwnd, bar, pos, TRUE);
            return true;
        };
    }
    // The window sits at the screen's origin and has neither caption nor border, so the screen
    // positions in the scripts are also places in the window. With bars 16 wide, a vertical bar
    // covers x from 184 to 200.
    static HWND Scrolled(DWORD bars, int min, int max, UINT page) {
        HWND hwnd = TopLevel(0, 0, 200, 200, "Test", WS_POPUP | WS_VISIBLE | bars);
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = min;
        info.nMax = max;
        info.nPage = page;
        for (int bar : {SB_HORZ, SB_VERT}) {
            // Only bars the style asks for get the numbers. Giving a range to a bar the window
            // lacks would make it appear and take client area.
            if (bars & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) {
                SetScrollInfo(hwnd, bar, &info, TRUE);
            }
        }
        return hwnd;
    }
};

TEST_F(ScrollBarTest, BarsTakeTheirWidthFromTheClientAreaAndAreDrawnBesideIt) {
    HWND both = TopLevel(0, 0, 200, 100, "Test", WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL);
    RECT client;
    GetClientRect(both, &client);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(client.right, 200 - bar);
    EXPECT_EQ(client.bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
    RECT frame{0, 0, 200, 100};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_VSCROLL, FALSE, 0);
    EXPECT_EQ(frame.right, 200) << "AdjustWindowRect leaves scroll bars out, as documented";

    // The arrow buttons' faces, the glyph, the size box; the client area stays as it was.
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // Three pixels in from the corner lies on the button's face, clear of its edge and of the
    // arrow. The next check aims at the middle of the button, where the arrow is.
    EXPECT_EQ(harness->Pixel(both, client.right + 3, 3), face);
    EXPECT_EQ(harness->Pixel(both, client.right + bar / 2 - 1, bar / 2), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(harness->Pixel(both, client.right + 3, client.bottom + 3), face) << "size box";
    EXPECT_EQ(harness->Pixel(both, client.right - 1, 3), RGB(255, 255, 255));

    // A new bar scrolls from 0 to 100.
    int min = -1, max = -1;
    ASSERT_TRUE(GetScrollRange(both, SB_VERT, &min, &max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
}

TEST_F(ScrollBarTest, ARangeWithSomethingToScrollShowsTheBarAndOneWithoutHidesIt) {
    HWND hwnd = TopLevel(0, 0, 200, 100);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &info)) << "a window made without bars has none";

    seen.clear();
    info.fMask = SIF_RANGE | SIF_PAGE;
    // Positions 0 to 199 are 200 lines, of which the page shows 100, so the bar can move from 0 to
    // 199 - 100 + 1 = 100.
    info.nMin = 0;
    info.nMax = 199;
    info.nPage = 100;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
    // Nothing is drained after SetScrollInfo, so the WM_SIZE counted here was sent from inside
    // that call.
    ASSERT_EQ(Count(WM_SIZE), 1u) << "the client area shrank at once";
    const auto size =
        std::find_if(seen.begin(), seen.end(), [](const auto& m) { return m.message == WM_SIZE; });
    EXPECT_EQ(LOWORD(size->lParam), 200 - GetSystemMetrics(SM_CXVSCROLL));

    // Showing the bar may have left something to paint. Emptying the update region first makes
    // sure that what GetUpdateRect finds below comes from hiding the bar.
    ValidateRect(hwnd, nullptr);
    seen.clear();
    // With the page still 100, the highest position is 99 - 100 + 1 = 0, the same as the lowest.
    info.nMax = 99; // the page shows all of it
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    EXPECT_FALSE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 200);
    RECT invalid;
    ASSERT_TRUE(GetUpdateRect(hwnd, &invalid, FALSE)) << "the strip the bar gave back is painted";
    EXPECT_EQ(invalid.left, 200 - GetSystemMetrics(SM_CXVSCROLL));

    // The range and page are those that have just hidden the bar; the added flag alone makes the
    // difference.
    info.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL) << "kept, disabled";

    EXPECT_TRUE(SetScrollRange(hwnd, SB_HORZ, 5, 5, TRUE));
    EXPECT_FALSE(GetWindowLongA(hwnd, GWL_STYLE) & WS_HSCROLL) << "equal ends hide the bar";
    // SB_BOTH must also take away the vertical bar, which the disabling call above had brought
    // back.
    EXPECT_TRUE(ShowScrollBar(hwnd, SB_BOTH, FALSE));
    EXPECT_FALSE(GetWindowLongA(hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_FALSE(SetScrollInfo(hwnd, SB_CTL, &info, TRUE)) << "only standard bars here";
}

// One setting of the bar and what it should become. The page is held to the length of the range,
// max - min + 1, and the position to between min and max - page + 1. A page of 50 over 0 to 9
// becomes 10, which leaves 0 as the only position.
struct KClampCase {
    const char* name;
    int min, max;
    // A page of 0 stays 0 but counts as 1 for the highest position, so 10 to 20 without a page can
    // reach 20.
    UINT page;
    int pos;
    UINT expectedPage;
    int expectedPos;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const KClampCase& c, std::ostream* out) {
    *out << c.name;
}

class ScrollClampTest : public ScrollBarTest, public ::testing::WithParamInterface<KClampCase> {};

TEST_P(ScrollClampTest, PositionStaysWhereThePageCanShow) {
    const KClampCase& c = GetParam();
    HWND hwnd = TopLevel(0, 0, 200, 100, "Test", WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = c.min;
    info.nMax = c.max;
    info.nPage = c.page;
    info.nPos = c.pos;
    // The return value is the position after it was held to the range, not the one asked for.
    EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &info, TRUE), c.expectedPos);
    SCROLLINFO out;
    out.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &out));
    EXPECT_EQ(out.nPage, c.expectedPage);
    EXPECT_EQ(out.nPos, c.expectedPos);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), c.expectedPos);
    // SetScrollPos gives back the position before the call, so this checks the old value while
    // asking for one far past the end.
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, c.max + 1000, FALSE), c.expectedPos);
    // The highest position, worked out from the page as the bar holds it. For -50 to 50 with a
    // page of 10 it is 50 - 10 + 1 = 41. The outer max covers a page as long as the range.
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), std::max(c.min, c.max - std::max<int>(1, out.nPage) + 1));
}

// The last argument names each test after its case. Such names must be unique and may hold only
// letters, digits and underscores, hence the run-together words.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollClampTest,
                         ::testing::Values(KClampCase{"Inside", 0, 199, 100, 50, 100, 50},
                                           KClampCase{"PastTheLastPage", 0, 199, 100, 150, 100, 100},
                                           KClampCase{"BelowTheMinimum", 10, 20, 0, 3, 0, 10},
                                           KClampCase{"PageLargerThanRange", 0, 9, 50, 4, 10, 0},
                                           KClampCase{"NegativeRange", -50, 50, 10, -60, 10, -50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollBarTest, AHeldArrowRepeatsUntilTheButtonGoesUpAndTheWindowSeesNoClick) {
    // Down on the down arrow at 100, up at 500: a line at once, then at 350, 400 and 450.
    StartWithScript("100 down 192 192\n"
                    "500 up 192 192\n");
    MoveBarsAsProgramsDo();
    HWND hwnd = Scrolled(WS_VSCROLL, 0, 999, 100);
    seen.clear();
    // Both script lines play within this call: the loop that follows the press moves time on to
    // the release at 500.
    RunUntil(100);
    // The next repeat would fall due at 500, together with the release, and the release wins: four
    // lines, not five.
    const std::vector<WORD> expected{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL};
    EXPECT_EQ(Codes(), expected);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 4);
    EXPECT_EQ(Count(WM_LBUTTONDOWN) + Count(WM_LBUTTONUP), 0u) << "the press belonged to the bar";
    EXPECT_FALSE(GetCapture());
}

TEST_F(ScrollBarTest, APressOnTheTrackPagesTowardsThePointerAndStopsAtTheThumb) {
    // Vertical bar of 200: arrows of 16, track 168, page 100 of 400 makes a 42-pixel thumb at the top.
    StartWithScript("100 down 192 150\n"
                    "2000 up 192 150\n");
    MoveBarsAsProgramsDo();
    HWND hwnd = Scrolled(WS_VSCROLL, 0, 399, 100);
    seen.clear();
    RunUntil(100);
    const std::vector<WORD> codes = Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    // The thumb has 168 - 42 = 126 pixels to travel over 300 positions, so each page moves it by
    // 42. Its top goes from 16 to 58, 100 and 142, and at 142 it covers the pointer at 150. The
    // button stays down until 2000, so it is the thumb that stops the paging.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), SB_PAGEDOWN), 3)
        << "the thumb reached the pointer after three pages";
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 300);
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
    // Horizontal bar of 200: track from 16 to 184, thumb of 42 at 16; 63 pixels to the right is half way.
    StartWithScript("100 down 30 192\n"
                    "110 move 60 192\n"
                    "120 move 93 200\n"
                    "130 up 93 200\n");
    MoveBarsAsProgramsDo();
    HWND hwnd = Scrolled(WS_HSCROLL, 0, 399, 100);
    seen.clear();
    RunUntil(100);
    const std::vector<KScrollSeen> scrolls = Scrolls();
    // The number of tracking messages is left open, so the checks below count from the end. This
    // guard keeps those indices inside the vector.
    ASSERT_GE(scrolls.size(), 4u);
    EXPECT_EQ(scrolls.front().message, WM_HSCROLL);
    EXPECT_EQ(scrolls[0].code, SB_THUMBTRACK);
    // The last tracking message. The pointer went from 30 to 93, and 63 of the 126 pixels of
    // travel is half of the 300 positions. Its y of 200 is already just below the window, so the
    // drag has to go on outside it.
    EXPECT_EQ(scrolls[scrolls.size() - 3].position, 150);
    EXPECT_EQ(scrolls[scrolls.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(scrolls[scrolls.size() - 2].position, 150);
    EXPECT_EQ(scrolls.back().code, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), 150);
}

TEST_F(ScrollBarTest, DisabledArrowsAndBarsTakeNoPress) {
    StartWithScript("100 click 192 192\n"
                    "200 click 192 8\n");
    MoveBarsAsProgramsDo();
    HWND hwnd = Scrolled(WS_VSCROLL, 0, 999, 100);
    // Only the down arrow is disabled, and the first click lands on it.
    EXPECT_TRUE(EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_DOWN));
    seen.clear();
    RunUntil(100);
    EXPECT_TRUE(Codes().empty());
    EnableScrollBar(hwnd, SB_VERT, ESB_ENABLE_BOTH);
    // Starting above the minimum lets one line up show in the position, from 5 to 4; at 0 it would
    // be held at 0.
    SetScrollPos(hwnd, SB_VERT, 5, TRUE);
    RunUntil(200);
    EXPECT_EQ(Codes(), (std::vector<WORD>{SB_LINEUP, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 4);
}

TEST_F(ScrollBarTest, AReleaseThatReachedNoWindowStillEndsThePress) {
    // The release comes outside every window before the press has taken the capture.
    StartWithScript("100 down 192 192\n"
                    "100 up 900 900\n");
    MoveBarsAsProgramsDo();
    HWND hwnd = Scrolled(WS_VSCROLL, 0, 999, 100);
    seen.clear();
    RunUntil(100);
    // The first line is sent as soon as the button goes down, so it comes even though the release
    // has the same time. The end must follow without any repeat.
    EXPECT_EQ(Codes(), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_FALSE(GetCapture());
    (void)hwnd;
}

TEST_F(ScrollBarTest, AQuitDuringAPressEndsItAndStaysPending) {
    StartWithScript("100 down 192 192\n"
                    "500 up 192 192\n");
    HWND hwnd = Scrolled(WS_VSCROLL, 0, 999, 100);
    // The quit is posted from inside the press, while the bar's own loop is taking the messages.
    // That loop has to stop long before the release at 500.
    hook = [](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_VSCROLL) {
            PostQuitMessage(3);
        }
        return false;
    };
    // Time is moved by hand instead of with RunUntil, because the messages Drain returns are
    // needed below.
    harness->Advance(100);
    std::vector<MSG> taken = Drain();
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().message, WM_QUIT) << "the loop ended and posted the quit again";
    EXPECT_FALSE(GetCapture());
    (void)hwnd;
}

} // namespace
