/*
 * Checks the order in which the queue hands out messages, the quit flag, the paint and timer
 * messages made on demand, and callbacks scheduled on the harness clock. Advance moves that clock
 * without fetching anything, and PeekMessageA reports only what is ready now. GetMessageA with
 * nothing ready moves the clock to the next due time, which is why ticks can be compared to the
 * millisecond. Many tests use hidden windows or filters so that paint messages do not mix with the
 * ones under test.
 */
#include "WinsysFixture.h"

#include <thread>

namespace {

class QueueTest : public WinsysTest {};

TEST_F(QueueTest, RetrievalOrderIsPostedQuitInputPaintTimer) {
    KHarnessOptions options;
    options.script = "5 keydown A\n";
    Start(options);
    HWND w = TopLevel(0, 0, 100, 100);
    SetFocus(w);
    SetTimer(w, 7, 10, nullptr);
    harness->Advance(20); // the timer is due
    // The quit is requested before the two posted messages and still has to come after them.
    PostQuitMessage(3);
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostMessageA(w, WM_USER + 2, 0, 0);
    // The key arrives through the backend's sink at the first request for a message.
    MSG msg;
    std::vector<UINT> order;
    while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        // Nothing is dispatched here, so without validating the window WM_PAINT would come back on
        // each pass and WM_TIMER would never get its turn.
        if (msg.message == WM_PAINT) {
            ValidateRect(w, nullptr);
        }
        if (msg.message == WM_QUIT) {
            EXPECT_EQ(msg.wParam, 3u);
        }
        // Bounds the loop so that a message returned without end fails the comparison instead of
        // hanging the test.
        if (order.size() > 10) {
            break;
        }
    }
    // No WM_CHAR follows WM_KEYDOWN, because the loop does not call TranslateMessage.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

TEST_F(QueueTest, QuitIsOneFlagKeptFromFilteredPeeksAndAfterPostedMessages) {
    HWND w = TopLevel(0, 0, 10, 10, "Test", WS_POPUP);
    PostQuitMessage(1);
    PostQuitMessage(2);
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    // A filtered drain never takes the quit.
    while (PeekMessageA(&msg, w, 0, 0, PM_REMOVE)) {
        EXPECT_NE(msg.message, WM_QUIT);
    }
    // A range of message numbers holds the quit back too, just as the window filter above does.
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), WM_USER, WM_APP, PM_REMOVE));
    // PM_NOREMOVE leaves the quit in place for GetMessageA, which answers FALSE when it takes it.
    ASSERT_TRUE(PeekMessageA(&msg, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(GetMessageA(&msg, HWND(), 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 2u); // the last code given
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE)) << "several calls give one quit";
}

TEST_F(QueueTest, PaintIsSynthesizedUntilValidatedAndOnlyForVisibleWindows) {
    HWND shown = TopLevel(0, 0, 50, 50);
    HWND hidden = TopLevel(0, 0, 50, 50, "Test", WS_POPUP);
    // The hidden window keeps its invalid area but gets no WM_PAINT for it until ShowWindow makes
    // it visible further down.
    InvalidateRect(hidden, nullptr, TRUE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(msg.hwnd, shown);
    ASSERT_TRUE(PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE)) << "removing does not validate";
    EXPECT_EQ(msg.message, WM_PAINT);
    DispatchMessageA(&msg); // DefWindowProc paints, which validates
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE));
    ShowWindow(hidden, SW_SHOWNA);
    ASSERT_TRUE(PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hidden);
}

TEST_F(QueueTest, UpdateWindowPaintsAtOnceParentBeforeChild) {
    HWND top = TopLevel(0, 0, 100, 100);
    HWND child = Child(top, 10, 10, 20, 20);
    seen.clear();
    // The paint messages go straight to the window procedures, so they show up in seen without a
    // message loop.
    UpdateWindow(top);
    EXPECT_EQ(MessagesTo(top).front(), WM_PAINT);
    ASSERT_FALSE(MessagesTo(child).empty());
    EXPECT_EQ(MessagesTo(child).front(), WM_PAINT);
    // Positions are stored plus one, so 0 means that no paint was seen. A paint for a window other
    // than top counts as the child's.
    size_t topIndex = 0, childIndex = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].message == WM_PAINT) {
            (seen[i].hwnd == top ? topIndex : childIndex) = i + 1;
        }
    }
    EXPECT_LT(topIndex, childIndex);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(QueueTest, LateTimerFiresOnceAndRestartsFromNow) {
    HWND w = TopLevel(0, 0, 10, 10, "Test", WS_POPUP);
    SetTimer(w, 1, 100, nullptr);
    harness->Advance(1000); // ten intervals late
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, HWND(), WM_TIMER, WM_TIMER, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, HWND(), WM_TIMER, WM_TIMER, PM_REMOVE))
        << "peeking keeps the tick pending";
    // The next tick is due 100 ms after this moment, not at a multiple of the original start.
    const DWORD fired = harness->Now();
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), WM_TIMER, WM_TIMER, PM_REMOVE)) << "no burst after a late tick";
    ASSERT_EQ(GetMessageA(&msg, HWND(), WM_TIMER, WM_TIMER), TRUE);
    EXPECT_EQ(harness->Now() - fired, 100u) << "the wait jumps the clock to the next due time";
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
}

TEST_F(QueueTest, TimersAcrossTheClockWrap) {
    KHarnessOptions options;
    // This start is 256 ms before the 32-bit clock wraps. A 300 ms timer is therefore due at 300 -
    // 256 = 44, or 0x2C, and after Advance(100) the clock still stands 156 ms before the wrap.
    options.clockStart = 0xFFFFFF00u;
    Start(options);
    HWND w = TopLevel(0, 0, 10, 10, "Test", WS_POPUP);
    SetTimer(w, 1, 300, nullptr); // due after the clock wraps
    MSG msg;
    harness->Advance(100);
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), WM_TIMER, WM_TIMER, PM_REMOVE)) << "not due before the wrap";
    std::vector<DWORD> ticks;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(GetMessageA(&msg, w, WM_TIMER, WM_TIMER), TRUE);
        ticks.push_back(timeGetTime());
    }
    EXPECT_EQ(ticks[0], 0x0000002Cu);
    // Unsigned subtraction gives the right distance even when the two times lie on either side of
    // the wrap.
    EXPECT_EQ(ticks[1] - ticks[0], 300u);
    EXPECT_EQ(ticks[2] - ticks[1], 300u);
    // From 0xFFFFFFF0 to 0x10 is 32 ms forward, although a plain comparison would call the first
    // one later.
    EXPECT_TRUE(TimeBefore(0xFFFFFFF0u, 0x10u));
    EXPECT_TRUE(TimeIsDue(0x10u, 0xFFFFFFF0u));
}

TEST_F(QueueTest, TimerProcedureIsCalledByDispatch) {
    // A lambda passed as a timer procedure cannot capture, so the counter is static, and it is
    // reset in case the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    // With no window and id 0 the system chooses the id, which is returned and must not be 0.
    UINT_PTR id = SetTimer(HWND(), 0, 10, [](HWND, UINT message, UINT_PTR, DWORD) {
        EXPECT_EQ(message, WM_TIMER);
        ++calls;
    });
    ASSERT_NE(id, 0u);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, HWND(), 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    DispatchMessageA(&msg);
    EXPECT_EQ(calls, 1);
    // A message that only carries an address calls nothing.
    MSG forged = msg;
    // lParam still holds the procedure's address, but no timer has this id, so dispatching must
    // check the timer and not just jump to the address.
    forged.wParam = id + 1;
    DispatchMessageA(&forged);
    EXPECT_EQ(calls, 1);
}

TEST_F(QueueTest, PostFromAnotherThreadWakesGetMessage) {
    KHarnessOptions options;
    options.idleGraceMs = 60000; // nothing else can happen: only the other thread ends the wait
    Start(options);
    HWND w = TopLevel(0, 0, 10, 10, "Test", WS_POPUP);
    MSG msg;
    // Empties the queue so that the wait below can end only through the other thread's message.
    while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE)) {
    }
    std::thread poster([w] { PostMessageA(w, WM_APP + 5, 42, 0); });
    ASSERT_EQ(GetMessageA(&msg, HWND(), 0, 0), TRUE);
    poster.join();
    EXPECT_EQ(msg.message, WM_APP + 5);
    EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(QueueTest, GetMessageOnADeadWindowFails) {
    HWND w = TopLevel(0, 0, 10, 10);
    DestroyWindow(w);
    MSG msg;
    // A failure is -1, not FALSE, so a loop that only tests for nonzero would take it for a
    // message.
    EXPECT_EQ(GetMessageA(&msg, w, 0, 0), -1);
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
}

TEST_F(QueueTest, ClockEventsWakeTheWaitAndRunInOrder) {
    std::vector<int> ran;
    const DWORD start = harness->Now();
    // Scheduled before the earlier event to show that due times set the order, not the calls. Its
    // posted message is what finally ends the wait in GetMessageA.
    ScheduleClockEvent(start + 500, [&] {
        ran.push_back(2);
        PostMessageA(HWND(), WM_APP, 0, 0);
    });
    ScheduleClockEvent(start + 200, [&] { ran.push_back(1); });
    // If cancelling failed, 99 would appear between 1 and 2.
    uint64_t cancelled = ScheduleClockEvent(start + 300, [&] { ran.push_back(99); });
    CancelClockEvent(cancelled);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, HWND(), 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(harness->Now() - start, 500u);
}

} // namespace
