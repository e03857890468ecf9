// The caret: hidden until shown, hiding counted, drawn by inverting its window's pixels and blinking on
// the clock, out of the way while its window paints, gone with its window.
#include "platform/WinGdi.h"
#include "platform/winsys/WinsysFixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class CaretTest : public WinsysTest {
protected:
    void SetUp() override {
        WinsysTest::SetUp();
        window = TopLevel(0, 0, 100, 100);
        ValidateRect(window, nullptr); // a paint would hide and show the caret, starting its blink again
    }
    // Moves the clock and lets the window system run what fell due.
    void Wait(DWORD ms) {
        harness->Advance(ms);
        Drain();
    }
    COLORREF At(int x, int y) const { return harness->Pixel(window, x, y); }
    HWND window;
};

TEST_F(CaretTest, ANewCaretIsHiddenAndHidingCounts) {
    // With position 10,20 and size 2 by 10 the caret covers x 10 to 11 and y 20 to 29, the corners
    // probed below.
    ASSERT_TRUE(CreateCaret(window, HBITMAP(), 2, 10));
    ASSERT_TRUE(SetCaretPos(10, 20));
    EXPECT_EQ(At(10, 20), kWhite) << "hidden until shown";
    ASSERT_TRUE(ShowCaret(window));
    EXPECT_EQ(At(10, 20), kBlack);
    EXPECT_EQ(At(11, 29), kBlack);
    EXPECT_EQ(At(12, 20), kWhite) << "two pixels wide";
    EXPECT_EQ(At(10, 30), kWhite) << "ten high";

    // A null window stands for whichever window has the caret. This hide and the next add up, so
    // two shows are needed before it is drawn again.
    HideCaret(HWND());
    HideCaret(window);
    EXPECT_EQ(At(10, 20), kWhite);
    ShowCaret(window);
    EXPECT_EQ(At(10, 20), kWhite) << "hidden twice, shown once";
    ShowCaret(HWND());
    EXPECT_EQ(At(10, 20), kBlack);

    HWND other = TopLevel(200, 0, 50, 50);
    // A refused hide must leave the count alone, or the caret would vanish here.
    EXPECT_FALSE(HideCaret(other)) << "not its caret";
    EXPECT_EQ(At(10, 20), kBlack);
}

TEST_F(CaretTest, ItBlinksOnTheClockAndMovesWithItsPosition) {
    ASSERT_TRUE(CreateCaret(window, HBITMAP(), 1, 4));
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    ShowCaret(window);
    // One millisecond short of the blink time, so the next step pins the change to exactly 530.
    Wait(529);
    EXPECT_EQ(At(0, 0), kBlack);
    Wait(1);
    EXPECT_EQ(At(0, 0), kWhite) << "off after one blink time";
    Wait(530);
    EXPECT_EQ(At(0, 0), kBlack) << "and on again";

    SetCaretBlinkTime(100);
    Wait(100);
    EXPECT_EQ(At(0, 0), kWhite);
    // Done in the off phase, so the black pixel at the new place can only come from the move
    // itself.
    SetCaretPos(50, 50);
    EXPECT_EQ(At(50, 50), kBlack) << "a moved caret shows at once";
    EXPECT_EQ(At(0, 0), kWhite);
    POINT pos;
    ASSERT_TRUE(GetCaretPos(&pos));
    EXPECT_EQ(pos.x, 50);

    ASSERT_TRUE(DestroyCaret());
    EXPECT_EQ(At(50, 50), kWhite) << "taken off the window";
    EXPECT_FALSE(GetCaretPos(&pos));
    // Long enough for several blinks: a timer that outlived the caret would invert the pixel
    // again.
    Wait(1000);
    EXPECT_EQ(At(50, 50), kWhite);
}

TEST_F(CaretTest, PaintingHidesItAndANewCaretReplacesTheOld) {
    ASSERT_TRUE(CreateCaret(window, HBITMAP(), 3, 3));
    ShowCaret(window);
    // Something must be invalid or BeginPaint would clip away all drawing. FALSE asks for no
    // erasing, so the white seen next comes from the caret being removed.
    InvalidateRect(window, nullptr, FALSE);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    EXPECT_EQ(At(0, 0), kWhite) << "out of the way of the paint";
    RECT all{0, 0, 100, 100};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    EXPECT_EQ(At(0, 0), RGB(255, 255, 0)) << "inverted over the new pixels";

    // This bitmap value selects a grey caret instead of a solid one. Creating it first restores
    // the blue under the old caret, and it starts hidden.
    ASSERT_TRUE(CreateCaret(window, HBITMAP(1u), 3, 3));
    EXPECT_EQ(At(0, 0), RGB(0, 0, 255)) << "the old caret went away with its pixels";
    ShowCaret(window);
    // Each channel is combined with 128 by exclusive or: 0 becomes 128 and 255 becomes 127.
    EXPECT_EQ(At(0, 0), RGB(128, 128, 127)) << "a grey caret inverts with grey";
}

TEST_F(CaretTest, DestroyingTheWindowTakesItsCaret) {
    ASSERT_TRUE(CreateCaret(window, HBITMAP(), 1, 1));
    ShowCaret(window);
    DestroyWindow(window);
    POINT pos;
    EXPECT_FALSE(GetCaretPos(&pos));
    EXPECT_FALSE(ShowCaret(HWND()));
    // Lets several blink times pass, so a timer left behind would run against the destroyed
    // window.
    Wait(2000);
    EXPECT_FALSE(CreateCaret(window, HBITMAP(), 1, 1)) << "a dead window gets none";
}

} // namespace
