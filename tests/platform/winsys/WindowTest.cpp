/*
 * Checks the life of windows from creation to destruction, along with their sizes, frame metrics,
 * coordinates, update areas, classes and the cursor count. Most checks compare what a call returns
 * with the messages that the fixture's window procedure recorded in seen, which a test clears just
 * before the call of interest. A hook can watch a message or answer it in the procedure's place.
 * No loop runs for the sent messages: creating, sizing and destroying deliver them before the call
 * returns.
 */
#include "WinsysFixture.h"

#include "platform/WinGdi.h"

namespace {

class WindowTest : public WinsysTest {};

TEST_F(WindowTest, CreationSendsCreateMessagesAndMinusOneFailsIt) {
    seen.clear();
    HWND w = TopLevel(5, 6, 70, 80, "Test", WS_POPUP);
    ASSERT_TRUE(w);
    std::vector<UINT> expected{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(MessagesTo(w), expected);
    // seen[2] is the WM_SIZE. It carries the client size, which equals the window size here
    // because a bare popup has no frame.
    EXPECT_EQ(LOWORD(seen[2].lParam), 70);
    EXPECT_EQ(HIWORD(seen[2].lParam), 80);

    // Returning true makes result the answer to the message, so WM_CREATE is answered with -1 and
    // the creation has to fail.
    hook = [](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message == WM_CREATE) {
            EXPECT_STREQ(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpszName, "top");
            result = -1;
            return true;
        }
        return false;
    };
    seen.clear();
    EXPECT_FALSE(TopLevel(0, 0, 10, 10));
    ASSERT_FALSE(seen.empty());
    // The handle was live while the creation messages were sent, but it must be dead once the
    // creation has failed.
    EXPECT_FALSE(IsWindow(seen.front().hwnd));
    EXPECT_EQ(Count(WM_DESTROY), 1u);
    EXPECT_EQ(Count(WM_NCDESTROY), 1u);
}

TEST_F(WindowTest, MoveWindowSendsSizeBeforeReturning) {
    HWND w = TopLevel(0, 0, 100, 100);
    LPARAM sizeSeen = 0;
    hook = [&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_SIZE) {
            sizeSeen = lParam;
        }
        return false;
    };
    // The hook has to see WM_SIZE during this call, since nothing is fetched from the queue
    // afterwards.
    MoveWindow(w, 10, 20, 300, 200, TRUE);
    EXPECT_EQ(sizeSeen, MAKELPARAM(300, 200));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    // Top 20 plus height 200.
    EXPECT_EQ(r.bottom, 220);
    POINT origin;
    // The drawing surface is resized along with the window, so it can be used right after the
    // move.
    KSurface* surface = GetWindowDrawSurface(w, &origin, nullptr);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 300);
    EXPECT_EQ(surface->height, 200);
    sizeSeen = 0;
    // SWP_NOMOVE makes the two zeros after the window argument irrelevant, and SWP_NOZORDER does
    // the same for the empty handle.
    SetWindowPos(w, HWND(), 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(sizeSeen, MAKELPARAM(50, 60));
}

// On the default 1024 x 768 screen a top-level window is at most 1036 x 780 (the screen with a sizing
// frame and its padding on every side), however it is sized; a child window is not bounded.
TEST_F(WindowTest, TopLevelWindowsAreNoLargerThanTheMaximumTrackingSize) {
    EXPECT_EQ(GetSystemMetrics(SM_CXMAXTRACK), 1036);
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXTRACK), 780);
    auto sizeOf = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    // The limit applies at creation too, not only to later resizing.
    HWND w = TopLevel(5, 5, 2000000, 65536);
    EXPECT_EQ(sizeOf(w).cx, 1036);
    EXPECT_EQ(sizeOf(w).cy, 780);
    // The rows try the exact limit, one pixel more, a single side too large and the largest int,
    // for which adding the position 10 would overflow unless the size is cut first. The last row
    // shows that a window can shrink again after being cut.
    const struct {
        int width, height;
        LONG expectedWidth, expectedHeight;
    } sizes[] = {{1036, 780, 1036, 780},
                 {1037, 781, 1036, 780},
                 {16000000, 100, 1036, 100},
                 {0x7FFFFFFF, 0x7FFFFFFF, 1036, 780},
                 {300, 200, 300, 200}};
    for (const auto& size : sizes) {
        MoveWindow(w, 10, 10, size.width, size.height, TRUE);
        EXPECT_EQ(sizeOf(w).cx, size.expectedWidth) << size.width;
        EXPECT_EQ(sizeOf(w).cy, size.expectedHeight) << size.height;
        // The same sizes go through the second call as well, because both ways of sizing must obey
        // the limit.
        SetWindowPos(w, HWND(), 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(sizeOf(w).cx, size.expectedWidth) << size.width;
        EXPECT_EQ(sizeOf(w).cy, size.expectedHeight) << size.height;
    }
    POINT origin;
    KSurface* surface = GetWindowDrawSurface(w, &origin, nullptr);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 300);
    HWND child = Child(w, 0, 0, 5000, 40000);
    EXPECT_EQ(sizeOf(child).cx, 5000);
    EXPECT_EQ(sizeOf(child).cy, 40000);
}

// Resize must refuse a size before it touches anything: the width, height and pixels of the last
// accepted size, 4 x 2, have to survive the refused calls.
TEST(SurfaceTest, ASizeThatCouldOverflowIsRefusedAndTheSurfaceKept) {
    KSurface surface;
    ASSERT_TRUE(surface.Resize(0, 3)) << "no pixels to keep";
    ASSERT_TRUE(surface.Resize(4, 2));
    EXPECT_EQ(surface.stride, 12);
    // The first three have one side that is too long. In the last pair both sides are one less
    // than 65536, but at three bytes a pixel the total is far beyond 32 bits.
    const int32_t refused[][2] = {{65536, 1}, {1, 65536}, {0x7FFFFFFF, 1}, {65535, 65535}};
    for (const auto& size : refused) {
        EXPECT_FALSE(surface.Resize(size[0], size[1])) << size[0] << "x" << size[1];
        EXPECT_EQ(surface.width, 4);
        EXPECT_EQ(surface.height, 2);
        // Two rows of 12 bytes.
        EXPECT_EQ(surface.pixels.size(), 24u);
    }
}

TEST_F(WindowTest, DestroyWindowTakesOwnedAndChildWindowsFirst) {
    HWND top = TopLevel(0, 0, 100, 100);
    HWND owned = TopLevel(0, 0, 50, 50, "Test", WS_POPUP | WS_VISIBLE, top);
    HWND child = Child(top, 0, 0, 10, 10);
    HWND grandchild = Child(child, 0, 0, 5, 5);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    EXPECT_EQ(GetParent(grandchild), child);
    // Set only to find out later whether destroying the window removed its timer.
    SetTimer(child, 1, 10, nullptr);
    seen.clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const KSeenMessage& m : seen) {
        if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) {
            order.emplace_back(m.hwnd, m.message);
        }
    }
    // Owned windows go first, then the child tree from the deepest window up, then the window
    // itself. A window gets WM_DESTROY and WM_NCDESTROY back to back before the next one begins.
    std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
        {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_DESTROY},        {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND h : {top, owned, child, grandchild}) {
        EXPECT_FALSE(IsWindow(h));
    }
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_FALSE(KillTimer(child, 1)) << "a window's timers go with it";
    HWND next = TopLevel(0, 0, 10, 10);
    EXPECT_NE(next, top) << "handles are not reused";
}

TEST_F(WindowTest, CloseBoxGoesThroughSysCommandCloseAndDestroys) {
    HWND w = TopLevel(0, 0, 100, 100, "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Default handling turns SC_CLOSE into WM_CLOSE and that into DestroyWindow, all within this
    // call.
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(Count(WM_CLOSE), 1u);
}

TEST_F(WindowTest, WindowLongsAndUserDataArePointerSized) {
    HWND w = TopLevel(0, 0, 10, 10);
    int object = 0;
    // A pointer cut to 32 bits would lose its upper half on a 64-bit platform, so the address must
    // come back whole.
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(w, GWLP_USERDATA)), &object);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)), &WinsysTest::Proc);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE));
    EXPECT_EQ(GetWindowLongPtrA(w, 400), 0) << "past the extra bytes answers 0";
    SetWindowTextA(w, "caption");
    char text[4];
    // The buffer has room for three characters and the terminator. The return value counts the
    // copied characters without the terminator, while GetWindowTextLengthA reports all seven.
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 3);
    EXPECT_STREQ(text, "cap");
    EXPECT_EQ(GetWindowTextLengthA(w), 7);
}

TEST_F(WindowTest, FrameMetricsAndCoordinates) {
    struct Case {
        DWORD style;
        DWORD exStyle;
        RECT expected;
    };
    // The client rectangle grows by its frame: 1 for a thin border, 2 for a sunken edge, 3 for a
    // fixed frame and 4 for a sizing frame. A caption adds 19 at the top, so WS_OVERLAPPEDWINDOW
    // moves the top from 100 to 100 - 4 - 19 = 77.
    const Case cases[] = {
        {WS_POPUP, 0, {100, 100, 200, 200}},
        {WS_POPUP | WS_BORDER, 0, {99, 99, 201, 201}},
        {WS_OVERLAPPEDWINDOW, 0, {96, 77, 204, 204}},
        {WS_CAPTION | WS_SYSMENU, 0, {97, 78, 203, 203}},
        {WS_POPUP, WS_EX_CLIENTEDGE, {98, 98, 202, 202}},
    };
    for (const Case& c : cases) {
        RECT r{100, 100, 200, 200};
        AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle);
        EXPECT_EQ(r.left, c.expected.left) << c.style;
        EXPECT_EQ(r.top, c.expected.top) << c.style;
        EXPECT_EQ(r.right, c.expected.right) << c.style;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.style;
    }
    // Chosen to leave a client area of 200 x 200: 208 - 4 - 4 across and 227 - 23 - 4 down.
    HWND top = TopLevel(10, 10, 208, 227, "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    RECT client;
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 200);
    HWND child = Child(top, 30, 40, 20, 20);
    POINT p{1, 2};
    ClientToScreen(child, &p);
    // Window position, frame, child position and point add up to 45 across and 75 down.
    EXPECT_EQ(p.x, 10 + 4 + 30 + 1);
    EXPECT_EQ(p.y, 10 + 23 + 40 + 2);
    EXPECT_EQ(WindowFromPoint(p), child);
    ScreenToClient(top, &p);
    // The client area of top starts at screen x 14, so 45 becomes 31.
    EXPECT_EQ(p.x, 31);
    POINT origin;
    RECT onSurface;
    // The child draws on the surface of its top-level window, so the origin is its offset in
    // there, and the right edge is 30 + 20 = 50.
    GetWindowDrawSurface(child, &origin, &onSurface);
    EXPECT_EQ(origin.x, 30);
    EXPECT_EQ(origin.y, 40);
    EXPECT_EQ(onSurface.right, 50);
}

TEST_F(WindowTest, MessageOnlyWindowsAreNeverShownOrCounted) {
    HWND hidden =
        CreateWindowExA(0, "Test", "timer", 0, 0, 0, 0, 0, HWND_MESSAGE, HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(hidden);
    ShowWindow(hidden, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(GetWindowDrawSurface(hidden, nullptr, nullptr), nullptr);
    HWND shown = TopLevel(0, 0, 10, 10);
    // The message-only window was created first, yet it does not take up a number among the shown
    // windows.
    EXPECT_EQ(harness->Backend().ShownWindow(0), shown);
    SetTimer(hidden, 3, 50, nullptr);
    MSG msg;
    // Never being visible does not keep a window from receiving its timer messages.
    ASSERT_EQ(GetMessageA(&msg, hidden, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
}

TEST_F(WindowTest, InvalidationReachesChildrenOnlyWithoutClipChildren) {
    HWND plain = TopLevel(0, 0, 100, 100);
    HWND under = Child(plain, 10, 10, 20, 20);
    HWND clipping = TopLevel(0, 0, 100, 100, "Test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND spared = Child(clipping, 10, 10, 20, 20);
    // Validated first so that an update area found below can only come from the InvalidateRect
    // calls.
    for (HWND h : {plain, under, clipping, spared}) {
        ValidateRect(h, nullptr);
    }
    RECT area{0, 0, 15, 15};
    InvalidateRect(plain, &area, FALSE);
    InvalidateRect(clipping, &area, FALSE);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(under, &update, FALSE));
    // The area ends at 15 and the child starts at 10, so in the child's own coordinates the shared
    // part ends at 5.
    EXPECT_EQ(update.right, 5);
    EXPECT_EQ(update.bottom, 5);
    EXPECT_FALSE(GetUpdateRect(spared, &update, FALSE));
}

// A registered class answers what it was registered with, under its name in any case, until it is
// unregistered; a name registered twice is refused.
TEST_F(WindowTest, ClassInfoAnswersTheRegisteredClass) {
    // Zeroed so that the fields not set below have defined values when the class is registered.
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW;
    wc.lpfnWndProc = &Proc;
    wc.cbClsExtra = 8;
    wc.cbWndExtra = 16;
    wc.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = "Info Class";
    ASSERT_NE(RegisterClassA(&wc), 0);
    EXPECT_EQ(RegisterClassA(&wc), 0);
    WNDCLASSA found{};
    // The lookup ignores case, but the name that comes back below is spelled as it was registered.
    ASSERT_TRUE(GetClassInfoA(HINSTANCE(), "INFO class", &found));
    EXPECT_EQ(found.style, UINT(CS_DBLCLKS | CS_HREDRAW));
    EXPECT_EQ(found.lpfnWndProc, &Proc);
    EXPECT_EQ(found.cbClsExtra, 8);
    EXPECT_EQ(found.cbWndExtra, 16);
    EXPECT_EQ(found.hbrBackground, wc.hbrBackground);
    EXPECT_STREQ(found.lpszClassName, "Info Class");
    EXPECT_FALSE(GetClassInfoA(HINSTANCE(), "No Such Class", &found));
    EXPECT_TRUE(UnregisterClassA("Info Class", HINSTANCE()));
    EXPECT_FALSE(GetClassInfoA(HINSTANCE(), "Info Class", &found));
}

// The cursor's display count starts at 0 and the cursor shows while it is not negative; only crossing
// that line changes what the screen shows.
TEST_F(WindowTest, ShowCursorCountsAndShowsTheCursorFromZeroUp) {
    SetCursor(LoadCursorA(HINSTANCE(), IDC_ARROW));
    // Setting the cursor may write log lines itself, so later lines are counted from here.
    const size_t before = harness->LogLinesOf("cursor").size();
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    const std::vector<std::string> lines = harness->LogLinesOf("cursor");
    // The count runs 0, -1, -2, -1, 0, 1. Only the first step down and the step from -1 to 0
    // change the visibility, which makes two lines for five calls.
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_NE(lines[before].find("\"visible\":false"), std::string::npos) << lines[before];
    EXPECT_NE(lines[before + 1].find("\"visible\":true"), std::string::npos) << lines[before + 1];
    // Takes the count from 1 back to 0, where it started.
    ShowCursor(FALSE);
}

} // namespace
